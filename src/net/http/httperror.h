#pragma once

#include <cstdint>
#include <string_view>

namespace qen::net {

// Failures of the scripts' HTTP transport. 0 is success; the numbers are
// what "http_error_code::{}" shows when a failure carries no message.
enum class HttpError : int32_t
{
    None = 0,
    Canceled = 1,
    InvalidUrl = 2,
    UnsupportedScheme = 3,
    ResolveFailed = 4,
    ConnectFailed = 5,
    ConnectTimeout = 6,
    TlsFailed = 7,
    SendFailed = 8,
    ReceiveFailed = 9,
    TransferTimeout = 10,
    TooManyRedirects = 11,
    InsecureRedirect = 12,
    DecompressFailed = 13,
    Aborted = 14,
    Stopped = 15,
    TooLarge = 16,
};

// A short text for the code, used when no detail is known.
std::string_view httpErrorName(HttpError error);

}
