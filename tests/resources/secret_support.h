#pragma once

#include "vfs_session.h"

#include "resources/qennative.h"
#include "resources/secrets/secretprotector.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

// The secret store over a fresh write directory (named without a trailing
// separator), as one machine and user chosen by the test.
class SecretStoreSession : public VfsSession
{
protected:
    void SetUp() override
    {
        VfsSession::SetUp();
        setIdentity(secretprotector::Identity{ "machine-one", 1000 });
        g_qen.secretKeys().reset();
    }

    void TearDown() override
    {
        g_qen.secretKeys().reset();
        secretprotector::setIdentitySource({});
        VfsSession::TearDown();
    }

    void setIdentity(std::optional<secretprotector::Identity> identity)
    {
        secretprotector::setIdentitySource([identity] { return identity; });
    }

    static constexpr std::string_view FileHeader = "QENLXSEC2:file:";
    static constexpr std::string_view KeyringHeader = "QENLXSEC2:keyring:";

    std::filesystem::path secretsDir() const { return writeDir() / "secrets"; }
    // The secret file's tag and the name of its key ("QENLXSEC2:file:").
    std::string headerOf(const std::string& name) const
    {
        const std::string content = readDisk(secretsDir() / name);
        const size_t colon = content.find(':', content.find(':') + 1);
        return colon == std::string::npos ? std::string() : content.substr(0, colon + 1);
    }
    // A record as stores wrote it before records named their key.
    void writeUnnamed(const std::string& name, const std::string& key, const std::string& value) const
    {
        const std::optional<std::string> sealed =
            secretprotector::seal(key, value, secretprotector::Identity{ "machine-one", 1000 });
        ASSERT_TRUE(sealed);
        writeDisk(secretsDir() / name, "QENLXSEC1:" + *sealed);
    }
    std::filesystem::path keyFile() const { return writeDir() / "secret-key" / "key"; }

    static int modeOf(const std::filesystem::path& path)
    {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
};
