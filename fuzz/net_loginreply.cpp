// Outside bytes as the body of a login reply: parsed as an accepted reply,
// mapped as a refused one under the status the first byte picks, and
// formatted for the traffic log.
#include "app/core/logger.h"
#include "net/login/loginhttp.h"
#include "net/login/loginreply.h"
#include "net/login/logintrafficlog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;

    static constexpr int Statuses[] = { 200, 201, 400, 401, 403, 404, 500, 503 };
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    LoginReply reply;
    (void)LoginHttp::parseLoginReply(body, reply);

    LoginHttpResult result;
    result.ok = data[0] & 8;
    result.status = Statuses[data[0] & 7];
    result.body = body;
    (void)mapLoginFailure(result, "fuzz");
    (void)formatLogBody(body);
    return 0;
}
