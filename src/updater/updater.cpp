#include "updater/updater.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace qen::updater {

namespace {

class NullUi final : public IUpdaterUi
{
public:
    void update(const ProgressState&) override {}
    int32_t takeCancelRequest() override { return 0; }
    void close() override {}
};

} // namespace

IUpdaterUi& nullUi()
{
    static NullUi ui;
    return ui;
}

std::unique_ptr<IUpdaterUi> makeNullUi()
{
    return std::make_unique<NullUi>();
}

void Updater::report(uint32_t phase, const char* status, const char* detail, uint64_t done, uint64_t total, double speed)
{
    ProgressState state;
    state.phase = phase;
    state.status = status ? status : "";
    state.detail = detail ? detail : "";
    state.done = done;
    state.total = total;
    state.speed = speed;
    state.language = language;
    if (ui)
        ui->update(state);
}

uint64_t Updater::nowMs() const
{
    if (nowMsHook)
        return nowMsHook();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint64_t>(ns.count()) / 1000000;
}

int64_t Updater::nowSeconds() const
{
    if (nowSecondsHook)
        return nowSecondsHook();
    return static_cast<int64_t>(std::time(nullptr));
}

void Updater::sleepMs(int ms) const
{
    if (sleepHook) {
        sleepHook(ms);
        return;
    }
    if (ms <= 0)
        return;
    timespec wait{ ms / 1000, static_cast<long>(ms % 1000) * 1000000L };
    timespec rest{};
    // A signal cuts the sleep short; sleep what is left.
    while (nanosleep(&wait, &rest) != 0 && errno == EINTR)
        wait = rest;
}

void Updater::log(const std::string& line) const
{
    if (logHook)
        logHook(line);
}

} // namespace qen::updater
