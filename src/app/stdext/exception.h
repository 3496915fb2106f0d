#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace stdext {

class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string_view message);
    exception(std::string_view format, std::string_view argument);
    // The byte is written as a number, never as a character.
    exception(std::string_view format, uint8_t argument);

    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    std::string m_message;
};

class string_error : public exception
{
public:
    using exception::exception;
};

class cast_exception : public exception
{
public:
    cast_exception() : exception("failed to cast value") {}
    using exception::exception;
};

[[noreturn]] void throw_cast_exception();

}
