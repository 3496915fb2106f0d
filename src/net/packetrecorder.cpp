#include "net/packetrecorder.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetrecordfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Never through a link, readable by the user only.
std::FILE* createRecordFile(std::string_view name)
{
    const std::string folder(packetrecordfile::Folder);
    ::mkdir(folder.c_str(), 0700);
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return nullptr;
    const std::string file(name);
    const int fd = ::openat(directory, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    ::close(directory);
    if (fd < 0) {
        errno = openError;
        return nullptr;
    }
    struct stat status{};
    int statError = 0;
    if (::fstat(fd, &status) != 0)
        statError = errno;
    else if (!S_ISREG(status.st_mode))
        statError = EINVAL;
    else if (::fchmod(fd, 0600) != 0)
        statError = errno;
    if (statError != 0) {
        ::close(fd);
        errno = statError;
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "w");
    if (!stream)
        ::close(fd);
    return stream;
}

}

PacketRecorder::PacketRecorder(std::string_view name) : m_startTime(g_clock.millis())
{
    if (!packetrecordfile::checkName(name))
        return;
    m_file = createRecordFile(name);
    if (!m_file)
        g_logger.error("Unable to create packet record {}: {}", packetrecordfile::path(name), std::strerror(errno));
}

PacketRecorder::~PacketRecorder()
{
    if (m_file)
        std::fclose(m_file);
}

void PacketRecorder::recordSent(const OutputMessage& message, bool raw)
{
    if (m_skipSent) {
        if (!raw)
            m_skipSent = false;
        return;
    }
    if (message.getHeaderPos() >= OutputMessage::BufferSize)
        return;
    const uint32_t size = std::min<uint32_t>(message.getSize(), OutputMessage::BufferSize - message.getHeaderPos());
    writeLine('>', message.getHeaderBuffer(), size);
}

void PacketRecorder::recordReceived(const InputMessage& message)
{
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(message.getHeaderPos()) + message.getSize(), InputMessage::BufferSize);
    const uint32_t begin = message.getMaxHeaderSize();
    writeLine('<', message.data() + begin, end > begin ? static_cast<size_t>(end - begin) : 0);
}

void PacketRecorder::writeLine(char direction, const uint8_t* bytes, size_t size)
{
    if (!m_file)
        return;
    static constexpr char Digits[] = "0123456789abcdef";
    m_line.clear();
    m_line.push_back(direction);
    m_line.push_back(' ');
    m_line.append(std::to_string(g_clock.millis() - m_startTime));
    m_line.push_back(' ');
    for (size_t i = 0; i < size; ++i) {
        m_line.push_back(Digits[bytes[i] >> 4]);
        m_line.push_back(Digits[bytes[i] & 0x0F]);
    }
    m_line.push_back('\n');
    std::fwrite(m_line.data(), 1, m_line.size(), m_file);
}
