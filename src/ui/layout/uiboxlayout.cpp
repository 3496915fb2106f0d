#include "ui/layout/uiboxlayout.h"

#include "resources/kvml/kvmlnode.h"

void UIBoxLayout::applyStyle(const KVMLNodePtr& styleNode)
{
    UILayout::applyStyle(styleNode);
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "spacing") {
            m_spacing = static_cast<int8_t>(node->value<int>());
            update();
        } else if (node->tag() == "fit-children") {
            m_fitChildren = node->value<bool>();
            update();
        }
    }
}

void UIBoxLayout::setSpacing(int8_t spacing)
{
    m_spacing = spacing;
    update();
}

void UIBoxLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}
