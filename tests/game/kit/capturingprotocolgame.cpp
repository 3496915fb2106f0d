#include "game/kit/capturingprotocolgame.h"

#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "script/luainterface.h"

#include <stdexcept>

namespace qentest {

void CapturingProtocolGame::send(const OutputMessagePtr& message, bool raw)
{
    if (!message)
        return;
    if (m_sendFailure)
        throw std::runtime_error("send failed");
    m_sent.emplace_back(message->getBuffer());
    if (m_passThrough)
        ProtocolGame::send(message, raw);
    else
        message->reset();
}

InputMessagePtr serverMessage(std::string_view body)
{
    auto message = std::make_shared<InputMessage>();
    message->reset();
    message->reserveHeader(0);
    if (!body.empty())
        message->appendBytes(reinterpret_cast<const uint8_t*>(body.data()), static_cast<uint32_t>(body.size()));
    return message;
}

void CapturingProtocolGame::receive(std::string_view body) { onRecv(serverMessage(body)); }

void CapturingProtocolGame::registerScriptClass() { g_lua.registerClass("qentest::CapturingProtocolGame", "ProtocolGame"); }

void CapturingProtocolGame::installFactory(std::shared_ptr<CapturingProtocolGame>* made, bool passThrough)
{
    setGameProtocolFactory([made, passThrough]() -> GameProtocolPtr {
        auto protocol = std::make_shared<CapturingProtocolGame>();
        protocol->setPassThrough(passThrough);
        if (made)
            *made = protocol;
        return protocol;
    });
}

}
