#include "app/stdext/exception.h"

#include <gtest/gtest.h>

TEST(Exception, FormatsTextArgument)
{
    stdext::exception e("dependency '{}' was not found", std::string_view("corelib"));
    EXPECT_STREQ(e.what(), "dependency 'corelib' was not found");
}

TEST(Exception, FormatsByteAsNumber)
{
    stdext::exception e("ProtocolGame::parseTextMessage: unknown message mode {}", uint8_t{ 0x41 });
    EXPECT_STREQ(e.what(), "ProtocolGame::parseTextMessage: unknown message mode 65");
}

TEST(Exception, CastExceptionMessage)
{
    EXPECT_THROW(stdext::throw_cast_exception(), stdext::cast_exception);
    EXPECT_STREQ(stdext::cast_exception().what(), "failed to cast value");
}
