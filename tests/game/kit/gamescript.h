#pragma once

#include <string>

namespace qentest {

// A real LuaJIT state for the test's lifetime with the framework and game
// script API registered, run as the script thread.
class GameScript
{
public:
    GameScript();
    ~GameScript();
    GameScript(const GameScript&) = delete;
    GameScript& operator=(const GameScript&) = delete;

    // Runs a chunk; a script error comes back as its text, success as "".
    std::string run(const std::string& code);
    // The chunk's single result as text ("nil" for nil).
    std::string eval(const std::string& expression);
};

} // namespace qentest
