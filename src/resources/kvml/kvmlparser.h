#pragma once

#include "resources/kvml/declarations.h"

#include <istream>
#include <optional>
#include <string>
#include <string_view>

// Reads one stream into a document; lives for one parse.
class KVMLParser
{
public:
    KVMLParser(const KVMLDocumentPtr& doc, std::istream& in, const KVMLVariableMap& globals);

    void parse();

    // Trims, then drops one pair of matching double or single quotes.
    static std::string unquoteValue(std::string_view text);

private:
    bool readLine(std::string& line);
    void unreadLine(std::string line);
    bool atEnd() const;

    void parseLine(const std::string& line);
    void parseNode(std::string_view line);
    int getLineDepth(std::string_view line, bool inBlock);
    std::string readBlock(std::string_view marker);

    int m_currentDepth{ 0 };
    int m_currentLine{ 0 };
    KVMLDocumentPtr m_doc;
    KVMLNodePtr m_currentParent;
    KVMLNodePtr m_previousNode;
    // The chain of parents above the current parent; a node's parent is the
    // entry below it.
    KVMLNodeList m_parentStack;
    std::istream& m_in;
    const KVMLVariableMap& m_globals;
    std::optional<std::string> m_pendingLine;
};
