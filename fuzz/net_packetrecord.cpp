// Outside bytes as a packet record file, replayed into a protocol that
// captures what it receives, under a clock moved in long strides until the
// record ends or the strides run out.
#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "fuzzfolder.h"
#include "net/connection.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecordfile.h"
#include "net/protocol.h"
#include "script/luainterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CapturingProtocol : public Protocol
{
public:
    size_t received{ 0 };
    int errors{ 0 };

protected:
    void onConnect() override
    {
        Protocol::onConnect();
        recv();
    }
    void onRecv(const InputMessagePtr& message) override
    {
        Protocol::onRecv(message);
        while (message->hasBytes(1)) {
            message->getU8();
            ++received;
        }
        recv();
    }
    void onError(const boost::system::error_code& error) override
    {
        ++errors;
        Protocol::onError(error);
    }
};

void pin(int64_t millis)
{
    g_clock.pinForTesting(millis * 1000);
    g_clock.update();
}

}

// Set up before the first input: the leak check of an input cannot see
// into script memory, so what the state holds must exist before it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::Folder::get();
    g_lua.init();
    std::atexit([] { g_lua.terminate(); });
    g_dispatcher.init();
    g_gameHook.setClientVersion(1098);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::Folder::get().write(std::string(packetrecordfile::Folder) + "/fuzz.rec", data, size);
    int64_t now = 1'000'000;
    pin(now);
    {
        auto protocol = std::make_shared<CapturingProtocol>();
        // Records are read below the current directory.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(fuzzing::Folder::get().workDir());
        auto player = std::make_shared<PacketPlayer>("fuzz.rec");
        std::filesystem::current_path(previous);
        protocol->playRecord(player);
        for (int stride = 0; stride < 32 && protocol->errors == 0; ++stride) {
            now += 10'000;
            pin(now);
            g_dispatcher.poll();
            Connection::poll();
        }
        protocol->disconnect();
    }
    g_dispatcher.poll();
    Connection::poll();
    return 0;
}
