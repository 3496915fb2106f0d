#include "updater/httplib/httplibtransport.h"

#include "updater/contentrange.h"
#include "updater/httplib/exchange.h"
#include "updater/httpsurl.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace qen::updater {

namespace {

constexpr int MaxRedirects = 5;
// How often a silent exchange asks its sink for a cancel, and how long a
// stopped one is waited for: a cancel takes effect well within 200 ms.
constexpr int StopPollMs = 20;
constexpr int StopJoinMs = 150;
const char* const UserAgent = "Quennith74-Updater/1";

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A certificate store of the given PEM text; the SSL context takes it over.
X509_STORE* storeOf(const std::string& pem)
{
    X509_STORE* store = X509_STORE_new();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
    }
    BIO_free(bio);
    return store;
}

// The system's trusted certificates through OpenSSL's hashed folder, which
// reads a certificate only when a chain needs it: loading the whole bundle
// file costs tens of milliseconds on every start. The bundle is the fallback
// where there is no such folder.
void trustSystemStore(httplib::SSLClient& client)
{
    const char* dirEnv = std::getenv(X509_get_default_cert_dir_env());
    const std::string dir = dirEnv && *dirEnv ? dirEnv : X509_get_default_cert_dir();
    std::error_code error;
    if (std::filesystem::is_directory(dir, error)) {
        client.set_ca_cert_path("", dir.c_str());
        return;
    }
    const char* fileEnv = std::getenv(X509_get_default_cert_file_env());
    client.set_ca_cert_path(fileEnv && *fileEnv ? fileEnv : X509_get_default_cert_file(), "");
}

// Where a redirect leads: an absolute address, or a path on the same host.
std::string resolveLocation(const HttpsUrl& from, const std::string& location)
{
    if (location.find("://") != std::string::npos)
        return location;
    if (location.rfind("//", 0) == 0)
        return "https:" + location;
    if (!location.empty() && location[0] == '/') {
        const bool literal = from.host.find(':') != std::string::npos;
        return "https://" + (literal ? "[" + from.host + "]" : from.host) + ":" + std::to_string(from.port) + location;
    }
    return location;
}

class HttplibTransport final : public Transport
{
public:
    explicit HttplibTransport(TransportOptions options) : m_options(std::move(options)) {}

    HttpResult get(const std::string& url, uint64_t resumeFrom, Sink& sink) override
    {
        HttpResult result;
        std::string current = url;
        for (int hop = 0;; ++hop) {
            HttpsUrl target;
            if (!parseHttpsUrl(current, target)) {
                // A redirect elsewhere than https was handed to the sink already.
                result.error = "bad url";
                return result;
            }
            std::string next;
            if (!fetch(target, resumeFrom, sink, result, next))
                return result;
            if (hop == MaxRedirects) {
                result.status = 0;
                result.error = "request " + std::to_string(static_cast<int>(httplib::Error::ExceedRedirectCount));
                return result;
            }
            current = next;
        }
    }

private:
    // One client, with its SSL context and trusted certificates, per host
    // for the transport's lifetime; each request still opens its own
    // connection and checks the peer's certificate and name.
    // A client still in use by an abandoned exchange is given up here; the
    // exchange keeps it alive until it ends.
    std::shared_ptr<httplib::SSLClient> clientFor(const HttpsUrl& target)
    {
        std::shared_ptr<httplib::SSLClient>& slot = m_clients[{ target.host, target.port }];
        if (slot)
            return slot;
        slot = std::make_shared<httplib::SSLClient>(target.host, target.port);
        httplib::SSLClient& client = *slot;
        if (!m_options.caPem.empty())
            client.set_ca_cert_store(storeOf(m_options.caPem));
        trustSystemStore(client);
        client.enable_server_certificate_verification(true);
        SSL_CTX_set_min_proto_version(client.ssl_context(), TLS1_2_VERSION);
        client.set_follow_location(false);
        client.set_decompress(false);
        client.set_keep_alive(false);
        client.set_connection_timeout(std::chrono::milliseconds(m_options.connectMs));
        client.set_write_timeout(std::chrono::milliseconds(m_options.sendMs));
        client.set_read_timeout(std::chrono::milliseconds(m_options.receiveMs));
        return slot;
    }

    // One exchange. True with `next` set when an https redirect is to be
    // followed; false when the result is final. The sink is asked for a
    // cancel while the peer keeps silent, so a hung header or body does not
    // hold the run until the time-outs.
    bool fetch(const HttpsUrl& target, uint64_t resumeFrom, Sink& sink, HttpResult& result, std::string& next)
    {
        const std::shared_ptr<httplib::SSLClient> client = clientFor(target);

        httplib::Headers headers{ { "User-Agent", UserAgent }, { "Accept-Encoding", "identity" } };
        if (resumeFrom > 0)
            headers.emplace("Range", "bytes=" + std::to_string(resumeFrom) + "-");

        bool answered = false;
        bool refused = false;
        bool follow = false;
        result = HttpResult{};
        const auto onResponse = [&](const httplib::Response& response) {
            answered = true;
            result.status = response.status;
            if (isRedirect(response.status) && response.has_header("Location")) {
                const std::string location = resolveLocation(target, response.get_header_value("Location"));
                HttpsUrl ignored;
                if (location.rfind("https://", 0) == 0 || parseHttpsUrl(location, ignored)) {
                    next = location;
                    follow = true;
                    return false;
                }
            }
            int64_t start = -1;
            int64_t total = -1;
            if (response.has_header("Content-Range")) {
                // A range header decides, whatever the status.
                parseContentRange(response.get_header_value("Content-Range"), start, total);
            } else if (response.status == 200 && response.has_header("Content-Length")) {
                const std::string length = response.get_header_value("Content-Length");
                int64_t value = 0;
                bool digits = !length.empty() && length.size() <= 18;
                for (const char c : length) {
                    digits = digits && c >= '0' && c <= '9';
                    value = value * 10 + (c - '0');
                }
                total = digits ? value : -1;
            }
            if (!sink.onStatus(response.status, start, total)) {
                refused = true;
                return false;
            }
            return true;
        };
        const auto onData = [&](const char* data, size_t length) {
            if (length == 0)
                return true;
            if (!sink.onData(reinterpret_cast<const uint8_t*>(data), length)) {
                refused = true;
                return false;
            }
            return true;
        };
        // Written by the worker, read only once it has returned.
        const auto error = std::make_shared<httplib::Error>(httplib::Error::Unknown);
        const WorkerExchange::End end = WorkerExchange::run(
            [client, path = target.target, headers, error, onResponse, onData](WorkerExchange::Channel& channel) {
                client->set_socket_options([&channel](socket_t socket) { channel.watchSocket(socket); });
                const httplib::Result response = client->Get(
                    path, headers,
                    [&](const httplib::Response& answer) { return channel.call([&] { return onResponse(answer); }); },
                    [&](const char* data, size_t length) {
                        return channel.call([&] { return onData(data, length); });
                    });
                client->set_socket_options(nullptr);
                *error = response.error();
            },
            [&sink] { return sink.shouldStop(); }, StopPollMs, StopJoinMs);
        if (end == WorkerExchange::End::Abandoned)
            m_clients.erase({ target.host, target.port });
        if (end != WorkerExchange::End::Done) {
            result.aborted = true;
            result.complete = false;
            return false;
        }
        if (follow)
            return true;
        if (refused) {
            result.aborted = true;
            return false;
        }
        if (*error == httplib::Error::Success) {
            result.complete = true;
            return false;
        }
        const std::string number = std::to_string(static_cast<int>(*error));
        if (answered) {
            result.error = "read " + number;
        } else {
            result.status = 0;
            result.error = "request " + number;
        }
        return false;
    }

    TransportOptions m_options;
    std::map<std::pair<std::string, int>, std::shared_ptr<httplib::SSLClient>> m_clients;
};

} // namespace

std::unique_ptr<Transport> makeHttplibTransport(TransportOptions options)
{
    return std::make_unique<HttplibTransport>(std::move(options));
}

} // namespace qen::updater
