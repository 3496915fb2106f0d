#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qen::updater {

// What the updater needs to know of the product's download host. The entry
// function fills it from the build settings; tests pass a loopback host and
// a key of their own.
struct UpdaterSettings
{
    std::string host;                     // host name, optionally with ":port"
    std::array<uint8_t, 32> publicKey{};  // Ed25519 key that signs the manifests
    std::string exeName;                  // file name of the executable entry
    std::string platform{ "linux" };      // the manifest query and build identifier word

    std::string rootUrl() const;          // "https://" host "/"
    std::string manifestUrl() const;      // root "api/v1/client/manifest?platform=" platform
    std::string downloadPageUrl() const;  // root "download"
    std::string imageryPrefix() const;    // root "ga/"
};

// The settings this build was configured with (CMake cache values).
UpdaterSettings buildUpdaterSettings();

} // namespace qen::updater
