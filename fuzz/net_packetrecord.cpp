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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzing::Folder::get();
        g_lua.init();
        g_dispatcher.init();
        g_gameHook.setClientVersion(1098);
        return true;
    }();
    (void)ready;

    fuzzing::Folder::get().write(std::string(packetrecordfile::Folder) + "/fuzz.rec", data, size);
    int64_t now = 1'000'000;
    pin(now);
    {
        auto protocol = std::make_shared<CapturingProtocol>();
        protocol->playRecord(std::make_shared<PacketPlayer>("fuzz.rec"));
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
