#include "app/stdext/exception.h"

#include "app/stdext/format.h"

namespace stdext {

exception::exception(std::string_view message) : m_message(message) {}

exception::exception(std::string_view format, std::string_view argument)
    : m_message(stdext::format(format, argument))
{
}

exception::exception(std::string_view format, uint8_t argument)
    : m_message(stdext::format(format, static_cast<unsigned>(argument)))
{
}

void throw_cast_exception() { throw cast_exception(); }

}
