#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

struct _XDisplay;

// The CLIPBOARD selection on connections of its own: a thread answers other
// programs' requests for the text we put there, and reads wait a bounded time
// for the owner's answer, so neither depends on the window's event loop.
// The text is held as UTF-8; the plain pair speaks Latin-1 for the scripts.
class X11Clipboard
{
public:
    static constexpr std::chrono::milliseconds ReadTimeout{ 300 };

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
    void serve();
    void answer(void* request);

    _XDisplay* m_display{ nullptr };
    unsigned long m_window{ 0 };
    std::thread m_thread;
    std::atomic<bool> m_stopping{ false };
    std::mutex m_textMutex;
    std::string m_text;

    std::mutex m_readMutex;
    _XDisplay* m_readDisplay{ nullptr };
    unsigned long m_readWindow{ 0 };
};
