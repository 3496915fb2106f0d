#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qen::updater {

struct JsonMember;

// A parsed JSON value that keeps the byte range of its raw text, so a
// signature can be checked over the exact bytes of a member.
struct JsonValue
{
    enum class Type : int32_t
    {
        Null = 0,
        Bool = 1,
        Number = 2,
        String = 3,
        Array = 4,
        Object = 5,
    };

    Type type{ Type::Null };
    bool boolValue{ false };
    std::string text;  // a string's decoded bytes, a number's token as written
    std::vector<JsonValue> items;
    // A pair would need the value complete here, which clang's library checks.
    std::vector<JsonMember> members;
    uint64_t rawStart{ 0 };
    uint64_t rawEnd{ 0 };

    // The first member of that key; null on anything but an object.
    const JsonValue* find(const std::string& key) const;
    // A token of 1 to 19 plain digits; out is left alone otherwise.
    bool toUnsigned(uint64_t& out) const;
};

struct JsonMember
{
    std::string first;
    JsonValue second;
};

// Nesting is limited to 32 levels below the root and duplicate keys are
// refused; the first error reads "<message> at byte <offset>".
bool parseJson(const char* data, size_t length, JsonValue& out, std::string& error);

std::string jsonQuote(const std::string& bytes);

} // namespace qen::updater
