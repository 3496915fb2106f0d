#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "ui/base/declarations.h"
#include "ui/base/edgesizes.h"
#include "ui/base/sizelength.h"

#include <cstdint>
#include <vector>

class UIWidget;

// Remembers one state of a flex container whose children are plain boxes
// (no children, no text, in flow) in which a layout run changed nothing.
// A run is a function of the values kept here, so a later run that starts
// from the same values would change nothing either and can be left out.
// Nested measuring lays such a container out several times in a row.
class FlexRunMemo
{
public:
    // Whether a run of the container is known to change nothing. Takes the
    // container's state for record().
    bool skips(const UIWidget& container);
    // After a run that completed: keeps the state when the run left it as
    // it was.
    void record(const UIWidget& container);

private:
    // Compared byte for byte: filled from zeroed memory, so equal bytes mean
    // equal values and any difference only costs a run.
    struct Box
    {
        const UIWidget* widget{ nullptr };
        Rect rect;
        SizeLength width;
        SizeLength height;
        EdgeSizes margin;
        EdgeSizes padding;
        EdgeSizes border;
        EdgeFlags marginAuto;
        Size minSize;
        Size maxSize;
        uint64_t flags{ 0 };
        Size textSize;
        Point textOffset;
        const void* font{ nullptr };
        float fontScale{ 0.0f };
        uint32_t textAlign{ 0 };
        int32_t order{ 0 };
        float grow{ 0.0f };
        float shrink{ 0.0f };
        uint8_t basisUnit{ 0 };
        float basisValue{ 0.0f };
        uint8_t alignSelf{ 0 };
        uint8_t display{ 0 };
        uint8_t positionType{ 0 };
        uint8_t floatType{ 0 };
        uint8_t eventListeners{ 0 };
        bool inHtmlFlow{ false };
    };
    struct Container
    {
        Rect rect;
        EdgeSizes margin;
        EdgeSizes padding;
        Size minSize;
        Size maxSize;
        uint8_t display{ 0 };
        uint8_t positionType{ 0 };
        uint8_t flexDirection{ 0 };
        uint8_t flexWrap{ 0 };
        uint8_t justifyContent{ 0 };
        uint8_t alignItems{ 0 };
        uint8_t alignContent{ 0 };
        int32_t rowGap{ 0 };
        int32_t columnGap{ 0 };
        uint8_t widthUnit{ 0 };
        uint8_t heightUnit{ 0 };
        int32_t widthValue{ 0 };
        int32_t heightValue{ 0 };
        const UIWidget* parent{ nullptr };
        uint8_t parentDisplay{ 0 };
        uint8_t parentDirection{ 0 };
        int32_t availableWidth{ 0 };
        int32_t generation{ 0 };
        int32_t depth{ 0 };
        bool destroyed{ false };
    };
    struct State
    {
        Container container;
        std::vector<Box> boxes;
    };
    // What the nodes' CSS says: per child whether its cross size is content
    // sized (0), auto by CSS (1) or not (2), and whether the container's
    // width is auto by CSS.
    struct Css
    {
        bool operator==(const Css&) const = default;

        std::vector<uint8_t> cross;
        bool widthAuto{ false };
    };

    static void fillBox(const UIWidget& child, Box& box);
    static void fillContainer(const UIWidget& container, Container& values);
    static bool isPlainBox(const UIWidgetPtr& child);
    static bool sameState(const State& a, const State& b);
    // False when the container or a child is not one whose run depends on
    // the kept values alone.
    static bool capture(const UIWidget& container, State& state);
    // Reads the nodes' CSS; false when a child takes the text's pass.
    static bool readCss(const UIWidget& container, Css& css);
    // Whether the container still holds the state captured before.
    static bool matches(const UIWidget& container, const State& state);

    // Two states: measuring lays a container out under two sizes of its
    // own in turn (at its content and at the size it is given).
    static constexpr size_t Kept = 2;
    State m_before;
    State m_unchanged[Kept];
    Css m_css;
    Css m_unchangedCss[Kept];
    bool m_beforeValid{ false };
    bool m_unchangedValid[Kept]{};
    size_t m_next{ 0 };
};
