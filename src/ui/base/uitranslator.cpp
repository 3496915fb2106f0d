#include "ui/base/uitranslator.h"

#include "app/stdext/string.h"

#include <array>
#include <string_view>
#include <utility>

namespace Fw {

namespace {

template<typename T, size_t N>
T lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word, T fallback)
{
    for (const auto& [name, value] : table) {
        if (name == word)
            return value;
    }
    return fallback;
}

constexpr std::array<std::pair<std::string_view, AlignmentFlag>, 9> Alignments{ {
    { "left", AlignLeftCenter },
    { "right", AlignRightCenter },
    { "top", AlignTopCenter },
    { "bottom", AlignBottomCenter },
    { "topleft", AlignTopLeft },
    { "topright", AlignTopRight },
    { "bottomleft", AlignBottomLeft },
    { "bottomright", AlignBottomRight },
    { "center", AlignCenter },
} };

constexpr std::array<std::pair<std::string_view, AlignmentFlag>, 16> Placements{ {
    { "", AlignNone },
    { "auto", AlignNone },
    { "top-left", AlignTopLeft },
    { "top-right", AlignTopRight },
    { "bottom-left", AlignBottomLeft },
    { "bottom-right", AlignBottomRight },
    { "left-center", AlignLeftCenter },
    { "center-left", AlignLeftCenter },
    { "right-center", AlignRightCenter },
    { "center-right", AlignRightCenter },
    { "top-center", AlignTopCenter },
    { "center-top", AlignTopCenter },
    { "bottom-center", AlignBottomCenter },
    { "center-bottom", AlignBottomCenter },
    { "center", AlignCenter },
    { "middle", AlignCenter },
} };

constexpr std::array<std::pair<std::string_view, AnchorEdge>, 6> AnchorEdges{ {
    { "top", AnchorTop },
    { "bottom", AnchorBottom },
    { "left", AnchorLeft },
    { "right", AnchorRight },
    { "verticalcenter", AnchorVerticalCenter },
    { "horizontalcenter", AnchorHorizontalCenter },
} };

constexpr std::array<std::pair<std::string_view, WidgetState>, 14> States{ {
    { "active", ActiveState },
    { "focus", FocusState },
    { "hover", HoverState },
    { "pressed", PressedState },
    { "disabled", DisabledState },
    { "checked", CheckedState },
    { "on", OnState },
    { "first", FirstState },
    { "middle", MiddleState },
    { "last", LastState },
    { "alternate", AlternateState },
    { "dragging", DraggingState },
    { "hidden", HiddenState },
    { "mobile", MobileState },
} };

constexpr std::array<std::pair<std::string_view, AutoFocusPolicy>, 2> AutoFocusPolicies{ {
    { "first", AutoFocusFirst },
    { "last", AutoFocusLast },
} };

}

AlignmentFlag translateAlignment(std::string alignment)
{
    stdext::tolower(alignment);
    stdext::erase_whitespace(alignment);
    return lookup(Alignments, alignment, AlignNone);
}

AlignmentFlag translatePlacement(std::string placement)
{
    stdext::tolower(placement);
    return lookup(Placements, placement, AlignTopLeft);
}

AnchorEdge translateAnchorEdge(std::string anchorEdge)
{
    stdext::tolower(anchorEdge);
    stdext::erase_whitespace(anchorEdge);
    return lookup(AnchorEdges, anchorEdge, AnchorNone);
}

WidgetState translateState(std::string state)
{
    stdext::tolower(state);
    stdext::trim(state);
    return lookup(States, state, InvalidState);
}

AutoFocusPolicy translateAutoFocusPolicy(std::string policy)
{
    stdext::tolower(policy);
    stdext::trim(policy);
    return lookup(AutoFocusPolicies, policy, AutoFocusNone);
}

}
