#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace qen::updater {

// Streaming SHA-256; a failed set-up or final step gives an empty digest.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, size_t length);
    // 64 lower-case hex digits, or empty.
    std::string finishHex();

private:
    EVP_MD_CTX* m_context{ nullptr };
};

std::string sha256Hex(const void* data, size_t length);

} // namespace qen::updater
