#pragma once

#include "vfs_session.h"

#include "resources/qennative.h"
#include "resources/secrets/secretprotector.h"

#include <cstdlib>
#include <optional>
#include <string>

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

    std::filesystem::path secretsDir() const { return writeDir() / "secrets"; }
    std::filesystem::path keyFile() const { return writeDir() / "secret-key" / "key"; }

    static int modeOf(const std::filesystem::path& path)
    {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
};
