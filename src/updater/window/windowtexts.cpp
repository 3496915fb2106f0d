#include "updater/window/windowtexts.h"

#include "updater/updatertexts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qen::updater {

namespace {

constexpr std::string_view KeyPrefix = "updater.";
constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1048576;
constexpr uint64_t GiB = 1073741824;

bool isKey(std::string_view text)
{
    return text.size() >= KeyPrefix.size() && text.starts_with(KeyPrefix);
}

const char* phaseStatusKey(uint32_t phase)
{
    switch (phase) {
    case 1: return "updater.downloading";
    case 2: return "updater.installing";
    case 3: return "updater.uptodate";
    case 4: return "updater.error.title";
    case 5: return "updater.required.title";
    default: return "updater.checking";
    }
}

} // namespace

std::string statusKey(const ProgressState& state)
{
    if (!state.status.empty()) {
        std::string key = isKey(state.status) ? state.status : std::string(KeyPrefix) + state.status;
        if (!lookupText(state.language, key).empty())
            return key;
    }
    return phaseStatusKey(state.phase);
}

std::string statusText(const ProgressState& state)
{
    return lookupText(state.language, statusKey(state));
}

std::string detailText(const ProgressState& state)
{
    if (!state.detail.empty()) {
        if (isKey(state.detail)) {
            std::string text = lookupText(state.language, state.detail);
            return text.empty() ? state.detail : text;
        }
        return state.detail;
    }
    if (statusKey(state) == "updater.offline")
        return lookupText(state.language, "updater.detail.offline");
    switch (state.phase) {
    case 0: return lookupText(state.language, "updater.detail.checking");
    case 1: return lookupText(state.language, "updater.detail.downloading");
    case 2: return lookupText(state.language, "updater.detail.installing");
    case 3: return lookupText(state.language, "updater.detail.uptodate");
    default: return {};
    }
}

std::string formatDecimal(std::string_view language, double value)
{
    // to_chars writes the same digits as "%.1f", but never the locale's point.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string();
    const TextColumn column = textColumn(language);
    if (column == ColumnPortuguese || column == ColumnPolish || column == ColumnSpanish) {
        for (char& c : text) {
            if (c == '.')
                c = ',';
        }
    }
    return text;
}

std::string formatProgress(std::string_view language, uint64_t done, uint64_t total)
{
    const uint64_t reference = done < total ? total : done;
    const char* unit = "KB";
    double divisor = static_cast<double>(KiB);
    if (reference >= GiB) {
        unit = "GB";
        divisor = static_cast<double>(GiB);
    } else if (reference >= MiB) {
        unit = "MB";
        divisor = static_cast<double>(MiB);
    }
    std::string text = formatDecimal(language, static_cast<double>(done) / divisor);
    if (total != 0)
        text += " / " + formatDecimal(language, static_cast<double>(total) / divisor);
    return text + " " + unit;
}

std::string formatSpeed(std::string_view language, double bytesPerSecond)
{
    if (bytesPerSecond >= static_cast<double>(MiB))
        return formatDecimal(language, bytesPerSecond / static_cast<double>(MiB)) + " MB/s";
    return formatDecimal(language, bytesPerSecond / static_cast<double>(KiB)) + " KB/s";
}

std::string formatPercent(uint64_t done, uint64_t total)
{
    int percent = 100;
    if (done < total) {
        const double rounded = std::floor(static_cast<double>(done) * 100.0 / static_cast<double>(total) + 0.5);
        percent = rounded > 99.0 ? 99 : static_cast<int>(rounded);
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d%%", percent);
    return buffer;
}

} // namespace qen::updater
