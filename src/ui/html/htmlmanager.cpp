#include "ui/html/htmlmanager.h"

#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "resources/resourcemanager.h"
#include "script/luaobjectfield.h"
#include "ui/html/csscascade.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlhooks.h"
#include "ui/html/htmlparser.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <map>

HtmlManager g_html;

namespace {

std::string modulePathOf(const std::string& moduleName)
{
    return "/modules/" + moduleName + "/";
}

// A link may only name files inside its module's folder.
bool staysInModule(std::string_view href)
{
    for (const auto& piece : stdext::split(href, "/\\"))
        if (piece == "..")
            return false;
    return true;
}

}

uint32_t HtmlManager::load(const std::string& moduleName, const std::string& path, const UIWidgetPtr& parent)
{
    const std::string text = g_resources.readFileContents(modulePathOf(moduleName) + path);
    HtmlNodePtr root = parseHtml(text);
    if (root->children.empty())
        return 0;

    const UIWidgetPtr host = parent ? parent : g_ui.getRootWidget();
    const uint32_t id = ++m_nextDocumentId;
    auto document = std::make_shared<HtmlDocument>();
    document->root = std::move(root);
    document->moduleName = moduleName;
    m_documents.insert_or_assign(id, document);
    // The build holds the document itself: hooks may load or destroy pages.
    buildDocument(*document, host, moduleName, id);
    return id;
}

UIWidgetPtr HtmlManager::createWidgetFromHTML(const std::string& html, const UIWidgetPtr& parent, uint32_t documentId)
{
    const auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return nullptr;
    if (!parent || !parent->getHtmlNode()) {
        g_logger.error("createWidgetFromHTML: the parent of a fragment of document {} must be a widget built from HTML",
                       documentId);
        return nullptr;
    }

    std::string text = html;
    stdext::trim(text);
    if (!text.starts_with("<html>"))
        text = "<html>" + text + "</html>";

    HtmlDocument copy = *it->second;
    copy.fragmentRoot = parseHtml(text);
    return buildDocument(copy, parent, copy.moduleName, documentId);
}

UIWidgetPtr HtmlManager::getRootWidget(uint32_t documentId)
{
    const auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return nullptr;
    const HtmlNodePtr node = it->second->root->querySelector("html > :first");
    return node ? std::static_pointer_cast<UIWidget>(node->widget) : nullptr;
}

void HtmlManager::destroy(uint32_t documentId)
{
    const auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return;
    const std::shared_ptr<HtmlDocument> document = it->second;

    // Complete before the first destruction, which takes nodes out of the tree.
    UIWidgetList widgets;
    if (const HtmlNodePtr html = document->root->querySelector("html")) {
        for (const auto& child : html->children)
            if (child->widget)
                widgets.push_back(std::static_pointer_cast<UIWidget>(child->widget));
    }
    for (const auto& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    for (const auto& [name, group] : document->radioGroups)
        if (const auto widget = std::dynamic_pointer_cast<UIWidget>(group); widget && !widget->isDestroyed())
            widget->destroy();
    // Hooks run by the destruction may have changed the table.
    m_documents.erase(documentId);
}

void HtmlManager::addGlobalStyle(const std::string& path)
{
    css::addGlobalStyle(path);
}

std::shared_ptr<const HtmlDocument> HtmlManager::findDocument(uint32_t documentId) const
{
    const auto it = m_documents.find(documentId);
    return it == m_documents.end() ? nullptr : it->second;
}

void HtmlManager::readLinkedSheet(HtmlDocument& document, const std::string& modulePath, const std::string& href)
{
    if (!staysInModule(href)) {
        g_logger.error("[{}] style sheet link '{}' refused: it leaves the module folder", document.moduleName, href);
        return;
    }
    document.styleSheets.push_back(css::parse(g_resources.readFileContents(modulePath + href)));
}

UIWidgetPtr HtmlManager::buildDocument(HtmlDocument& document, const UIWidgetPtr& parent, const std::string& moduleName,
                                       uint32_t documentId)
{
    const std::string modulePath = modulePathOf(moduleName);
    const bool fragment = document.fragmentRoot != nullptr;
    const HtmlNodePtr top = fragment ? document.fragmentRoot : document.root;
    const int insertIndex = fragment ? parent->getHtmlInsertIndex() : -1;
    std::vector<UIWidgetPtr> created;
    created.reserve(32);
    size_t depth = 0;
    for (UIWidgetPtr above = parent; above; above = above->getParent())
        ++depth;
    m_cutReported = false;

    HtmlNodePtr scriptNode;
    UIWidgetPtr result;
    // Hooks may edit the tree: walk a copy of the top-level list.
    const std::vector<HtmlNodePtr> topLevel = top->children;
    for (const auto& node : topLevel) {
        if (!node->isElement())
            continue;
        if (node->tag == "style") {
            document.styleSheets.push_back(css::parse(node->textContent()));
        } else if (node->tag == "link") {
            if (!node->hasAttr("href"))
                continue;
            readLinkedSheet(document, modulePath, node->getAttr("href"));
        } else if (node->tag == "script") {
            scriptNode = node;
        } else if (node->tag == "html") {
            // Values the host passes down sit below every rule of the fragment.
            if (fragment)
                css::inheritFromHost(*parent->getHtmlNode(), *node);
            const std::vector<HtmlNodePtr> children = node->children;
            for (const auto& child : children)
                result = createWidgetTree(child, parent, documentId, moduleName, created, depth);
        }
    }
    if (!result)
        return nullptr;

    // Only pages read by load run their script; a fragment's is markup text.
    if (scriptNode && !fragment && !scriptNode->text.empty())
        result->callLuaField("__scriptHtml", moduleName, scriptNode->text, scriptNode->outerHTML());

    if (fragment) {
        if (const HtmlNodePtr& host = parent->getHtmlNode(); host && result->getHtmlNode()) {
            if (insertIndex < 0)
                host->appendChild(result->getHtmlNode());
            else
                host->insertChild(result->getHtmlNode(), static_cast<size_t>(std::max(insertIndex - 1, 0)));
        }
    }

    css::applyStyleSheets(document.root, document.styleSheets);

    for (const auto& widget : created) {
        const HtmlNodePtr node = widget->getHtmlNode();
        if (widget->isDestroyed() || !node)
            continue;
        applyNodeToWidget(widget, node, document.radioGroups, moduleName);
        if (widget->isDestroyed())
            continue;
        widget->scheduleHtmlTask(FlagHtmlRelayoutPending);
        if (htmlhooks::hasHook(*widget, "onCreateByHTML")) {
            std::map<std::string, std::string> attributes(node->attributes.begin(), node->attributes.end());
            widget->callLuaField("onCreateByHTML", node->tag, attributes, moduleName, node->outerHTML());
        }
    }

    if (fragment && !result->isDestroyed())
        result->refreshHtmlSize(insertIndex >= 0);
    return result;
}

std::string toCssLength(std::string_view text)
{
    std::string length(text);
    stdext::trim(length);
    if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos)
        length += "px";
    return length;
}
