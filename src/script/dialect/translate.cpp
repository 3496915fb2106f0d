#include "script/dialect/translate.h"

#include "script/dialect/parser.h"

namespace dialect {

Translation translate(std::string_view source, std::string_view chunkName)
{
    Translation result;
    Lexer lexer(source, chunkName);
    if (lexer.isBinary()) {
        result.status = Translation::Status::Binary;
        return result;
    }
    Edits edits;
    Parser parser(lexer, edits);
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
    if (result.helpers != 0) {
        // The functions arrive as the outer chunk's arguments and stay its
        // locals, so the real chunk reaches them as upvalues, under any environment.
        std::string names;
        for (int i = 0; i < HelperCount; ++i) {
            if (result.helpers & (1u << i)) {
                if (!names.empty())
                    names += ',';
                names += helperLocalName(i);
            }
        }
        edits.insertOpening(lexer.codeStart(), "local ", names, "=...;return function(...) ");
        edits.insertClosing(parser.lastTokenEnd(), " end");
    }
    result.code = edits.apply(source);
    result.status = Translation::Status::Translated;
    return result;
}

}
