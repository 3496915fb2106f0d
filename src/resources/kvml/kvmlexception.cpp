#include "resources/kvml/kvmlexception.h"

#include "resources/kvml/kvmldocument.h"

namespace {

std::string compose(const std::string* source, std::string_view error, int line)
{
    std::string message = "KVML error";
    if (source && !source->empty()) {
        message += " in '";
        message += *source;
        message += '\'';
        if (line >= 0) {
            message += " at line ";
            message += std::to_string(line);
        }
    }
    message += ": ";
    message += error;
    return message;
}

}

KVMLException::KVMLException(const KVMLNodeConstPtr& node, std::string_view error)
{
    m_message = compose(node ? &node->source() : nullptr, error, -1);
}

KVMLException::KVMLException(const KVMLDocumentConstPtr& doc, std::string_view error, int line)
{
    m_message = compose(doc ? &doc->source() : nullptr, error, line);
}
