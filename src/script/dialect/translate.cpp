#include "script/dialect/translate.h"

#include "script/dialect/parser.h"

#include <optional>

namespace dialect {

Translation translate(std::string_view source, std::string_view chunkName, Checks checks)
{
    Translation result;
    Lexer lexer(source, chunkName);
    if (lexer.isBinary()) {
        result.status = Translation::Status::Binary;
        return result;
    }
    Edits edits(source.size());
    std::optional<Survey> survey;
    if (checks == Checks::DialectOnly) {
        survey.emplace(source);
        if (survey->plain())
            return result;
    }
    Parser parser(lexer, edits, survey ? &*survey : nullptr);
    try {
        parser.parseChunk();
    } catch (SyntaxError& e) {
        result.status = Translation::Status::Failed;
        result.error = std::move(e.message);
        return result;
    }
    if (edits.empty())
        return result;
    result.helpers = parser.helpers();
    // One local on the chunk's first line, before its first token: the chunk
    // stays the main function with its own varargs and lines.
    if (result.helpers != 0)
        edits.insertOpening(lexer.codeStart(), "local __qen=(\"\").__qen_dialect;");
    result.code = edits.apply(source);
    result.status = Translation::Status::Translated;
    return result;
}

void recycle(Translation&& translation)
{
    Edits::recycle(std::move(translation.code));
}

}
