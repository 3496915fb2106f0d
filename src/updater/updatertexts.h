#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qen::updater {

// Column order of every row: pt-BR, en, es, pl.
enum TextColumn : int { ColumnPortuguese = 0, ColumnEnglish = 1, ColumnSpanish = 2, ColumnPolish = 3 };

struct UpdaterText
{
    const char* key;
    std::array<const char*, 4> texts;
};

extern const std::array<UpdaterText, 24> updaterTexts;

// The column a language code reads: its first two letters, in any case.
TextColumn textColumn(std::string_view language);

// The key's text in the language's column; empty when the table lacks the key.
std::string lookupText(std::string_view language, std::string_view key);

} // namespace qen::updater
