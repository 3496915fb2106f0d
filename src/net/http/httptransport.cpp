#include "net/http/httptransport.h"

#include "net/http/httpexchange.h"

#include "app/core/logger.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace qen::net {

namespace asio = boost::asio;

namespace {

constexpr std::chrono::seconds ShutdownGrace{ 1 };

void addCertificates(asio::ssl::context& tls, const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio)
        return;
    X509_STORE* store = SSL_CTX_get_cert_store(tls.native_handle());
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
    }
    // The loop ends on the "no start line" error of the last read.
    ERR_clear_error();
    BIO_free(bio);
}

}

HttpTransport::HttpTransport(const std::string& extraCaPem, uint64_t maxBody) :
    m_tls(asio::ssl::context::tls_client), m_maxBody(maxBody)
{
    m_tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    boost::system::error_code ec;
    m_tls.set_default_verify_paths(ec);
    if (ec)
        g_logger.warning("HTTP client: the system certificate store could not be loaded: {}", ec.message());
    if (!extraCaPem.empty())
        addCertificates(m_tls, extraCaPem);
    m_tls.set_verify_mode(asio::ssl::verify_peer);

    m_work.emplace(m_context.get_executor());
    m_thread = std::thread([this] { m_context.run(); });
}

HttpTransport::~HttpTransport()
{
    stop();
}

bool HttpTransport::enqueue(HttpRequestArgsPtr args, Completion done)
{
    if (m_stopped.load() || !args || !done)
        return false;
    asio::post(m_context, [this, job = Job{ std::move(args), std::move(done) }]() mutable {
        if (m_stopped.load()) {
            auto response = std::make_shared<HttpResponse>();
            response->error = HttpError::Canceled;
            response->errorMessage = "canceled";
            job.done(std::move(response));
            return;
        }
        m_queue.push_back(std::move(job));
        startQueued();
    });
    return true;
}

void HttpTransport::startQueued()
{
    while (!m_queue.empty() && m_running.size() < MaxRunning) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running.push_back(job.args);
        run(std::move(job));
    }
}

void HttpTransport::run(Job job)
{
    retain();
    auto response = std::make_shared<HttpResponse>();
    auto args = job.args;
    asio::co_spawn(m_context, performHttpRequest(m_tls, *args, *response, m_maxBody),
                   [this, job = std::move(job), response](std::exception_ptr error) {
                       if (error) {
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::exception& e) {
                               response->error = HttpError::ReceiveFailed;
                               response->errorMessage = e.what();
                           }
                       }
                       release();
                       std::erase(m_running, job.args);
                       job.done(response);
                       startQueued();
                   });
}

void HttpTransport::stop()
{
    if (m_stopped.exchange(true)) {
        if (m_thread.joinable() && !onTransportThread())
            m_thread.join();
        return;
    }
    asio::post(m_context, [this] {
        std::deque<Job> queued;
        queued.swap(m_queue);
        for (auto& running : m_running)
            running->cancel.store(true);
        for (auto& job : queued) {
            job.args->cancel.store(true);
            auto response = std::make_shared<HttpResponse>();
            response->error = HttpError::Canceled;
            response->errorMessage = "canceled";
            job.done(std::move(response));
        }
        pollShutdown(std::chrono::steady_clock::now() + ShutdownGrace);
    });
    m_work.reset();
    if (m_thread.joinable())
        m_thread.join();
}

void HttpTransport::pollShutdown(std::chrono::steady_clock::time_point deadline)
{
    if (m_active.load() == 0 || std::chrono::steady_clock::now() >= deadline) {
        m_context.stop();
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(m_context, std::chrono::milliseconds(5));
    timer->async_wait([this, timer, deadline](const boost::system::error_code&) { pollShutdown(deadline); });
}

}
