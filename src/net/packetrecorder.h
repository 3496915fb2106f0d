#pragma once

#include "script/luaobject.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class InputMessage;
class OutputMessage;

// Writes every message a protocol sends or receives as one text line:
// direction, milliseconds since the recorder was made, the body in hex.
class PacketRecorder : public LuaObject
{
public:
    explicit PacketRecorder(std::string_view name);
    ~PacketRecorder() override;
    PacketRecorder(const PacketRecorder&) = delete;
    PacketRecorder& operator=(const PacketRecorder&) = delete;

    // False when the file could not be created; the failure was logged.
    bool isOpen() const { return m_file != nullptr; }

    // Sent messages before framing. Everything up to and including the
    // first framed message is left out: it carries the login block.
    void recordSent(const OutputMessage& message, bool raw);
    void recordReceived(const InputMessage& message);

private:
    void writeLine(char direction, const uint8_t* bytes, size_t size);

    int64_t m_startTime;
    std::FILE* m_file{ nullptr };
    bool m_skipSent{ true };
    std::string m_line;
};

using PacketRecorderPtr = std::shared_ptr<PacketRecorder>;
