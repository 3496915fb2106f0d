#include "http_support.h"

#include "waitlimit.h"
#include "zerogzip.h"

#include "app/core/clock.h"
#include "script/luainterface.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <lua.hpp>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <zlib.h>

namespace httptest {

void FakeDispatcher::post(std::function<void()> event)
{
    std::lock_guard lock(m_mutex);
    m_queue.emplace_back(stdext::millis(), std::move(event));
}

size_t FakeDispatcher::drain()
{
    std::deque<std::pair<int64_t, std::function<void()>>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    for (auto& [time, event] : batch) {
        const size_t before = m_hookCount ? m_hookCount() : 0;
        event();
        if (m_hookCount && m_hookCount() > before)
            m_hookPostTimes.push_back(time);
    }
    return batch.size();
}

bool FakeDispatcher::drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + testwait::scaled(limit);
    while (true) {
        drain();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

constexpr const char* RecorderScript = R"(
    __calls = {}
    g_http = {}
    for _, name in ipairs({ 'onGetProgress', 'onPostProgress', 'onDownloadProgress', 'onGet', 'onPost',
                            'onDownload', 'onWsOpen', 'onWsMessage', 'onWsError', 'onWsClose' }) do
        g_http[name] = function(...)
            local call = { name }
            for i = 1, select('#', ...) do call[#call + 1] = tostring((select(i, ...))) end
            __calls[#__calls + 1] = call
        end
    end
)";

}

HookRecorder::HookRecorder()
{
    g_lua.init();
    lua_State* L = g_lua.getCurrentState();
    if (luaL_loadstring(L, RecorderScript) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        ADD_FAILURE() << lua_tostring(L, -1);
}

HookRecorder::~HookRecorder()
{
    g_lua.terminate();
}

size_t HookRecorder::count() const
{
    lua_State* L = g_lua.getCurrentState();
    lua_getglobal(L, "__calls");
    const size_t count = lua_objlen(L, -1);
    lua_pop(L, 1);
    return count;
}

std::vector<HookCall> HookRecorder::calls() const
{
    std::vector<HookCall> result;
    lua_State* L = g_lua.getCurrentState();
    lua_getglobal(L, "__calls");
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        HookCall call;
        const int fields = static_cast<int>(lua_objlen(L, -1));
        for (int j = 1; j <= fields; ++j) {
            lua_rawgeti(L, -1, j);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            if (j == 1)
                call.hook.assign(text, length);
            else
                call.args.emplace_back(text, length);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        result.push_back(std::move(call));
    }
    lua_pop(L, 1);
    return result;
}

std::vector<HookCall> HookRecorder::callsOf(const std::string& hook) const
{
    std::vector<HookCall> result;
    for (auto& call : calls())
        if (call.hook == hook)
            result.push_back(call);
    return result;
}

std::vector<HookCall> HookRecorder::callsFor(int operationId) const
{
    std::vector<HookCall> result;
    for (auto& call : calls())
        if (!call.args.empty() && call.args[0] == std::to_string(operationId))
            result.push_back(call);
    return result;
}

HookCall waitForHook(FakeDispatcher& dispatcher, const HookRecorder& hooks, int operationId, const std::string& hook,
                     size_t index, std::chrono::milliseconds limit)
{
    HookCall found;
    const bool ok = dispatcher.drainUntil(
        [&] {
            size_t seen = 0;
            for (auto& call : hooks.callsFor(operationId))
                if (call.hook == hook && seen++ == index) {
                    found = call;
                    return true;
                }
            return false;
        },
        limit);
    EXPECT_TRUE(ok) << hook << " #" << index << " never came for " << operationId;
    return found;
}

namespace {

EVP_PKEY* makeKey()
{
    return EVP_RSA_gen(2048);
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                      const std::string& altNames)
{
    static long serial = 1;
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    auto add = [&](int nid, const std::string& value) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str())) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    };
    add(NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (ca)
        add(NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!altNames.empty())
        add(NID_subject_alt_name, altNames);
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

}

void freeCertificate(TestCertificate& certificate)
{
    X509_free(certificate.cert);
    EVP_PKEY_free(certificate.key);
    certificate = {};
}

TestAuthority::TestAuthority()
{
    m_ca.key = makeKey();
    m_ca.cert = makeCertificate(m_ca.key, "Quennith Test CA", nullptr, nullptr, true, "");
}

TestAuthority::~TestAuthority()
{
    freeCertificate(m_ca);
}

std::string TestAuthority::pem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_ca.cert);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

TestCertificate TestAuthority::issue(const std::string& altNames) const
{
    TestCertificate leaf;
    leaf.key = makeKey();
    leaf.cert = makeCertificate(leaf.key, "test server", m_ca.cert, m_ca.key, false, altNames);
    return leaf;
}

TestServer::TestServer() : m_server(std::make_unique<httplib::Server>()) {}

TestServer::TestServer(const TestCertificate& certificate) :
    m_server(std::make_unique<httplib::SSLServer>(certificate.cert, certificate.key)), m_secure(true)
{
}

TestServer::~TestServer()
{
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TestServer::start(const std::string& address)
{
    m_host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    m_port = m_server->bind_to_any_port(address);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string TestServer::url(const std::string& path) const
{
    return std::string(m_secure ? "https" : "http") + "://" + m_host + ":" + std::to_string(m_port) + path;
}

RawServer::RawServer(std::string reply, bool closeAfterReply) :
    m_acceptor(m_context, { boost::asio::ip::make_address("127.0.0.1"), 0 }), m_reply(std::move(reply)),
    m_close(closeAfterReply)
{
    m_port = m_acceptor.local_endpoint().port();
    acceptNext();
    m_thread = std::thread([this] { m_context.run(); });
}

RawServer::RawServer(std::string head, PieceSource makePieces) :
    m_acceptor(m_context, { boost::asio::ip::make_address("127.0.0.1"), 0 }), m_reply(std::move(head)),
    m_makePieces(std::move(makePieces)), m_close(true)
{
    m_port = m_acceptor.local_endpoint().port();
    acceptNext();
    m_thread = std::thread([this] { m_context.run(); });
}

RawServer::~RawServer()
{
    m_context.stop();
    m_thread.join();
}

std::string RawServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void RawServer::acceptNext()
{
    auto socket = std::make_shared<boost::asio::ip::tcp::socket>(m_context);
    m_acceptor.async_accept(*socket, [this, socket](const boost::system::error_code& ec) {
        if (ec)
            return;
        m_sockets.push_back(socket);
        if (!m_reply.empty()) {
            auto request = std::make_shared<boost::asio::streambuf>();
            boost::asio::async_read_until(*socket, *request, "\r\n\r\n",
                                          [this, socket, request](const boost::system::error_code& readError, size_t) {
                                              if (readError)
                                                  return;
                                              boost::asio::async_write(
                                                  *socket, boost::asio::buffer(m_reply),
                                                  [this, socket](const boost::system::error_code& writeError, size_t) {
                                                      if (m_makePieces && !writeError)
                                                          writePieces(socket, m_makePieces());
                                                      else if (m_close)
                                                          closeSocket(*socket);
                                                  });
                                          });
        }
        acceptNext();
    });
}

void RawServer::writePieces(const std::shared_ptr<boost::asio::ip::tcp::socket>& socket, Pieces pieces)
{
    auto piece = std::make_shared<std::string>();
    if (!pieces(*piece)) {
        closeSocket(*socket);
        return;
    }
    boost::asio::async_write(*socket, boost::asio::buffer(*piece),
                             [this, socket, piece, pieces = std::move(pieces)](const boost::system::error_code& ec,
                                                                               size_t) mutable {
                                 if (!ec)
                                     writePieces(socket, std::move(pieces));
                             });
}

void RawServer::closeSocket(boost::asio::ip::tcp::socket& socket)
{
    boost::system::error_code ignored;
    socket.shutdown(boost::asio::socket_base::shutdown_both, ignored);
    socket.close(ignored);
}

RawServer::Pieces endlessGzip()
{
    auto zeros = std::make_shared<ZeroGzip>();
    return [zeros](std::string& piece) {
        piece = zeros->next();
        return true;
    };
}

int closedPort()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, { boost::asio::ip::make_address("127.0.0.1"), 0 });
    return acceptor.local_endpoint().port();
}

std::string gzip(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}
