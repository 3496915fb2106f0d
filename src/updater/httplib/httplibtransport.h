#pragma once

#include "updater/transport.h"

#include <memory>
#include <string>

namespace qen::updater {

struct TransportOptions
{
    // PEM certificates to trust besides the system's store (tests).
    std::string caPem;
    int connectMs{ 10000 };
    int sendMs{ 15000 };
    int receiveMs{ 30000 };
};

// HTTPS over cpp-httplib with verified certificates and host names, TLS 1.2
// at least; redirects are followed here, https to https only.
std::unique_ptr<Transport> makeHttplibTransport(TransportOptions options = {});

} // namespace qen::updater
