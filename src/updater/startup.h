#pragma once

#include "updater/updater.h"
#include "updater/updatersettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qen::updater {

struct StartupFlags
{
    bool noUpdate{ false };  // "--no-update": the updater does nothing
    bool updated{ false };   // "--updated": started by a relaunch after an update
    std::string lang;        // after "--lang=", the last one; empty without
};

// Takes the updater's own options out of the list; the program path and
// every other argument stay in their order.
StartupFlags parseStartupOptions(std::vector<std::string>& args);

enum UpdateError : int32_t
{
    ErrorNone = 0,
    ErrorReadOnly = 1,
    ErrorCorrupt = 2,
    ErrorDisk = 3,
    ErrorInstall = 4,
    ErrorHttp = 5,
};

const char* errorTextKey(int32_t error);

struct FlowOutcome
{
    enum Kind : int32_t
    {
        Continue = 0,    // start the engine
        Relaunched = 1,  // the new build was started
        Closed = 2,      // the user cancelled or closed the window
        Required = 3,    // this build may not run and nobody can answer
        Failed = 4,      // the update failed and nobody can answer
    };
    int32_t kind{ Continue };
    int32_t error{ ErrorNone };  // the error last shown
    int32_t verdict{ 0 };        // of the last check
};

// Checks, downloads, installs and relaunches, showing each state, and waits
// for the user's answer where one is needed.
FlowOutcome runUpdateFlow(Updater& updater);

// Waits for Retry (true) or Cancel (false); the site button opens the
// download page and the wait goes on.
bool waitForChoice(Updater& updater);

// The relaunch arguments without any "--updated", then one "--updated".
std::vector<std::string> relaunchArguments(const Updater& updater);

// What the run takes from its surroundings; tests stand in for parts of it.
struct StartupSeams
{
    Fs* fs{ nullptr };       // null: the standard file system
    Transport* transport{ nullptr };  // null: HTTPS trusting caPem and the system's store
    std::string caPem;       // certificates to trust instead of the system's
    std::string exePath;     // empty: the running executable
    std::string cachePath;   // empty: the user's cache folder
    int lockWaitMs{ -1 };    // -1: the run's own wait for the install's lock
    std::function<void(const std::string&)> log;  // empty: standard error
    // Empty: the progress window, or the stand-in when none shows.
    std::function<std::unique_ptr<IUpdaterUi>(bool& shown)> makeUi;
    // Empty: the box, and the text on standard error.
    std::function<void(const std::string& caption, const std::string& text)> warn;
};

// -1 to go on starting the program, else the exit code: 0 after a relaunch
// or when the user closed the window, 1 after a warning.
int runStartupUpdater(const std::vector<std::string>& args, const StartupFlags& flags, const char* buildId,
                      const UpdaterSettings& settings, const StartupSeams& seams = {});

} // namespace qen::updater
