#include "net/http/httperror.h"

namespace qen::net {

std::string_view httpErrorName(HttpError error)
{
    switch (error) {
        case HttpError::None: return "";
        case HttpError::Canceled: return "canceled";
        case HttpError::InvalidUrl: return "invalid url";
        case HttpError::UnsupportedScheme: return "unsupported scheme";
        case HttpError::ResolveFailed: return "could not resolve host";
        case HttpError::ConnectFailed: return "could not connect";
        case HttpError::ConnectTimeout: return "connect timed out";
        case HttpError::TlsFailed: return "tls handshake failed";
        case HttpError::SendFailed: return "send failed";
        case HttpError::ReceiveFailed: return "receive failed";
        case HttpError::TransferTimeout: return "transfer timed out";
        case HttpError::TooManyRedirects: return "too many redirects";
        case HttpError::InsecureRedirect: return "redirect from https to http refused";
        case HttpError::DecompressFailed: return "could not decompress the body";
        case HttpError::Aborted: return "aborted by the progress callback";
        case HttpError::Stopped: return "client stopped";
        case HttpError::TooLarge: return "body too large";
    }
    return "unknown error";
}

}
