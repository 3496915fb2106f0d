#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}

// Where the login's exchange block goes. The default asks spdlog's default
// logger whether a debug line would pass and hands each line to g_logger.
struct LoginLogSink
{
    std::function<bool()> enabled;
    std::function<void(const std::string&)> write;

    static LoginLogSink debugLog();
};

// Secrets never reach the log: headers and JSON members whose names look
// like credentials, tokens, sessions or addresses are shown as "***".
bool isSecretHeader(std::string_view name);
// Recurses per level: only for values from parseLoginJson.
void redactLogJson(nlohmann::json& value);
// Masked compact JSON; a body that is not JSON is shown by its length only.
std::string formatLogBody(const std::string& body);
void logHttpExchange(const httplib::Request& request, const httplib::Response& response, const LoginLogSink& sink);
