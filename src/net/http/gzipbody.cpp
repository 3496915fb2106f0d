#include "net/http/gzipbody.h"

#include "net/http/gzipstream.h"

#include <limits>

namespace qen::net {

bool inflateHttpBody(std::string& body, size_t maxSize)
{
    GzipStream stream(maxSize);
    stream.feed(body.data(), body.size());
    while (stream.step(std::numeric_limits<size_t>::max()) == GzipStream::State::Working) {
    }
    if (stream.finish() != GzipStream::State::Done)
        return false;
    body = stream.take();
    return true;
}

}
