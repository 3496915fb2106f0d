#include "../../scriptcompare.h"

#include "net/inputmessage.h"
#include "script/api/framework/networkapi.h"
#include "script/luaobjectuserdata.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

// msg:getU16() beside a hand-written lua_CFunction reading the same message.
// Both loops refill the message before every 30000 reads, through the same raw
// call.

namespace {

const std::string Bytes(60000, '\x01');

InputMessage* messageAt(lua_State* L)
{
    const auto* data = luaobject::userdataAt(L, 1);
    return data ? dynamic_cast<InputMessage*>(data->object.get()) : nullptr;
}

int rawGetU16(lua_State* L)
{
    InputMessage* message = messageAt(L);
    lua_pushinteger(L, message ? message->getU16() : 0);
    return 1;
}

int refill(lua_State* L)
{
    if (InputMessage* message = messageAt(L))
        message->setBuffer(Bytes);
    return 0;
}

struct MessageState : scriptcompare::ScriptState
{
    std::shared_ptr<InputMessage> message = std::make_shared<InputMessage>();

    MessageState()
    {
        script::registerMessageApi();
        message->setBuffer(Bytes);
        scriptcompare::setObject("msg", message);
        scriptcompare::setFunctions({ { "rawGetU16", &rawGetU16 }, { "refill", &refill } });
    }
};

} // namespace

static void BM_InputMessageGetU16(benchmark::State& state)
{
    MessageState lua;
    scriptcompare::comparePair(state, "local msg, rawGetU16, refill = msg, rawGetU16, refill",
                               "rawGetU16(msg) if i % 30000 == 1 then refill(msg) end",
                               "msg:getU16() if i % 30000 == 1 then refill(msg) end");
}
BENCHMARK(BM_InputMessageGetU16)->Unit(benchmark::kMillisecond);
