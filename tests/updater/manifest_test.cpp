#include "signingkey.h"
#include "updater/manifest.h"
#include "updater/sha256.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace qen::updater;
using updatertest::exeEntry;
using updatertest::latestWith;
using updatertest::SigningKey;

namespace {

const std::string Root = "https://dl.test/";
const std::string Sha(64, 'a');

ManifestCheck check(const std::string& document, const uint8_t* key)
{
    return parseManifest(document.data(), document.size(), key, ManifestRules{ "quennith", Root });
}

std::string withExe(const std::string& fields)
{
    return latestWith("[{\"path\":\"quennith\"," + fields + "}]");
}

std::string exeWithUrl(const std::string& url)
{
    return withExe("\"sha256\":\"" + Sha + "\",\"size\":5,\"url\":\"" + url + "\"");
}

std::string exeWithSize(const std::string& size)
{
    return withExe("\"sha256\":\"" + Sha + "\",\"size\":" + size + ",\"url\":\"" + Root + "q\"");
}

std::string files(int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? ",{\"path\":\"f" : "{\"path\":\"f") + std::to_string(i) + "\"}";
    return out + "]";
}

// A signed document padded with trailing whitespace to exactly that size.
std::string paddedTo(const SigningKey& key, size_t size)
{
    std::string document = key.manifest(latestWith(files(1)));
    document.append(size - document.size(), ' ');
    return document;
}

TEST(UpdaterManifest, AcceptsASignedManifestAndFindsTheExecutable)
{
    SigningKey key;
    const std::string latest = latestWith("[{\"path\":\"data/things.dat\",\"size\":12}," + exeEntry(Root, Sha, 4096)
                                          + "," + exeEntry(Root, "NOT HEX", 0) + "]");
    const std::string signature = updatertest::base64(key.sign(latest));
    // The signature covers the "latest" bytes only: root order and spacing are free.
    const std::string documents[] = {
        key.manifest(latest),
        "\n{ \"signature\" : \"" + signature + "\",\n  \"extra\": [1, 2],\t\"latest\":" + latest + " }\n",
    };
    for (const auto& document : documents) {
        const ManifestCheck result = check(document, key.publicKey());
        ASSERT_EQ(result.status, ManifestStatus::Ok) << result.error;
        EXPECT_EQ(result.error, "");
        const Manifest& manifest = result.manifest;
        EXPECT_EQ(manifest.buildId, "20240315-0a1b2c3d-linux");
        EXPECT_EQ(manifest.date, 20240315);
        EXPECT_EQ(manifest.platform, "linux");
        EXPECT_EQ(manifest.version, "1.2");
        ASSERT_EQ(manifest.files.size(), 3u);
        EXPECT_EQ(manifest.files[0].size, 12u);
        // A later entry of the same name is an ordinary entry.
        EXPECT_EQ(manifest.exeIndex, 1);
        EXPECT_EQ(manifest.files[1].url, Root + "builds/quennith");
        EXPECT_EQ(manifest.files[1].size, 4096u);
    }

    const ManifestCheck empty = check(key.manifest(latestWith("[]")), key.publicKey());
    EXPECT_EQ(empty.status, ManifestStatus::Ok);
    EXPECT_EQ(empty.manifest.exeIndex, -1);
    // A build for another platform is a valid manifest; the caller decides.
    const ManifestCheck windows = check(key.manifest(latestWith("[]", "20240315-0a1b2c3d-windows")), key.publicKey());
    EXPECT_EQ(windows.status, ManifestStatus::Ok);
    EXPECT_EQ(windows.manifest.platform, "windows");

    const auto version = [&](size_t bytes) {
        const std::string latest = "{\"buildId\":\"20240315-0a1b2c3d-linux\",\"version\":\"" + std::string(bytes, 'v')
                                   + "\",\"files\":[]}";
        return check(key.manifest(latest), key.publicKey()).manifest.version;
    };
    EXPECT_EQ(version(64), std::string(64, 'v'));
    EXPECT_EQ(version(65), "");
}

TEST(UpdaterManifest, EveryRuleHasItsStatusAndText)
{
    SigningKey key;
    SigningKey other;
    std::string spaced = key.manifest(latestWith(files(1)));
    spaced.replace(spaced.find("\"files\""), 0, " ");  // inside the signed bytes
    const std::string goodSignature = updatertest::base64(key.sign(latestWith("[]")));
    const auto withSignature = [&](const std::string& signature) {
        return "{\"latest\":" + latestWith("[]") + ",\"signature\":\"" + signature + "\"}";
    };
    const std::string sixtyThree = updatertest::base64(std::vector<uint8_t>(63, 1));
    const std::string sixtyFive = updatertest::base64(std::vector<uint8_t>(65, 1));
    std::string urlSafe = goodSignature;
    for (char& c : urlSafe)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    if (urlSafe == goodSignature)
        urlSafe[0] = '-';

    const struct
    {
        const char* name;
        std::string document;
        const uint8_t* key;
        ManifestStatus status;
        std::string error;
    } cases[] = {
        { "65,536 bytes", paddedTo(key, 65536), key.publicKey(), ManifestStatus::Ok, "" },
        { "65,537 bytes", paddedTo(key, 65537), key.publicKey(), ManifestStatus::Malformed, "size" },
        { "empty", "", key.publicKey(), ManifestStatus::Malformed, "size" },
        { "not JSON", "{\"latest\":{},\"latest\":1}", key.publicKey(), ManifestStatus::Malformed, "duplicate key at byte 21" },
        { "root array", "[]", key.publicKey(), ManifestStatus::Malformed, "shape" },
        { "latest string", "{\"latest\":\"x\",\"signature\":\"" + goodSignature + "\"}", key.publicKey(), ManifestStatus::Malformed, "shape" },
        { "signature number", "{\"latest\":{},\"signature\":5}", key.publicKey(), ManifestStatus::Malformed, "shape" },
        { "signature line break", withSignature(goodSignature.substr(0, 44) + "\\n" + goodSignature.substr(45)), key.publicKey(),
          ManifestStatus::BadSignature, "signature encoding" },
        { "URL-safe signature", withSignature(urlSafe), key.publicKey(), ManifestStatus::BadSignature, "signature encoding" },
        { "63-byte signature", withSignature(sixtyThree), key.publicKey(), ManifestStatus::BadSignature, "signature encoding" },
        { "65-byte signature", withSignature(sixtyFive), key.publicKey(), ManifestStatus::BadSignature, "signature encoding" },
        { "a space inside latest", spaced, key.publicKey(), ManifestStatus::BadSignature, "signature mismatch" },
        { "another key", key.manifest(latestWith("[]")), other.publicKey(), ManifestStatus::BadSignature, "signature mismatch" },
        { "no key", key.manifest(latestWith("[]")), nullptr, ManifestStatus::BadSignature, "signature mismatch" },
        { "upper-case build hex", key.manifest(latestWith("[]", "20240315-0A1B2C3D-linux")), key.publicKey(),
          ManifestStatus::BadBuildId, "buildId" },
        { "buildId number", key.manifest("{\"buildId\":5,\"files\":[]}"), key.publicKey(), ManifestStatus::BadBuildId, "buildId" },
        { "files object", key.manifest(latestWith("{}")), key.publicKey(), ManifestStatus::BadFiles, "files" },
        { "files missing", key.manifest("{\"buildId\":\"20240315-0a1b2c3d-linux\"}"), key.publicKey(), ManifestStatus::BadFiles, "files" },
        { "64 entries", key.manifest(latestWith(files(64))), key.publicKey(), ManifestStatus::Ok, "" },
        { "65 entries", key.manifest(latestWith(files(65))), key.publicKey(), ManifestStatus::BadFiles, "files" },
        { "entry not object", key.manifest(latestWith("[{\"path\":\"a\"},3]")), key.publicKey(), ManifestStatus::BadFiles, "file entry" },
        { "empty path", key.manifest(latestWith("[{\"path\":\"\"}]")), key.publicKey(), ManifestStatus::BadFiles, "file path" },
        { "201-byte path", key.manifest(latestWith("[{\"path\":\"" + std::string(201, 'p') + "\"}]")), key.publicKey(),
          ManifestStatus::BadFiles, "file path" },
        { "exe upper-case sha256", key.manifest(withExe("\"sha256\":\"" + std::string(64, 'A') + "\",\"size\":5,\"url\":\"" + Root + "q\"")),
          key.publicKey(), ManifestStatus::BadFiles, "exe sha256" },
        { "exe sha256 missing", key.manifest(withExe("\"size\":5,\"url\":\"" + Root + "q\"")), key.publicKey(),
          ManifestStatus::BadFiles, "exe sha256" },
        { "exe size string", key.manifest(exeWithSize("\"5\"")), key.publicKey(), ManifestStatus::BadFiles, "exe size" },
        { "exe size fraction", key.manifest(exeWithSize("5.0")), key.publicKey(), ManifestStatus::BadFiles, "exe size" },
        { "exe size exponent", key.manifest(exeWithSize("5e2")), key.publicKey(), ManifestStatus::BadFiles, "exe size" },
        { "exe size negative", key.manifest(exeWithSize("-5")), key.publicKey(), ManifestStatus::BadFiles, "exe size" },
        { "exe size 0", key.manifest(exeWithSize("0")), key.publicKey(), ManifestStatus::BadFiles, "exe size" },
        { "exe size 512 MiB", key.manifest(exeWithSize("536870912")), key.publicKey(), ManifestStatus::Ok, "" },
        { "exe size over 512 MiB", key.manifest(exeWithSize("536870913")), key.publicKey(), ManifestStatus::BadFiles, "exe size" },
        { "exe url the root", key.manifest(exeWithUrl(Root)), key.publicKey(), ManifestStatus::Ok, "" },
        { "exe url with ..", key.manifest(exeWithUrl(Root + "a/../q")), key.publicKey(), ManifestStatus::BadFiles, "exe url" },
        { "exe url with a space", key.manifest(exeWithUrl(Root + "a q")), key.publicKey(), ManifestStatus::BadFiles, "exe url" },
        { "exe url of 512 bytes", key.manifest(exeWithUrl(Root + std::string(512 - Root.size(), 'u'))), key.publicKey(),
          ManifestStatus::Ok, "" },
        { "exe url of 513 bytes", key.manifest(exeWithUrl(Root + std::string(513 - Root.size(), 'u'))), key.publicKey(),
          ManifestStatus::BadFiles, "exe url" },
        { "exe url of another host", key.manifest(exeWithUrl("https://dl.test.evil/q")), key.publicKey(),
          ManifestStatus::BadFiles, "exe url" },
        { "exe url plain http", key.manifest(exeWithUrl("http://dl.test/q")), key.publicKey(), ManifestStatus::BadFiles, "exe url" },
    };
    for (const auto& c : cases) {
        const ManifestCheck result = check(c.document, c.key);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.error;
        EXPECT_EQ(result.error, c.error) << c.name;
        if (c.status != ManifestStatus::Ok) {
            EXPECT_TRUE(result.manifest.files.empty()) << c.name;
            EXPECT_EQ(result.manifest.exeIndex, -1) << c.name;
        }
    }
}

TEST(UpdaterManifest, BuildIdentifiers)
{
    const struct
    {
        const char* text;
        bool valid;
        int32_t date;
    } cases[] = {
        { "20240315-0a1b2c3d-linux", true, 20240315 },
        { "29991231-ffffffff-windows", true, 29991231 },
        { "20240431-0a1b2c3d-linux", true, 20240431 },  // the day is not held to its month
        { "20240315-0A1B2C3D-linux", false, 0 },
        { "20241315-0a1b2c3d-linux", false, 0 },
        { "20240015-0a1b2c3d-linux", false, 0 },
        { "20240300-0a1b2c3d-linux", false, 0 },
        { "20240332-0a1b2c3d-linux", false, 0 },
        { "20191231-0a1b2c3d-linux", false, 0 },
        { "30000101-0a1b2c3d-linux", false, 0 },
        { "20240315-0a1b2c3d-macos", false, 0 },
        { "20240315-0a1b2c3d-linux1", false, 0 },
        { "20240315-0a1b2c3d-windows1", false, 0 },
        { "20240315-0a1b2c3d-Linux", false, 0 },
        { "2024031-50a1b2c3d-linux", false, 0 },
        { "2024O315-0a1b2c3d-linux", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : cases) {
        BuildId id;
        EXPECT_EQ(parseBuildId(c.text, id), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(id.text, c.text);
            EXPECT_EQ(id.date, c.date);
        }
    }
}

TEST(UpdaterManifest, StrictBase64)
{
    const struct
    {
        const char* text;
        bool valid;
        std::string bytes;
    } cases[] = {
        { "TWFu", true, "Man" },
        { "TWE=", true, "Ma" },
        { "TQ==", true, "M" },
        { "TQ==TWFu", false, "" },
        { "TWFu\nTWFu", false, "" },
        { "TW-_", false, "" },
        { "TW=u", false, "" },
        { "T===", false, "" },
        { "TWF", false, "" },
        { "", false, "" },
        { "TW u", false, "" },
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out{ 9 };
        EXPECT_EQ(base64Decode(c.text, out), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
        }
    }
    const uint8_t signature[64]{};
    EXPECT_FALSE(verifyEd25519(nullptr, signature, 0, signature, 64));
    SigningKey key;
    const std::vector<uint8_t> good = key.sign("");
    EXPECT_TRUE(verifyEd25519(key.publicKey(), nullptr, 0, good.data(), good.size()));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), nullptr, 0, good.data(), 63));
}

TEST(UpdaterManifest, Sha256InPiecesEqualsOneCall)
{
    EXPECT_EQ(sha256Hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sha256 hasher;
    hasher.update("ab", 2);
    hasher.update(nullptr, 0);
    hasher.update("c", 1);
    EXPECT_EQ(hasher.finishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(isLowerHex("0af9", 4, 4));
    EXPECT_FALSE(isLowerHex("0aF9", 4, 4));
    EXPECT_FALSE(isLowerHex("0af9", 4, 3));
}

} // namespace
