#include "resources/kvml/kvmlparser.h"

#include "app/stdext/format.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/kvml/kvmlvariables.h"

namespace {

std::string trimmed(std::string_view text)
{
    std::string out(text);
    stdext::trim(out);
    return out;
}

// The white space of the POSIX locale.
bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos; }

struct SplitLine
{
    std::string_view tag;
    std::string_view value;
    bool colon{ false };
};

SplitLine splitPlain(std::string_view line)
{
    const size_t colon = line.find(':');
    if (line.front() == '-')
        return { {}, line.substr(1), colon != std::string_view::npos };
    if (colon == std::string_view::npos)
        return { line, {}, false };
    return { line.substr(0, colon), line.substr(colon + 1), true };
}

// A tag may be a URL with its own colons; the separator then needs a blank or a tab after it.
SplitLine splitUrl(std::string_view line)
{
    if (line.back() == ':')
        return { line.substr(0, line.size() - 1), {}, true };
    const size_t start = line.find("://") + 3;
    size_t separator = line.find(": ", start);
    if (separator == std::string_view::npos)
        separator = line.find(":\t", start);
    if (separator == std::string_view::npos)
        return { line, {}, false };
    return { line.substr(0, separator), line.substr(separator + 1), true };
}

}

KVMLParser::KVMLParser(const KVMLDocumentPtr& doc, std::istream& in, const KVMLVariableMap& globals)
    : m_doc(doc), m_currentParent(doc), m_in(in), m_globals(globals)
{
}

void KVMLParser::parse()
{
    if (!m_in.good())
        throw KVMLException(m_doc, "cannot read from input stream", -1);

    std::string line;
    while (readLine(line)) {
        ++m_currentLine;
        parseLine(line);
    }
    // Let go of the tree before the variables are expanded over it.
    m_parentStack.clear();
    m_previousNode.reset();
    m_currentParent.reset();
    KVMLVariables::process(m_doc, m_globals, m_doc);
}

std::string KVMLParser::unquoteValue(std::string_view text)
{
    std::string out(text);
    stdext::trim(out);
    if (out.size() >= 2 && out.front() == out.back() && (out.front() == '"' || out.front() == '\''))
        out = out.substr(1, out.size() - 2);
    return out;
}

bool KVMLParser::readLine(std::string& line)
{
    if (m_pendingLine) {
        line = std::move(*m_pendingLine);
        m_pendingLine.reset();
        return true;
    }
    if (m_in.eof())
        return false;
    std::getline(m_in, line);
    // A stream that breaks off mid-read (as opposed to reaching its end) must
    // not pass for a whole document.
    if (m_in.bad())
        throw KVMLException(m_doc, "cannot read from input stream", m_currentLine + 1);
    if (m_in.fail() && !m_in.eof())
        throw KVMLException(m_doc, "cannot read from input stream", m_currentLine + 1);
    return true;
}

void KVMLParser::unreadLine(std::string line) { m_pendingLine = std::move(line); }

bool KVMLParser::atEnd() const { return !m_pendingLine && m_in.eof(); }

int KVMLParser::getLineDepth(std::string_view line, bool inBlock)
{
    if (isBlank(line))
        return 0;
    const size_t spaces = line.find_first_not_of(' ');
    const int depth = static_cast<int>(spaces / 2);
    if (inBlock && depth > m_currentDepth)
        return depth;
    if (line[spaces] == '\t')
        throw KVMLException(m_doc, "indentation with tabs are not allowed", m_currentLine);
    if (spaces % 2 != 0)
        throw KVMLException(m_doc, "must indent every 2 spaces", m_currentLine);
    return depth;
}

void KVMLParser::parseLine(const std::string& rawLine)
{
    const int depth = getLineDepth(rawLine, false);

    const std::string line = trimmed(rawLine);
    if (line.empty())
        return;
    if (line.front() == '#' || (line.size() > 1 && line.starts_with("//")))
        return;

    if (depth == m_currentDepth + 1) {
        m_parentStack.push_back(m_currentParent);
        m_currentParent = m_previousNode;
    } else if (depth < m_currentDepth) {
        for (int i = depth; i < m_currentDepth; ++i) {
            m_currentParent = m_parentStack.back();
            m_parentStack.pop_back();
        }
    } else if (depth > m_currentDepth) {
        throw KVMLException(m_doc, "invalid indentation depth, are you indenting correctly?", m_currentLine);
    }

    m_currentDepth = depth;
    parseNode(line);
}

void KVMLParser::parseNode(std::string_view line)
{
    const int nodeLine = m_currentLine;

    const bool url = line.starts_with("http://") || line.starts_with("https://");
    const SplitLine split = url ? splitUrl(line) : splitPlain(line);
    std::string tag = trimmed(split.tag);
    std::string value = trimmed(split.value);

    if (value == "|" || value == "|-" || value == "|+")
        value = readBlock(value);

    auto node = KVMLNode::create(tag, split.colon);
    node->setSource(m_doc->source() + ":" + std::to_string(nodeLine));

    if (value == "~") {
        node->setNull(true);
    } else if (!value.empty() && value.front() == '[' && value.back() == ']') {
        for (auto& item : stdext::split(std::string_view(value).substr(1, value.size() - 2), ",")) {
            stdext::trim(item);
            node->writeIn(item);
        }
    } else {
        node->setValue(std::move(value));
    }

    if (!m_currentParent)
        throw KVMLException(m_doc, stdext::format("orphaned node detected (indentation error?): '{}'", tag), nodeLine);

    m_currentParent->addChild(node);
    m_previousNode = std::move(node);
}

std::string KVMLParser::readBlock(std::string_view marker)
{
    const size_t strip = 2 * static_cast<size_t>(m_currentDepth + 1);
    std::string text;
    std::string line;
    while (!atEnd()) {
        if (!readLine(line))
            break;
        ++m_currentLine;
        const int depth = getLineDepth(line, true);
        if (depth > m_currentDepth) {
            text.append(line, std::min(strip, line.size()));
        } else if (!isBlank(line)) {
            unreadLine(std::move(line));
            --m_currentLine;
            break;
        }
        text += '\n';
    }

    if (marker != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (marker == "|")
            text += '\n';
    }
    return text;
}
