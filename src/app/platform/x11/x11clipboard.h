#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;
union _XEvent;

// The CLIPBOARD selection on connections of its own: a thread answers other
// programs' requests for the text we put there, and reads wait a bounded time
// for the owner's answer, so neither depends on the window's event loop.
// The text is held as UTF-8; the plain pair speaks Latin-1 for the scripts.
// Texts too large for one request go in parts (the INCR protocol) both ways.
class X11Clipboard
{
public:
    static constexpr std::chrono::milliseconds ReadTimeout{ 300 };
    // The longest wait for the next part of a text that comes in parts.
    static constexpr std::chrono::milliseconds PartTimeout{ 2000 };
    // Larger texts offered by other programs are refused.
    static constexpr size_t MaxTextBytes = 16u << 20;

    X11Clipboard();
    ~X11Clipboard();

    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void setText(const std::string& latin1Text);
    void setUtf8Text(const std::string& text);
    // Empty when nothing is there, the content is no text or the owner does
    // not answer in time.
    std::string text();
    std::string utf8Text();

private:
    // A text going to another program in parts.
    struct Transfer
    {
        unsigned long requestor{ 0 };
        unsigned long property{ 0 };
        unsigned long type{ 0 };
        std::string data;
        size_t sent{ 0 };
        std::chrono::steady_clock::time_point lastActivity;
    };

    void serve();
    void answer(void* request);
    void startTransfer(void* request, unsigned long property, unsigned long type, std::string data);
    void continueTransfer(void* propertyEvent);
    void dropStaleTransfers();
    // Waits for an event of the type on the reading window that matches.
    bool waitForEvent(int type, const std::function<bool(const _XEvent&)>& matches, std::chrono::milliseconds limit,
                      _XEvent& event);
    void dropPropertyEvents();
    std::string readProperty(unsigned long property, unsigned long& type, bool& refused);
    std::string readInParts(unsigned long property, size_t announced);
    size_t partSize() const;

    _XDisplay* m_display{ nullptr };
    unsigned long m_window{ 0 };
    std::thread m_thread;
    std::atomic<bool> m_stopping{ false };
    std::mutex m_textMutex;
    std::string m_text;
    // Serving thread only.
    std::vector<Transfer> m_transfers;

    std::mutex m_readMutex;
    _XDisplay* m_readDisplay{ nullptr };
    unsigned long m_readWindow{ 0 };
};
