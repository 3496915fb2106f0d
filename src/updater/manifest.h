#pragma once

#include "updater/verdict.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qen::updater {

struct BuildId
{
    std::string text;
    int32_t date{ 0 };  // YYYYMMDD
    std::string platform;
};

struct ManifestFile
{
    std::string path;
    std::string sha256;
    std::string url;
    uint64_t size{ 0 };
};

struct Manifest
{
    std::string buildId;
    int32_t date{ 0 };
    std::string platform;
    std::string version;
    std::vector<ManifestFile> files;
    int32_t exeIndex{ -1 };

    // How this verified manifest bears on the running build.
    Judgement judgeOnline(const BuildId& running, const std::string& maxSeen, bool startedUpdated) const;
};

enum class ManifestStatus : int32_t
{
    Ok = 0,
    Malformed = 1,
    BadSignature = 2,
    BadBuildId = 3,
    BadFiles = 4,
};

struct ManifestCheck
{
    ManifestStatus status{ ManifestStatus::Ok };
    std::string error;
    Manifest manifest;
};

// What a manifest's executable entry must name: the executable's file name
// and the download host's root address ("https://" host "/").
struct ManifestRules
{
    std::string exeName;
    std::string rootUrl;
};

constexpr size_t MaxManifestBytes = 65536;

// Parses the document, checks the signature over the exact bytes of its
// "latest" object with the 32-byte key, then the content of that object.
ManifestCheck parseManifest(const char* data, size_t length, const uint8_t* publicKey, const ManifestRules& rules);

bool parseBuildId(const std::string& text, BuildId& out);
bool isLowerHex(const char* text, size_t length, size_t n);
inline bool isLowerHex(const std::string& text, size_t n) { return isLowerHex(text.data(), text.size(), n); }
bool verifyEd25519(const uint8_t* publicKey, const uint8_t* message, size_t messageLength, const uint8_t* signature,
                   size_t signatureLength);
// Standard alphabet with padding, nothing else: no line breaks, no URL-safe letters.
bool base64Decode(const std::string& text, std::vector<uint8_t>& out);

} // namespace qen::updater
