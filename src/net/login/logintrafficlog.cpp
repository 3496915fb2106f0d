#include "net/login/logintrafficlog.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "net/login/loginjson.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <array>

namespace {

constexpr std::array<std::string_view, 7> SecretWords{ "auth", "token", "cookie", "session", "secret", "key", "password" };

std::string lowered(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool containsSecretWord(const std::string& lower)
{
    for (std::string_view word : SecretWords)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

}

LoginLogSink LoginLogSink::debugLog()
{
    return {
        [] {
            const auto logger = spdlog::default_logger();
            return logger && logger->should_log(spdlog::level::debug);
        },
        [](const std::string& line) { g_logger.debug(std::string_view(line)); },
    };
}

bool isSecretHeader(std::string_view name)
{
    return containsSecretWord(lowered(name));
}

void redactLogJson(nlohmann::json& value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string lower = lowered(it.key());
            if (containsSecretWord(lower) || lower.find("email") != std::string::npos)
                it.value() = "***";
            else
                redactLogJson(it.value());
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            redactLogJson(element);
    }
}

std::string formatLogBody(const std::string& body)
{
    if (body.empty())
        return {};
    // Bounded: the redaction and the dump below recurse once per level.
    nlohmann::json parsed = parseLoginJson(body);
    if (parsed.is_discarded())
        return stdext::format("[unparsed-body] {} bytes", body.size());
    redactLogJson(parsed);
    return parsed.dump();
}

void logHttpExchange(const httplib::Request& request, const httplib::Response& response, const LoginLogSink& sink)
{
    // First, so that a log nobody reads costs no parsing.
    if (!sink.enabled || !sink.enabled() || !sink.write)
        return;
    const std::string requestBody = formatLogBody(request.body);
    const std::string responseBody = formatLogBody(response.body);
    const auto writeHeaders = [&](const httplib::Headers& headers) {
        for (const auto& [name, value] : headers)
            sink.write(stdext::format("{}\t{}", name, isSecretHeader(name) ? std::string("***") : value));
    };

    sink.write("======= HTTP LOG =======");
    sink.write("-- REQUEST --");
    sink.write(request.method);
    sink.write(request.path);
    sink.write(requestBody);
    writeHeaders(request.headers);
    sink.write("-- RESPONSE --");
    sink.write(response.version);
    sink.write(std::to_string(response.status));
    sink.write(response.reason);
    sink.write(responseBody);
    sink.write(response.location);
    writeHeaders(response.headers);
    sink.write("=========");
}
