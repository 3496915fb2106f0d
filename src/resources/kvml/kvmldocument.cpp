#include "resources/kvml/kvmldocument.h"

#include "resources/kvml/kvmlemitter.h"
#include "resources/kvml/kvmlparser.h"
#include "resources/resourcemanager.h"

#include <sstream>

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

KVMLDocumentPtr KVMLDocument::parse(const std::string& fileName, const KVMLVariableMap& globals)
{
    const std::string path = g_resources.resolvePath(fileName);
    std::stringstream in;
    g_resources.readFileStream(path, in);
    return parse(in, path, globals);
}

bool KVMLDocument::save(const std::string& fileName)
{
    const std::string text = emit();
    setSource(fileName);
    return g_resources.writeFileContents(fileName, text);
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
