#pragma once

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace qen::net {

// A string body that trusts an announced length only up to a cap when it
// reserves, so a bogus Content-Length cannot allocate on its own.
struct ReservingStringBody
{
    using value_type = std::string;

    static constexpr uint64_t MaxReserve = 256ull << 20;

    static uint64_t size(const value_type& body) { return body.size(); }

    class reader
    {
    public:
        template<bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_body(body)
        {
        }

        void init(const boost::optional<uint64_t>& length, boost::beast::error_code& ec)
        {
            if (length)
                m_body.reserve(static_cast<size_t>(std::min(*length, MaxReserve)));
            ec = {};
        }

        template<class ConstBufferSequence>
        size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec)
        {
            const size_t extra = boost::beast::buffer_bytes(buffers);
            const size_t size = m_body.size();
            if (extra > m_body.max_size() - size) {
                ec = boost::beast::http::error::buffer_overflow;
                return 0;
            }
            m_body.resize(size + extra);
            char* dest = m_body.data() + size;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                std::memcpy(dest, buffer.data(), buffer.size());
                dest += buffer.size();
            }
            ec = {};
            return extra;
        }

        void finish(boost::beast::error_code& ec) { ec = {}; }

    private:
        value_type& m_body;
    };
};

}
