#pragma once

#include "resources/kvml/kvmlnode.h"

#include <istream>

class KVMLDocument : public KVMLNode
{
public:
    static KVMLDocumentPtr create();
    // The source name becomes the document's source; globals are variables
    // defined elsewhere. Throws KVMLException; never returns a partial document.
    static KVMLDocumentPtr parse(std::istream& in, std::string_view source, const KVMLVariableMap& globals = {});
    // Through the virtual file system; the resolved path becomes the source.
    static KVMLDocumentPtr parse(const std::string& fileName, const KVMLVariableMap& globals = {});

    std::string emit() override;
    // The file name becomes the source even when the write fails.
    bool save(const std::string& fileName);

    KVMLVariableMap& globalVariables() { return m_globalVariables; }
    const KVMLVariableMap& globalVariables() const { return m_globalVariables; }

private:
    KVMLVariableMap m_globalVariables;
};
