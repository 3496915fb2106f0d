#include "secret_support.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A session bus of its own (dbus-run-session) with a real gnome-keyring
// daemon serving secrets, unlocked, in a throwaway home; it ends when its
// shell's input is closed. A daemon that cannot start fails every test.
class KeyringSession
{
public:
    KeyringSession()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-keyring-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_home = pattern;
        std::filesystem::create_directories(m_home / "run");
        std::filesystem::permissions(m_home / "run", std::filesystem::perms::owner_all);

        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string home = m_home.string();
        const std::string data = (m_home / "data").string();
        const std::string run = (m_home / "run").string();
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork failed");
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            const char* script = "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; "
                                 "printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3; "
                                 "echo ready; exec cat >/dev/null";
            ::execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", script, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = ::fdopen(output[0], "r");
        m_address = readLine();
        const std::string ready = readLine();
        if (m_address.empty() || ready != "ready")
            m_error = "the keyring daemon did not start (is dbus-run-session and gnome-keyring installed?)";
    }

    ~KeyringSession()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_output)
            std::fclose(m_output);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    const std::string& address() const { return m_address; }
    const std::string& error() const { return m_error; }

private:
    std::string readLine()
    {
        std::array<char, 512> line{};
        if (!m_output || !std::fgets(line.data(), static_cast<int>(line.size()), m_output))
            return {};
        std::string text = line.data();
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    std::filesystem::path m_home;
    pid_t m_pid{ -1 };
    int m_input{ -1 };
    FILE* m_output{ nullptr };
    std::string m_address;
    std::string m_error;
};

// What the command prints and its exit status.
std::pair<std::string, int> run(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return { {}, -1 };
    std::string out;
    std::array<char, 256> buffer{};
    while (size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    return { out, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

constexpr const char* KeyAttributes = "application quennith kind secret-store-key";

class SecretKeyringTest : public SecretStoreSession
{
protected:
    void SetUp() override
    {
        SecretStoreSession::SetUp();
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_busAddress = address;
        m_session = std::make_unique<KeyringSession>();
        ASSERT_TRUE(m_session->error().empty()) << m_session->error();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_session->address().c_str(), 1);
    }

    void TearDown() override
    {
        SecretStoreSession::TearDown();
        if (m_busAddress)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_session.reset();
    }

    // A later start with the session's bus, or with none.
    void keyringOn()
    {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_session->address().c_str(), 1);
        g_qen.secretKeys().reset();
    }
    void keyringOff()
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        g_qen.secretKeys().reset();
    }

    static std::string keyringKeyHex() { return run(std::string("secret-tool lookup ") + KeyAttributes).first; }
    static std::string keyringKey()
    {
        const std::string hex = keyringKeyHex();
        std::string key;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return key;
    }

    std::unique_ptr<KeyringSession> m_session;
    std::optional<std::string> m_busAddress;
};

TEST_F(SecretKeyringTest, TheKeyLivesInTheSecretServiceWhenOneAnswers)
{
    ASSERT_TRUE(g_qen.secretStore("token", "s3cr3t"));
    EXPECT_EQ(headerOf("token"), KeyringHeader);
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
    EXPECT_FALSE(std::filesystem::exists(keyFile().parent_path()));

    const std::string key = keyringKeyHex();
    EXPECT_EQ(key.size(), 64u) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;

    // Read back on the next start from the service, and the same key serves a second secret.
    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "s3cr3t");
    ASSERT_TRUE(g_qen.secretStore("other", "v"));
    EXPECT_EQ(keyringKeyHex(), key);
    EXPECT_FALSE(std::filesystem::exists(keyFile()));

    // Without its key the files open for no one.
    EXPECT_EQ(run(std::string("secret-tool clear ") + KeyAttributes).second, 0);
    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    EXPECT_EQ(g_qen.secretBackend("token"), "file");

    // A locked keyring is asked nothing that would prompt and its key is not
    // replaced: new secrets go to a key file, the keyring's records wait.
    ASSERT_TRUE(g_qen.secretStore("token", "again"));
    const std::string locked = readDisk(secretsDir() / "token");
    ASSERT_EQ(run("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                  "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null")
                  .second,
              0);
    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    EXPECT_EQ(readDisk(secretsDir() / "token"), locked);
    ASSERT_TRUE(g_qen.secretStore("third", "v"));
    EXPECT_EQ(headerOf("third"), FileHeader);
    EXPECT_EQ(g_qen.secretLoad("third"), "v");
}

TEST_F(SecretKeyringTest, ASecretSurvivesEachChangeOfKeyring)
{
    ASSERT_TRUE(g_qen.secretStore("a", "A"));
    const std::string keyringKey = keyringKeyHex();

    keyringOff();
    EXPECT_EQ(g_qen.secretLoad("a"), "");
    EXPECT_EQ(headerOf("a"), KeyringHeader) << "nothing rewrote it";
    ASSERT_TRUE(g_qen.secretStore("b", "B"));
    EXPECT_EQ(headerOf("b"), FileHeader);
    const std::string fileKey = readDisk(keyFile());

    keyringOn();
    EXPECT_EQ(g_qen.secretLoad("a"), "A");
    EXPECT_EQ(g_qen.secretLoad("b"), "B");
    // The keyring's key sealed a record here: it stays the one while it answers.
    ASSERT_TRUE(g_qen.secretStore("c", "C"));
    EXPECT_EQ(headerOf("c"), KeyringHeader);

    keyringOff();
    EXPECT_EQ(g_qen.secretLoad("b"), "B");
    ASSERT_TRUE(g_qen.secretStore("d", "D"));
    keyringOn();
    for (const auto& [name, value] : { std::pair{ "a", "A" }, { "b", "B" }, { "c", "C" }, { "d", "D" } })
        EXPECT_EQ(g_qen.secretLoad(name), value) << name;

    // Neither key was ever replaced.
    EXPECT_EQ(keyringKeyHex(), keyringKey);
    EXPECT_EQ(readDisk(keyFile()), fileKey);
}

TEST_F(SecretKeyringTest, ARecordOfTheFileKeyOpensOnceTheKeyringHasAKey)
{
    run(std::string("secret-tool clear ") + KeyAttributes);
    // Stored while no bus answered: the key went to its file.
    keyringOff();
    ASSERT_TRUE(g_qen.secretStore("token", "s3cr3t"));
    ASSERT_TRUE(std::filesystem::exists(keyFile()));

    // The keyring answers without a key: the file's stays the one.
    keyringOn();
    EXPECT_EQ(g_qen.secretLoad("token"), "s3cr3t");
    ASSERT_TRUE(g_qen.secretStore("other", "v"));
    EXPECT_EQ(headerOf("other"), FileHeader);
    EXPECT_NE(run(std::string("secret-tool lookup ") + KeyAttributes).second, 0) << "no key went to the service";

    // Another write directory puts a key in the keyring; here it sealed nothing, so the file's key stays.
    const std::filesystem::path second = writeDir().parent_path() / "second";
    std::filesystem::create_directories(second);
    ASSERT_TRUE(g_resources.setWriteDir(second.string()));
    ASSERT_TRUE(g_qen.secretStore("token", "elsewhere"));
    ASSERT_FALSE(keyringKeyHex().empty());
    ASSERT_TRUE(g_resources.setWriteDir(writeDir().string()));
    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("token"), "s3cr3t");
    ASSERT_TRUE(g_qen.secretStore("third", "v"));
    EXPECT_EQ(headerOf("third"), FileHeader);
}

TEST_F(SecretKeyringTest, RecordsOfTheFormerFormatOpenWithEitherKey)
{
    // Before records named their key, a keyring that answered won over the
    // file; a record sealed by the file's key while it did not now opens too.
    ASSERT_TRUE(g_qen.secretStore("first", "makes the keyring's key"));
    keyringOff();
    ASSERT_TRUE(g_qen.secretStore("second", "makes the file's key"));
    keyringOn();
    writeUnnamed("keyring", keyringKey(), "sealed by the keyring's key");
    writeUnnamed("file", readDisk(keyFile()), "sealed by the file's key");
    for (const char* name : { "first", "second" })
        g_qen.secretDelete(name);

    g_qen.secretKeys().reset();
    EXPECT_EQ(g_qen.secretLoad("keyring"), "sealed by the keyring's key");
    EXPECT_EQ(g_qen.secretLoad("file"), "sealed by the file's key");
    // A former record that the keyring's key opens keeps new secrets in the keyring.
    ASSERT_TRUE(g_qen.secretStore("new", "v"));
    EXPECT_EQ(headerOf("new"), KeyringHeader);

    g_qen.secretDelete("keyring");
    g_qen.secretDelete("new");
    g_qen.secretKeys().reset();
    ASSERT_TRUE(g_qen.secretStore("new", "v"));
    EXPECT_EQ(headerOf("new"), FileHeader);
}

TEST_F(SecretKeyringTest, WithoutAWriteDirectoryTheKeyringGetsNoKey)
{
    run(std::string("secret-tool clear ") + KeyAttributes);
    g_resources.terminate();
    g_resources.init("test");
    EXPECT_FALSE(g_qen.secretStore("token", "s3cr3t"));
    EXPECT_EQ(g_qen.secretLoad("token"), "");
    EXPECT_EQ(keyringKeyHex(), "");
    EXPECT_FALSE(std::filesystem::exists("/secrets"));
    EXPECT_FALSE(std::filesystem::exists("/secret-key"));
}

}
