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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static constexpr int Statuses[] = { 200, 201, 400, 401, 403, 404, 500, 503 };
    const uint8_t pick = size > 0 ? data[0] : 0;
    const std::string body = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    LoginReply reply;
    (void)LoginHttp::parseLoginReply(body, reply);

    LoginHttpResult result;
    result.ok = pick & 8;
    result.status = Statuses[pick & 7];
    result.body = body;
    (void)mapLoginFailure(result, "fuzz");
    (void)formatLogBody(body);
    return 0;
}
