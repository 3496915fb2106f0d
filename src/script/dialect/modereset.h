#pragma once

namespace dialect {

// Parse modes that parentheses, brackets, arguments and tables reset.
class ModeReset
{
public:
    explicit ModeReset(bool& flag, bool value = false) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~ModeReset() { m_flag = m_saved; }
    ModeReset(const ModeReset&) = delete;
    ModeReset& operator=(const ModeReset&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

}
