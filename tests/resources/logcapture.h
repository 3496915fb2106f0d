#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qentest {

// Collects what the logger prints while it lives.
class LogCapture
{
public:
    LogCapture() { ::testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_taken)
            ::testing::internal::GetCapturedStdout();
    }
    std::string text()
    {
        m_taken = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool m_taken{ false };
};

}
