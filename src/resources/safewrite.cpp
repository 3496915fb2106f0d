#include "resources/safewrite.h"

#include "app/core/logger.h"
#include "app/stdext/durablefile.h"
#include "app/stdext/format.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace safewrite {

namespace {

std::function<void(Step)> g_stepHook;

void reached(Step step)
{
    if (g_stepHook)
        g_stepHook(step);
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid of a name made by temporaryName, or 0 when it is not one.
long writerOf(std::string_view name)
{
    const size_t mark = name.rfind(".tmp");
    if (mark == std::string_view::npos || mark == 0)
        return 0;
    const std::string_view suffix = name.substr(mark + 4);
    const size_t dash = suffix.find('-');
    if (dash == std::string_view::npos || !allDigits(suffix.substr(0, dash)) || !allDigits(suffix.substr(dash + 1)))
        return 0;
    long pid = 0;
    const auto [end, ec] = std::from_chars(suffix.data(), suffix.data() + dash, pid);
    return ec == std::errc() && end == suffix.data() + dash ? pid : 0;
}

}

std::string temporaryName(const std::string& target, long pid, unsigned n)
{
    return stdext::format("{}.tmp{}-{}", target, pid, n);
}

std::string commit(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    reached(Step::Written);
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    const bool flushed = ::fsync(fd) == 0;
    const int flushError = errno;
    ::close(fd);
    if (!flushed)
        return std::strerror(flushError);
    reached(Step::Flushed);

    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec)
        return ec.message();
    reached(Step::Renamed);

    // The new file is in place; only its name may not survive a power cut.
    std::string error;
    if (!stdext::sync_directory(target.parent_path(), &error))
        g_logger.warning("Unable to flush the folder of '{}': {}", target.generic_string(), error);
    return {};
}

size_t removeLeftovers(const std::filesystem::path& folder)
{
    size_t removed = 0;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_symlink(typeError) || !it->is_regular_file(typeError))
            continue;
        const long pid = writerOf(it->path().filename().native());
        if (pid == 0 || !stdext::process_is_gone(pid))
            continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) {
            ++removed;
            g_logger.info("Removed '{}', left by a write that never finished", it->path().generic_string());
        }
    }
    return removed;
}

void setStepHook(std::function<void(Step)> hook) { g_stepHook = std::move(hook); }

}
