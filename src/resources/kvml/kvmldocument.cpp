#include "resources/kvml/kvmldocument.h"

#include "resources/kvml/kvmlemitter.h"
#include "resources/kvml/kvmlparser.h"

KVMLDocumentPtr KVMLDocument::create()
{
    auto doc = std::make_shared<KVMLDocument>();
    doc->setTag("doc");
    return doc;
}

KVMLDocumentPtr KVMLDocument::parse(std::istream& in, std::string_view source, const KVMLVariableMap& globals)
{
    auto doc = std::make_shared<KVMLDocument>();
    doc->setSource(std::string(source));
    KVMLParser parser(doc, in, globals);
    parser.parse();
    return doc;
}

std::string KVMLDocument::emit()
{
    std::string out;
    bool first = true;
    for (const auto& child : allChildren()) {
        if (!first)
            out += '\n';
        first = false;
        out += KVMLEmitter::emitNode(child, 0);
    }
    out += '\n';
    return out;
}
