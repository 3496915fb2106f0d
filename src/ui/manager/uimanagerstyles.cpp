#include "ui/manager/uimanager.h"

#include "app/core/logger.h"
#include "app/platform/platform.h"
#include "app/stdext/exception.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/kvml/kvmlvariables.h"
#include "resources/resourcemanager.h"

namespace {

bool isStyleDeclaration(const std::string& tag)
{
    return !tag.empty() && !tag.starts_with('&') && tag.find('<') != std::string::npos;
}

}

std::string variantStylePath(std::string_view file, std::string_view shortName)
{
    const size_t slash = file.rfind('/');
    const std::string_view dir = slash == std::string_view::npos ? std::string_view() : file.substr(0, slash + 1);
    std::string_view stem = slash == std::string_view::npos ? file : file.substr(slash + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string_view::npos)
        stem = stem.substr(0, dot);
    std::string path;
    path.append(dir).append(shortName).append(".").append(stem);
    return path;
}

KVMLNodePtr UIManager::getStyle(std::string_view name)
{
    if (const auto it = m_styles.find(name); it != m_styles.end())
        return it->second;
    if (name.size() <= 1 || !name.starts_with("UI"))
        return nullptr;

    // A class name is a style of its own.
    std::string className(name);
    auto style = KVMLNode::create(className);
    style->writeAt("__class", className);
    registerStyle(className, style);
    return style;
}

std::string UIManager::getStyleName(std::string_view name)
{
    const KVMLNodePtr style = getStyle(name);
    return style ? style->tag() : std::string();
}

std::string UIManager::getStyleClass(std::string_view name)
{
    const KVMLNodePtr style = getStyle(name);
    if (!style)
        return {};
    const KVMLNodePtr classNode = style->get("__class");
    return classNode ? classNode->value<std::string>() : std::string();
}

void UIManager::registerStyle(const std::string& name, const KVMLNodePtr& style)
{
    std::string lower = name;
    stdext::tolower(lower);
    m_styles.insert_or_assign(name, style);
    m_styles.insert_or_assign(std::move(lower), style);
}

void UIManager::importStyleNode(const KVMLNodePtr& declaration)
{
    const auto pieces = stdext::split(declaration->tag(), "<");
    if (pieces.size() != 2)
        throw KVMLException(declaration, "not a valid style declaration");
    std::string name = pieces[0];
    std::string base = pieces[1];
    stdext::trim(name);
    stdext::trim(base);

    bool unique = false;
    if (name.starts_with('#')) {
        name.erase(0, 1);
        declaration->setTag(name);
        declaration->writeAt("__unique", true);
        unique = true;
    }

    if (const auto it = m_styles.find(name); it != m_styles.end() && !unique) {
        const KVMLNodePtr uniqueNode = it->second->get("__unique");
        if (uniqueNode && !uniqueNode->isNull() && uniqueNode->value<bool>())
            return;
    }

    const KVMLNodePtr baseStyle = getStyle(base);
    if (!baseStyle)
        throw stdext::exception("base style '{}', is not defined", base);

    const KVMLNodePtr style = baseStyle->clone();
    style->merge(declaration);
    style->setTag(name);
    registerStyle(name, style);
}

bool UIManager::importStyle(const std::string& file, bool checkDeviceStyles)
{
    const std::string path = g_resources.guessFilePath(file, "kvui");
    try {
        const KVMLDocumentPtr doc = KVMLDocument::parse(path, m_globalVariables);
        for (const auto& node : doc->children()) {
            if (isStyleDeclaration(node->tag()))
                importStyleNode(node);
        }
        adoptDocumentVariables(doc);
    } catch (const std::exception& e) {
        g_logger.error("Failed to import UI styles from '{}': {}", path, e.what());
        return false;
    }

    if (checkDeviceStyles) {
        if (const std::string device = g_platform.getDeviceShortName(); !device.empty())
            importStyle(variantStylePath(path, device), false);
        if (const std::string os = g_platform.getOsShortName(); !os.empty())
            importStyle(variantStylePath(path, os), false);
    }
    return true;
}

void UIManager::clearStyles()
{
    m_styles.clear();
    m_globalVariables.clear();
}

void UIManager::adoptDocumentVariables(const KVMLDocumentPtr& doc)
{
    for (const auto& [name, value] : doc->globalVariables())
        m_globalVariables.insert_or_assign(name, value);
}

void UIManager::resolveStyleVariables(const KVMLNodePtr& node) const
{
    KVMLVariables::process(node, m_globalVariables);
}
