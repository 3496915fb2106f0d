#pragma once

#include "ui/layout/uianchor.h"

#include <string_view>
#include <vector>

// The anchors of one child, at most one per anchored edge.
class UIAnchorGroup : public std::enable_shared_from_this<UIAnchorGroup>
{
public:
    // False when nothing changed; an anchor to "none" is never added.
    bool addAnchor(Fw::AnchorEdge anchoredEdge, std::string_view hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void addAnchor(const UIAnchorPtr& anchor);
    void clear() { m_anchors.clear(); }

    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }
    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }
    // Set while its child is being placed, to catch anchor cycles.
    bool isPlacing() const { return m_placing; }
    void setPlacing(bool placing) { m_placing = placing; }

private:
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated{ true };
    bool m_placing{ false };
};

using UIAnchorGroupPtr = std::shared_ptr<UIAnchorGroup>;
