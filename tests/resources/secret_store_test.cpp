#include "secret_support.h"

#include "logcapture.h"

#include "app/core/crypt.h"
#include "resources/secrets/secretfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Without a session bus the key is kept in its own file.
class SecretStoreTest : public SecretStoreSession
{
protected:
    void SetUp() override
    {
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_busAddress = address;
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The older form's cipher keeps its own key beside the test's files.
        static const std::filesystem::path cryptHome = [] {
            std::string pattern = (std::filesystem::temp_directory_path() / "qen-crypt-XXXXXX").string();
            return std::filesystem::path(::mkdtemp(pattern.data()));
        }();
        ::setenv("XDG_DATA_HOME", cryptHome.c_str(), 1);
        SecretStoreSession::SetUp();
    }

    void TearDown() override
    {
        SecretStoreSession::TearDown();
        if (m_busAddress)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress->c_str(), 1);
    }

    std::optional<std::string> m_busAddress;
};

TEST_F(SecretStoreTest, StoresReadsAndDeletesWithinItsLimits)
{
    ASSERT_TRUE(g_qen.secretStore("token", "s3cr3t"));
    EXPECT_EQ(g_qen.secretLoad("token"), "s3cr3t");
    EXPECT_EQ(g_qen.secretBackend("token"), "file");

    // Inside the write directory though its name has no trailing separator.
    EXPECT_EQ(g_qen.secretFilePath("token"), (secretsDir() / "token").string());
    EXPECT_TRUE(std::filesystem::exists(secretsDir() / "token"));
    EXPECT_FALSE(std::filesystem::exists(writeDir().string() + "secrets"));
    EXPECT_FALSE(std::filesystem::exists(secretsDir() / "token.tmp"));
    EXPECT_EQ(headerOf("token"), FileHeader);
    EXPECT_EQ(readDisk(secretsDir() / "token").find("s3cr3t"), std::string::npos);

    EXPECT_EQ(modeOf(secretsDir()), 0700);
    EXPECT_EQ(modeOf(secretsDir() / "token"), 0600);
    EXPECT_EQ(modeOf(keyFile().parent_path()), 0700);
    EXPECT_EQ(modeOf(keyFile()), 0600);
    EXPECT_EQ(std::filesystem::file_size(keyFile()), 32u);

    // A key found is used from there on the next start.
    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "s3cr3t");
    const std::string key = readDisk(keyFile());
    ASSERT_TRUE(g_qen.secretStore("other", "v"));
    EXPECT_EQ(readDisk(keyFile()), key);
    g_qen.secretDelete("other");

    g_qen.secretDelete("token");
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    EXPECT_EQ(g_qen.secretBackend("token"), "");
    g_qen.secretDelete("token");

    struct Case
    {
        std::string name;
        std::string value;
        bool stored;
    };
    const Case cases[] = {
        { std::string(32, 'a'), "v", true },
        { std::string(33, 'a'), "v", false },
        { "a_9", std::string(4096, '\xff'), true },
        { "big", std::string(4097, 'x'), false },
        { "empty", "", false },
        { "Upper", "v", false },
        { "a-b", "v", false },
        { "a.b", "v", false },
        { "", "v", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g_qen.secretStore(c.name, c.value), c.stored);
        EXPECT_EQ(g_qen.secretLoad(c.name), c.stored ? c.value : "");
        EXPECT_EQ(g_qen.secretBackend(c.name), c.stored ? "file" : "");
        EXPECT_FALSE(std::filesystem::exists(secretsDir() / (c.name + ".tmp")));
    }
    // A refused name reaches no file, not even to delete it.
    writeDisk(secretsDir() / "a.b", "kept");
    EXPECT_EQ(g_qen.secretBackend("a.b"), "");
    g_qen.secretDelete("a.b");
    EXPECT_EQ(readDisk(secretsDir() / "a.b"), "kept");
}

TEST_F(SecretStoreTest, AFileThatDoesNotOpenHereReadsEmpty)
{
    using Mutate = std::function<void(std::string& file)>;
    struct Case
    {
        const char* name;
        Mutate mutate;
    };
    const Case cases[] = {
        { "another machine", [this](std::string&) { setIdentity(secretprotector::Identity{ "machine-two", 1000 }); } },
        { "another user", [this](std::string&) { setIdentity(secretprotector::Identity{ "machine-one", 1001 }); } },
        { "no machine id", [this](std::string&) { setIdentity(std::nullopt); } },
        { "another key", [this](std::string&) {
              writeDisk(keyFile(), std::string(32, 'k'));
              g_qen.secretKeys().reset();
          } },
        { "a flipped nonce byte", [](std::string& file) { file[FileHeader.size()] ^= 1; } },
        { "a flipped ciphertext byte", [](std::string& file) { file[FileHeader.size() + 12] ^= 0x80; } },
        { "a flipped tag byte", [](std::string& file) { file.back() ^= 1; } },
        { "cut to header, nonce and GCM tag", [](std::string& file) { file.resize(FileHeader.size() + 12 + 16); } },
        { "cut inside the nonce", [](std::string& file) { file.resize(FileHeader.size() + 5); } },
        { "cut inside the header", [](std::string& file) { file.resize(12); } },
        { "a header that names no key", [](std::string& file) { file.replace(0, FileHeader.size(), "QENLXSEC2:"); } },
        { "the other platform's tag", [](std::string& file) { file.replace(0, 10, "QENDPAPI1:"); } },
        { "a key file of the wrong size", [this](std::string&) {
              writeDisk(keyFile(), std::string(31, 'k'));
              g_qen.secretKeys().reset();
          } },
        { "no key at all", [this](std::string&) {
              std::filesystem::remove(keyFile());
              g_qen.secretKeys().reset();
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(writeDir() / "secret-key");
        g_qen.secretKeys().reset();
        setIdentity(secretprotector::Identity{ "machine-one", 1000 });
        ASSERT_TRUE(g_qen.secretStore("token", "s3cr3t"));
        std::string file = readDisk(secretsDir() / "token");
        c.mutate(file);
        writeDisk(secretsDir() / "token", file);

        EXPECT_EQ(g_qen.secretLoad("token"), "");
        EXPECT_EQ(g_qen.secretBackend("token"), "file");
        // Neither deleted nor rewritten.
        EXPECT_EQ(readDisk(secretsDir() / "token"), file);
    }

    // Without a machine id nothing is stored.
    setIdentity(std::nullopt);
    EXPECT_FALSE(g_qen.secretStore("other", "v"));
    EXPECT_FALSE(std::filesystem::exists(secretsDir() / "other"));

    // A key file that cannot be used is not replaced: nothing is stored.
    setIdentity(secretprotector::Identity{ "machine-one", 1000 });
    writeDisk(keyFile(), "short");
    g_qen.secretKeys().reset();
    EXPECT_FALSE(g_qen.secretStore("other", "v"));
    EXPECT_EQ(readDisk(keyFile()), "short");
    std::filesystem::permissions(keyFile(), std::filesystem::perms(0644));
    std::filesystem::resize_file(keyFile(), 0);
    writeDisk(keyFile(), std::string(32, 'k'));
    std::filesystem::permissions(keyFile(), std::filesystem::perms(0644));
    g_qen.secretKeys().reset();
    EXPECT_FALSE(g_qen.secretStore("other", "v")) << "a key others may read";
}

TEST_F(SecretStoreTest, TheOlderFormIsReadOnceAndStoredAgain)
{
    writeDisk(secretsDir() / "token", g_crypt.encrypt("from before", true));
    EXPECT_EQ(g_qen.secretLoad("token"), "from before");
    EXPECT_EQ(headerOf("token"), FileHeader);
    EXPECT_EQ(g_qen.secretLoad("token"), "from before");

    // Text that is not base64, and the tag alone, raise; the file stays.
    for (const std::string& content : { std::string("not base64!"), std::string("QENLXSEC1:"), std::string("QENLXSEC2:") }) {
        SCOPED_TRACE(content);
        writeDisk(secretsDir() / "token", content);
        EXPECT_THROW(g_qen.secretLoad("token"), std::exception);
        EXPECT_EQ(readDisk(secretsDir() / "token"), content);
    }
    // Base64 that does not open is empty and left alone.
    writeDisk(secretsDir() / "token", "AAAAAAAA");
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    EXPECT_EQ(readDisk(secretsDir() / "token"), "AAAAAAAA");
}

TEST_F(SecretStoreTest, AFailedStoreKeepsTheOldFile)
{
    ASSERT_TRUE(g_qen.secretStore("token", "old"));
    const std::string old = readDisk(secretsDir() / "token");

    // The temporary file cannot be made.
    std::filesystem::create_directories(secretsDir() / "token.tmp" / "inside");
    EXPECT_FALSE(g_qen.secretStore("token", "new"));
    EXPECT_EQ(readDisk(secretsDir() / "token"), old);
    std::filesystem::remove_all(secretsDir() / "token.tmp");

    // A write that fails half way (even for root: a file size limit).
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool stored = g_qen.secretStore("token", std::string(4000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(stored);
    EXPECT_EQ(readDisk(secretsDir() / "token"), old);
    EXPECT_FALSE(std::filesystem::exists(secretsDir() / "token.tmp"));
    EXPECT_EQ(g_qen.secretLoad("token"), "old");

    // A folder that is not this user's own: a link to another one.
    std::filesystem::rename(secretsDir(), writeDir() / "elsewhere");
    std::filesystem::create_directory_symlink(writeDir() / "elsewhere", secretsDir());
    EXPECT_FALSE(g_qen.secretStore("token", "new"));
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    EXPECT_EQ(readDisk(writeDir() / "elsewhere" / "token"), old);
    if (::geteuid() == 0) {
        std::filesystem::remove(secretsDir());
        std::filesystem::rename(writeDir() / "elsewhere", secretsDir());
        ASSERT_EQ(::chown(secretsDir().c_str(), 4242, 4242), 0);
        EXPECT_FALSE(g_qen.secretStore("token", "new"));
        EXPECT_EQ(readDisk(secretsDir() / "token"), old);
    }
}


// Every path below a folder, with its size: what a call made shows.
std::set<std::string> treeOf(const std::filesystem::path& folder)
{
    std::set<std::string> tree;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        tree.insert(it->path().string() + (it->is_regular_file() ? " " + std::to_string(it->file_size()) : ""));
    return tree;
}

std::set<std::string> rootEntries()
{
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator("/"))
        entries.insert(entry.path().string());
    return entries;
}

size_t count(const std::string& text, std::string_view line)
{
    size_t found = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++found;
    return found;
}

TEST_F(SecretStoreTest, WithoutAWriteDirectoryNothingIsCreated)
{
    // A session whose write directory was never set; the current directory is the session's.
    g_resources.terminate();
    g_resources.init("test");
    ASSERT_EQ(g_resources.getWriteDir(), "");
    const std::filesystem::path sessionRoot = workDir().parent_path();
    const std::set<std::string> treeBefore = treeOf(sessionRoot);
    const std::set<std::string> rootBefore = rootEntries();

    qentest::LogCapture log;
    EXPECT_FALSE(g_qen.secretStore("token", "s3cr3t"));
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    g_qen.secretDelete("token");
    EXPECT_EQ(g_qen.secretBackend("token"), "");
    const std::string text = log.text();

    EXPECT_EQ(count(text, "secret store: no write directory"), 2u) << text;
    EXPECT_EQ(count(text, "\n"), 2u) << text;
    EXPECT_EQ(treeOf(sessionRoot), treeBefore);
    EXPECT_EQ(rootEntries(), rootBefore);
    EXPECT_FALSE(std::filesystem::exists("/secrets"));
    EXPECT_FALSE(std::filesystem::exists("/secret-key"));
}

TEST_F(SecretStoreTest, EachWriteDirectoryKeepsItsOwnKey)
{
    ASSERT_TRUE(g_qen.secretStore("token", "first"));
    const std::filesystem::path second = writeDir().parent_path() / "second";
    std::filesystem::create_directories(second);
    ASSERT_TRUE(g_resources.setWriteDir(second.string()));
    ASSERT_TRUE(g_qen.secretStore("token", "second"));
    EXPECT_TRUE(std::filesystem::exists(second / "secret-key" / "key"));

    // Read back on a later start, each folder with its own key.
    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "second");
    ASSERT_TRUE(g_resources.setWriteDir(writeDir().string()));
    EXPECT_EQ(g_qen.secretLoad("token"), "first");
}

TEST_F(SecretStoreTest, ARecordOfTheFormerFormatOpensWithItsKey)
{
    ASSERT_TRUE(g_qen.secretStore("first", "makes the key"));
    const std::string key = readDisk(keyFile());
    writeUnnamed("token", key, "from before");
    const std::string record = readDisk(secretsDir() / "token");

    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "from before");
    EXPECT_EQ(readDisk(secretsDir() / "token"), record);

    writeUnnamed("token", std::string(32, 'k'), "another key");
    EXPECT_EQ(g_qen.secretLoad("token"), "");
}

TEST_F(SecretStoreTest, ARecordWhoseKeyIsNowhereStaysAsItIs)
{
    const std::string sealed(40, 's');
    struct Case
    {
        const char* name;
        std::string content;
        bool keyFile;
        std::string_view line;
    };
    const Case cases[] = {
        { "names the keyring, no key anywhere", std::string(KeyringHeader) + sealed, false, "the keyring key that sealed it is not here" },
        { "names the file, no key anywhere", std::string(FileHeader) + sealed, false, "the file key that sealed it is not here" },
        { "names the keyring, the file key does not open it", std::string(KeyringHeader) + sealed, true,
          "the keyring key that sealed it is not here" },
        { "names a key unknown here", "QENLXSEC2:tpm:" + sealed, true, "it names a key this program does not know" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(writeDir() / "secret-key");
        if (c.keyFile) {
            ASSERT_TRUE(g_qen.secretStore("first", "makes the key"));
            g_qen.secretDelete("first");
        }
        g_qen.secretKeys().reset();
        writeDisk(secretsDir() / "token", c.content);
        const std::set<std::string> before = treeOf(writeDir());

        qentest::LogCapture log;
        EXPECT_EQ(g_qen.secretLoad("token"), "");
        const std::string text = log.text();
        EXPECT_EQ(count(text, c.line), 1u) << text;
        EXPECT_EQ(count(text, "\n"), 1u) << text;
        EXPECT_EQ(readDisk(secretsDir() / "token"), c.content);
        EXPECT_EQ(treeOf(writeDir()), before) << "a load makes no key";
    }
}

TEST_F(SecretStoreTest, ABadKeyFileIsReplacedOnlyOnceNothingSealedWithItRemains)
{
    using Spoil = std::function<void()>;
    struct Case
    {
        const char* name;
        Spoil spoil;
        std::string_view line;
    };
    const Case cases[] = {
        { "the wrong size", [this] { writeDisk(keyFile(), std::string(31, 'k')); }, "it does not hold a key" },
        { "a mode others may read", [this] { std::filesystem::permissions(keyFile(), std::filesystem::perms(0644)); },
          "not a private file of this user" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(writeDir());
        std::filesystem::create_directories(writeDir());
        g_qen.secretKeys().reset();
        ASSERT_TRUE(g_qen.secretStore("token", "sealed with the file"));
        const std::string key = readDisk(keyFile());
        writeUnnamed("older", key, "also sealed with it, perhaps");
        c.spoil();
        const std::string spoilt = readDisk(keyFile());

        // Records that name the file, or name no key, may need it.
        for (const char* kept : { "token", "older" }) {
            SCOPED_TRACE(kept);
            g_qen.secretKeys().reset();
            qentest::LogCapture log;
            EXPECT_FALSE(g_qen.secretStore("other", "v"));
            const std::string text = log.text();
            EXPECT_EQ(count(text, c.line), 1u) << text;
            EXPECT_EQ(count(text, "not replaced: secrets sealed with it remain"), 1u) << text;
            EXPECT_EQ(readDisk(keyFile()), spoilt);
            g_qen.secretDelete(kept);
        }

        // A record that names the keyring does not need it.
        writeDisk(secretsDir() / "keyring", std::string(KeyringHeader) + std::string(40, 's'));
        g_qen.secretKeys().reset();
        ASSERT_TRUE(g_qen.secretStore("other", "v"));
        EXPECT_EQ(modeOf(keyFile()), 0600);
        EXPECT_EQ(std::filesystem::file_size(keyFile()), 32u);
        EXPECT_NE(readDisk(keyFile()), key);
        g_qen.secretKeys().reset();
        EXPECT_EQ(g_qen.secretLoad("other"), "v");
    }
}


TEST_F(SecretStoreTest, AKeyFileIsMadeButNeverMadeOverOneThere)
{
    // As another client of the same user would have made it a moment before.
    const std::filesystem::path folder = keyFile().parent_path();
    std::filesystem::create_directories(folder);
    EXPECT_EQ(secretfiles::createWhole(keyFile().string(), std::string(32, 'a')), secretfiles::Created::Made);
    EXPECT_EQ(modeOf(keyFile()), 0600);
    EXPECT_EQ(secretfiles::createWhole(keyFile().string(), std::string(32, 'b')), secretfiles::Created::Exists);
    EXPECT_EQ(readDisk(keyFile()), std::string(32, 'a'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file stays";
}

}
