#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "net/outputmessage.h"

namespace {

namespace clientop {
constexpr uint8_t EditText = 0x89;
constexpr uint8_t EditList = 0x8A;
constexpr uint8_t OpenRuleViolation = 0x9B;
constexpr uint8_t CloseRuleViolation = 0x9C;
constexpr uint8_t CancelRuleViolation = 0x9D;
constexpr uint8_t BugReport = 0xE6;
constexpr uint8_t RuleViolation = 0xE7;
constexpr uint8_t DebugReport = 0xE8;
constexpr uint8_t AnswerModalDialog = 0xF9;
}

constexpr uint8_t BugCategoryOther = 3;

}

void ProtocolGame::sendEditText(uint32_t windowId, const std::string& text)
{
    const auto message = requestOf(clientop::EditText);
    message->addU32(windowId);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendEditList(uint32_t windowId, uint8_t doorId, const std::string& text)
{
    const auto message = requestOf(clientop::EditList);
    message->addU8(doorId);
    message->addU32(windowId);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendOpenRuleViolation(const std::string& reporter) { sendStringRequest(clientop::OpenRuleViolation, reporter); }
void ProtocolGame::sendCloseRuleViolation(const std::string& reporter) { sendStringRequest(clientop::CloseRuleViolation, reporter); }
void ProtocolGame::sendCancelRuleViolation() { sendOpcode(clientop::CancelRuleViolation); }

void ProtocolGame::sendBugReport(const std::string& comment)
{
    const auto message = requestOf(clientop::BugReport);
    if (g_game.getProtocolVersion() > 1000)
        message->addU8(BugCategoryOther);
    message->addString(comment);
    send(message);
}

void ProtocolGame::sendRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                                     const std::string& statement, uint16_t statementId, bool ipBanishment)
{
    const auto message = requestOf(clientop::RuleViolation);
    message->addString(target);
    message->addU8(reason);
    message->addU8(action);
    message->addString(comment);
    message->addString(statement);
    message->addU16(statementId);
    message->addU8(ipBanishment ? 1 : 0);
    send(message);
}

void ProtocolGame::sendDebugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    const auto message = requestOf(clientop::DebugReport);
    message->addString(a);
    message->addString(b);
    message->addString(c);
    message->addString(d);
    send(message);
}

void ProtocolGame::sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice)
{
    const auto message = requestOf(clientop::AnswerModalDialog);
    message->addU32(dialogId);
    message->addU8(button);
    message->addU8(choice);
    send(message);
}
