#pragma once

#include "widgettest.h"

#include "app/stdext/string.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"

#include <sstream>
#include <string>

// Page widgets made through the constructor seam and styled by their
// declarations ("width: 50px; flex-grow: 1"), as a page's CSS would.
class FlexTest : public HtmlWidgetTest
{
protected:
    UIWidgetPtr box(const UIWidgetPtr& parent, const std::string& id, const std::string& declarations,
                    const std::string& text = {})
    {
        auto widget = makeWidget(id);
        bindHtmlNode(widget, makeHtmlNode(id));
        widget->getHtmlNode()->text = text;
        if (parent)
            parent->addChild(widget);
        applyDeclarations(widget, declarations);
        return widget;
    }

    // "key: value; key: value" as the widget's style.
    static void applyDeclarations(const UIWidgetPtr& widget, const std::string& declarations)
    {
        std::string kvml = "Panel\n";
        for (auto declaration : stdext::split(declarations, ";")) {
            stdext::trim(declaration);
            if (!declaration.empty())
                kvml += "  " + declaration + "\n";
        }
        std::istringstream in(kvml);
        widget->applyStyle(KVMLDocument::parse(in, "flex.kvui")->children().front());
    }

    // "id x y width height" of each child, relative to the container.
    static std::string rects(const UIWidgetPtr& container)
    {
        std::string out;
        const Rect& origin = container->getRect();
        for (const auto& child : container->getChildren()) {
            const Rect& r = child->getRect();
            out += (out.empty() ? "" : ", ") + child->getId() + " " + std::to_string(r.x1 - origin.x1) + " " +
                   std::to_string(r.y1 - origin.y1) + " " + std::to_string(r.width()) + " " + std::to_string(r.height());
        }
        return out;
    }
};
