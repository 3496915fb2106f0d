#pragma once

#include <string>

typedef struct ssl_st SSL;

namespace qen::net {

// SNI for names (never for address literals) and verification of the
// peer's certificate against the host the URL names.
bool prepareTlsClient(SSL* ssl, const std::string& host);

}
