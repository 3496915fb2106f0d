#include "net/login/loginreply.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "net/login/loginjson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr const char* NotJson = "Invalid response received from server (expected JSON).";

// A number keeps its low 32 bits, a fraction is dropped, true is 1; other
// types give nothing.
std::optional<int32_t> errorCodeOf(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned())
        return static_cast<int32_t>(static_cast<uint32_t>(value.get<uint64_t>()));
    if (value.is_number_integer())
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value.get<int64_t>())));
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // Beyond 64 bits the low 32 are all zero.
        if (!(std::fabs(truncated) < 9.2e18))
            return 0;
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(truncated))));
    }
    return std::nullopt;
}

}

bool LoginHttp::parseLoginReply(const std::string& body, LoginReply& reply)
{
    const nlohmann::json root = parseLoginJson(body);
    if (root.is_discarded()) {
        g_logger.warning("Failed to parse json response");
        reply.errorMessage = NotJson;
        return false;
    }
    if (!root.is_object()) {
        reply.errorMessage = "Missing session or playdata.";
        return false;
    }
    if (const auto it = root.find("errorCode"); it != root.end()) {
        const auto code = errorCodeOf(*it);
        if (!code) {
            reply.errorMessage = "Invalid response received from server (errorCode is not a number).";
            return false;
        }
        if (*code != 0) {
            const auto message = root.find("errorMessage");
            if (message == root.end())
                reply.errorMessage = "Authenticator token required.";
            else if (message->is_string())
                reply.errorMessage = message->get<std::string>();
            else
                reply.errorMessage = "Invalid response received from server (errorMessage is not a string).";
            g_logger.debug("Error code: {}, message: {}", *code, reply.errorMessage);
            return false;
        }
    }
    const auto session = root.find("session");
    const auto playdata = root.find("playdata");
    if (session == root.end() || playdata == root.end()) {
        reply.errorMessage = "Missing session or playdata.";
        return false;
    }
    if (!playdata->is_object() || !playdata->contains("characters") || !playdata->contains("worlds")) {
        reply.errorMessage = "Missing characters or worlds.";
        return false;
    }
    reply.session = session->dump();
    reply.characters = playdata->at("characters").dump();
    reply.worlds = playdata->at("worlds").dump();
    return true;
}

LoginFailure mapLoginFailure(const LoginHttpResult& result, const std::string& errorMessage)
{
    LoginFailure failure{ errorMessage, result.ok ? result.status : -1 };
    if (!result.ok) {
        if (failure.message.empty())
            failure.message = "Failed to connect to login server.";
        return failure;
    }

    const nlohmann::json root = parseLoginJson(result.body);
    // A member of the wrong type ends this step with what it has so far.
    if (root.is_object()) {
        const auto message = root.find("errorMessage");
        const bool messageUsable = !failure.message.empty() || message == root.end() || message->is_string();
        if (failure.message.empty() && message != root.end() && message->is_string())
            failure.message = message->get<std::string>();
        if (const auto it = root.find("errorCode"); messageUsable && it != root.end())
            failure.code = errorCodeOf(*it).value_or(failure.code);
    }
    if (failure.message.empty()) {
        failure.message = failure.code == 200 ? std::string(NotJson)
                                               : stdext::format("HTTP {} - {}", failure.code,
                                                                result.reason.empty() ? "Unknown status" : result.reason);
    }
    return failure;
}
