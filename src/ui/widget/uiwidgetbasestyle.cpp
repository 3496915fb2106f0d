#include "app/stdext/format.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luainterface.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uigridlayout.h"
#include "ui/layout/uihorizontallayout.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/base/uilengths.h"
#include "ui/base/uitranslator.h"
#include "ui/layout/uiverticallayout.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace {

enum Side
{
    SideTop,
    SideRight,
    SideBottom,
    SideLeft
};

int roundedInt(const KVMLNodePtr& node)
{
    return static_cast<int>(stdext::to_rounded_int(node->rawValue()));
}

std::string loweredText(const KVMLNodePtr& node)
{
    std::string text = node->value<std::string>();
    stdext::tolower(text);
    return text;
}

std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    for (auto word : stdext::split(text, " \t")) {
        stdext::trim(word);
        if (!word.empty())
            out.push_back(std::move(word));
    }
    return out;
}

uint8_t drawOrder(const KVMLNodePtr& node)
{
    return std::min<uint8_t>(static_cast<uint8_t>(node->value<int>() & 0xFF), 4);
}

uint8_t displayType(const KVMLNodePtr& node)
{
    static constexpr std::array<std::string_view, 22> Names = {
        "none", "block", "inline", "inline-block", "flex", "inline-flex", "grid", "inline-grid",
        "table", "table-row-group", "table-header-group", "table-footer-group", "table-row", "table-cell",
        "table-column-group", "table-column", "table-caption", "list-item", "run-in", "contents", "initial", "inherit",
    };
    const std::string text = loweredText(node);
    for (size_t i = 0; i < Names.size(); ++i) {
        if (Names[i] == text)
            return static_cast<uint8_t>(i);
    }
    throw KVMLException(node, stdext::format("Invalid display value '{}'", text));
}

std::string chunkName(const KVMLNodePtr& node)
{
    return "@" + node->source() + ": [" + node->tag() + "]";
}

}

void UIWidget::setColor(const Color& color)
{
    if (color.rgba() == m_color.rgba())
        return;
    recolorText(color);
    m_color = color;
    repaint();
}

void UIWidget::setBorderColor(const Color& color)
{
    m_borderColorTop = m_borderColorRight = m_borderColorBottom = m_borderColorLeft = color;
    updateLayout();
}

void UIWidget::setBorderWidth(int width)
{
    m_borderWidth = { width, width, width, width };
    updateLayout();
}

void UIWidget::parseScriptFields(const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag.starts_with('@')) {
            if (!hasProperty(FlagFirstOnStyle))
                continue;
            g_lua.loadFunction(node->rawValue(), chunkName(node));
            luaSetField(*this, tag.substr(1));
        } else if (tag.starts_with('&')) {
            std::string value = node->rawValue();
            stdext::trim(value);
            if (value.starts_with('#'))
                g_lua.pushString(value);
            else
                g_lua.evaluateExpression(value, chunkName(node));
            luaSetField(*this, tag.substr(1));
        }
    }
}

void UIWidget::parseBaseStyle(const KVMLNodePtr& styleNode)
{
    // The keys may restyle the widget: work on a copy of the list.
    const KVMLNodeList children = styleNode->children();
    parseScriptFields(styleNode);
    for (const auto& node : children)
        parseBaseKey(node);
}

bool UIWidget::parseBaseKey(const KVMLNodePtr& node)
{
    // A view: each of the many comparisons below fails on the length alone.
    const std::string_view tag = node->tag();
    if (tag.empty() || tag.starts_with('@') || tag.starts_with('&') || tag.starts_with('$'))
        return false;

    if (tag == "inherit-text") {
        // The HTML text binding comes with the HTML document layer.
        node->value<bool>();
    } else if (tag == "background-draw-order") {
        m_backgroundDrawOrder = drawOrder(node);
    } else if (tag == "border-draw-order") {
        m_borderDrawOrder = drawOrder(node);
    } else if (tag == "icon-draw-order") {
        m_iconDrawOrder = drawOrder(node);
    } else if (tag == "image-draw-order") {
        m_imageDrawOrder = drawOrder(node);
    } else if (tag == "text-draw-order") {
        m_textDrawOrder = drawOrder(node);
    } else if (tag == "color") {
        setColor(node->value<Color>());
    } else if (tag == "shader") {
        setShader(node->value<std::string>());
    } else if (tag == "x") {
        move(node->value<int>(), m_rect.y1);
    } else if (tag == "y") {
        move(m_rect.x1, node->value<int>());
    } else if (tag == "pos") {
        const Point pos = node->value<Point>();
        move(pos.x, pos.y);
    } else if (tag == "width" || tag == "height") {
        setSizeFromText(tag == "width", node->value<std::string>());
    } else if (tag == "min-width") {
        setMinWidth(roundedInt(node));
    } else if (tag == "max-width") {
        setMaxWidth(roundedInt(node));
    } else if (tag == "min-height") {
        setMinHeight(roundedInt(node));
    } else if (tag == "max-height") {
        setMaxHeight(roundedInt(node));
    } else if (tag == "rect") {
        setRect(node->value<Rect>());
    } else if (tag == "background" || tag == "background-color") {
        m_backgroundColor = node->value<Color>();
        repaint();
    } else if (tag == "background-offset-x") {
        m_backgroundRect.x1 = node->value<int>();
        repaint();
    } else if (tag == "background-offset-y") {
        m_backgroundRect.y1 = node->value<int>();
        repaint();
    } else if (tag == "background-offset") {
        const Point offset = node->value<Point>();
        m_backgroundRect = Rect(offset, m_backgroundRect.size());
        repaint();
    } else if (tag == "background-width") {
        m_backgroundRect.x2 = m_backgroundRect.x1 + node->value<int>() - 1;
        repaint();
    } else if (tag == "background-height") {
        m_backgroundRect.y2 = m_backgroundRect.y1 + node->value<int>() - 1;
        repaint();
    } else if (tag == "background-size") {
        m_backgroundRect = Rect(Point(m_backgroundRect.x1, m_backgroundRect.y1), node->value<Size>());
        repaint();
    } else if (tag == "background-rect") {
        m_backgroundRect = node->value<Rect>();
        repaint();
    } else if (tag == "icon" || tag == "icon-source") {
        setIcon(stdext::resolve_path(node->value<std::string>(), node->source()));
    } else if (tag == "icon-color") {
        m_iconColor = node->value<Color>();
        repaint();
    } else if (tag == "icon-offset-x") {
        m_iconOffset.x = node->value<int>();
        repaint();
    } else if (tag == "icon-offset-y") {
        m_iconOffset.y = node->value<int>();
        repaint();
    } else if (tag == "icon-offset") {
        m_iconOffset = node->value<Point>();
        repaint();
    } else if (tag == "icon-width") {
        m_iconRect.x2 = m_iconRect.x1 + node->value<int>() - 1;
        repaint();
    } else if (tag == "icon-height") {
        m_iconRect.y2 = m_iconRect.y1 + node->value<int>() - 1;
        repaint();
    } else if (tag == "icon-size") {
        m_iconRect = Rect(Point(m_iconRect.x1, m_iconRect.y1), node->value<Size>());
        repaint();
    } else if (tag == "icon-rect") {
        m_iconRect = node->value<Rect>();
        repaint();
    } else if (tag == "icon-clip") {
        m_iconClipRect = node->value<Rect>();
        repaint();
    } else if (tag == "icon-align") {
        m_iconAlign = Fw::translateAlignment(node->value<std::string>());
        repaint();
    } else if (tag == "opacity") {
        m_opacity = std::clamp(node->value<float>(), 0.0f, 1.0f);
        repaint();
    } else if (tag == "rotation") {
        m_rotation = node->value<float>();
        repaint();
    } else if (tag == "enabled") {
        setEnabled(node->value<bool>());
    } else if (tag == "visible") {
        setVisible(node->value<bool>());
    } else if (tag == "click-sound") {
        addSound(SoundTypeClick, node->value<int>());
    } else if (tag == "display-sound") {
        addSound(SoundTypeShow, node->value<int>());
    } else if (tag == "visibility") {
        setVisible(node->value<std::string>() == "visible");
    } else if (tag == "checked") {
        setChecked(node->value<bool>());
    } else if (tag == "draggable") {
        setPropertyRaw(FlagDraggable, node->value<bool>());
    } else if (tag == "on") {
        setOn(node->value<bool>());
    } else if (tag == "focusable") {
        setFocusable(node->value<bool>());
    } else if (tag == "auto-focus") {
        m_autoFocusPolicy = Fw::translateAutoFocusPolicy(node->value<std::string>());
    } else if (tag == "phantom") {
        setPropertyRaw(FlagPhantom, node->value<bool>());
    } else if (tag == "pointer-events") {
        setPropertyRaw(FlagPhantom, node->value<std::string>() == "none");
    } else if (tag == "size") {
        const Size size = node->value<Size>();
        if (!m_htmlNode)
            resize(size.width, size.height);
    } else if (tag == "fixed-size") {
        setPropertyRaw(FlagFixedSize, node->value<bool>());
        updateParentLayout();
    } else if (tag == "min-size") {
        setMinSize(node->value<Size>());
    } else if (tag == "max-size") {
        setMaxSize(node->value<Size>());
    } else if (tag == "clipping") {
        setPropertyRaw(FlagClipping, node->value<bool>());
    } else if (tag == "border") {
        applyBorder(node);
    } else if (tag == "border-width") {
        setBorderWidth(roundedInt(node));
    } else if (tag == "border-width-top" || tag == "border-top-width") {
        m_borderWidth.top = roundedInt(node);
        repaint();
    } else if (tag == "border-width-right" || tag == "border-right-width") {
        m_borderWidth.right = roundedInt(node);
        repaint();
    } else if (tag == "border-width-bottom" || tag == "border-bottom-width") {
        m_borderWidth.bottom = roundedInt(node);
        repaint();
    } else if (tag == "border-width-left" || tag == "border-left-width") {
        m_borderWidth.left = roundedInt(node);
        repaint();
    } else if (tag == "border-color") {
        setBorderColor(node->value<Color>());
    } else if (tag == "border-color-top") {
        m_borderColorTop = node->value<Color>();
        repaint();
    } else if (tag == "border-color-right") {
        m_borderColorRight = node->value<Color>();
        repaint();
    } else if (tag == "border-color-bottom") {
        m_borderColorBottom = node->value<Color>();
        repaint();
    } else if (tag == "border-color-left") {
        m_borderColorLeft = node->value<Color>();
        repaint();
    } else if (tag == "top" || tag == "right" || tag == "bottom" || tag == "left") {
        setInset(tag, node->value<std::string>());
    } else if (tag == "display") {
        setDisplay(static_cast<DisplayType>(displayType(node)));
    } else if (tag == "flex-direction") {
        setFlexDirection(parseFlexDirection(node->value<std::string>()));
    } else if (tag == "flex-wrap") {
        setFlexWrap(parseFlexWrap(node->value<std::string>()));
    } else if (tag == "justify-content") {
        setJustifyContent(parseJustifyContent(node->value<std::string>()));
    } else if (tag == "align-items") {
        setAlignItems(parseAlignItems(node->value<std::string>()));
    } else if (tag == "align-content") {
        setAlignContent(parseAlignContent(node->value<std::string>()));
    } else if (tag == "align-self") {
        setAlignSelf(parseAlignSelf(node->value<std::string>()));
    } else if (tag == "flex-flow") {
        for (auto word : words(node->value<std::string>())) {
            stdext::tolower(word);
            if (word == "row" || word == "row-reverse" || word == "column" || word == "column-reverse")
                setFlexDirection(parseFlexDirection(word));
            else if (word == "wrap" || word == "nowrap" || word == "wrap-reverse")
                setFlexWrap(parseFlexWrap(word));
        }
    } else if (tag == "gap") {
        const int gap = parseGapLength(node->value<std::string>());
        setGap(gap, gap);
    } else if (tag == "row-gap") {
        setRowGap(parseGapLength(node->value<std::string>()));
    } else if (tag == "column-gap") {
        setColumnGap(parseGapLength(node->value<std::string>()));
    } else if (tag == "flex") {
        setFlex(node->value<std::string>());
    } else if (tag == "flex-grow" || tag == "flex-shrink") {
        const std::string text = node->value<std::string>();
        char* end = nullptr;
        float value = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0')
            value = node->value<float>();
        if (tag == "flex-grow")
            setFlexGrow(value);
        else
            setFlexShrink(value);
    } else if (tag == "flex-basis") {
        const auto [unit, value] = parseFlexBasis(node->value<std::string>());
        setFlexBasis(unit, value);
    } else if (tag == "order") {
        const std::string text = node->value<std::string>();
        int order = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), order);
        if (error != std::errc() || end != text.data() + text.size())
            order = node->value<int>();
        setFlexOrder(order);
    } else if (tag == "overflow") {
        setOverflow(node->value<std::string>());
    } else if (tag == "position") {
        const std::string text = loweredText(node);
        if (text == "absolute") {
            m_positionType = PositionAbsolute;
            // Pixel sizes of a page widget already hold their paddings:
            // applying them again would grow the widget each time.
            if (m_width.unit != SizeLength::Px && m_width.unit != SizeLength::Em)
                applySizeLength(true, m_width.unit, m_width.value);
            if (m_height.unit != SizeLength::Px && m_height.unit != SizeLength::Em)
                applySizeLength(false, m_height.unit, m_height.value);
        } else {
            m_positionType = text == "relative" ? PositionRelative : PositionStatic;
        }
        refreshHtmlSize(false);
    } else if (tag == "float" || tag == "clear") {
        const std::string text = loweredText(node);
        if (tag == "float") {
            m_floatType = text == "left" ? 1 : text == "right" ? 2 : text == "inline-start" ? 3 : text == "inline-end" ? 4 : 0;
        } else {
            m_clearType = text == "left" ? 1 : text == "right" ? 2 : text == "both" ? 3 : text == "inline-start" ? 4 : text == "inline-end" ? 5 : 0;
        }
        scheduleHtmlTask(FlagHtmlRelayoutPending);
    } else if (tag == "justify-items") {
        const std::string text = node->value<std::string>();
        if (text == "center")
            m_justifyItems = 1;
        else if (text == "left" || text == "flex-start" || text == "start" || text == "inline-start")
            m_justifyItems = 2;
        else if (text == "right" || text == "flex-end" || text == "end" || text == "inline-end")
            m_justifyItems = 3;
        else
            m_justifyItems = 0;
        scheduleHtmlTask(FlagHtmlRelayoutPending);
    } else if (tag == "line-height") {
        setLineHeight(node->value<std::string>());
    } else if (tag == "margin-top" || tag == "margin-right" || tag == "margin-bottom" || tag == "margin-left") {
        const int side = tag == "margin-top" ? SideTop : tag == "margin-right" ? SideRight : tag == "margin-bottom" ? SideBottom : SideLeft;
        applyMargin(side, node->value<std::string>());
    } else if (tag == "margin") {
        const auto pieces = words(node->value<std::string>());
        if (!pieces.empty()) {
            const std::string& top = pieces[0];
            const std::string& right = pieces.size() >= 2 ? pieces[1] : pieces[0];
            const std::string& bottom = pieces.size() >= 3 ? pieces[2] : pieces[0];
            const std::string& left = pieces.size() >= 4 ? pieces[3] : right;
            applyMargin(SideTop, top);
            applyMargin(SideBottom, bottom);
            applyMargin(SideRight, right);
            applyMargin(SideLeft, left);
        }
    } else if (tag.starts_with("padding-") && (tag == "padding-top" || tag == "padding-right" || tag == "padding-bottom" || tag == "padding-left")) {
        int& member = tag == "padding-top" ? m_padding.top : tag == "padding-right" ? m_padding.right : tag == "padding-bottom" ? m_padding.bottom : m_padding.left;
        member = roundedInt(node);
        updateLayout();
    } else if (tag == "padding") {
        const auto pieces = words(node->value<std::string>());
        if (!pieces.empty() && pieces.size() <= 4) {
            const auto number = [](const std::string& piece) { return static_cast<int>(stdext::to_rounded_int(piece)); };
            const int top = number(pieces[0]);
            const int right = pieces.size() >= 2 ? number(pieces[1]) : top;
            const int bottom = pieces.size() >= 3 ? number(pieces[2]) : top;
            const int left = pieces.size() >= 4 ? number(pieces[3]) : right;
            for (auto [member, value] : { std::pair{ &m_padding.top, top }, std::pair{ &m_padding.right, right },
                                          std::pair{ &m_padding.bottom, bottom }, std::pair{ &m_padding.left, left } }) {
                *member = value;
                updateLayout();
            }
        }
    } else if (tag == "layout") {
        applyLayoutKey(node);
    } else if (tag.starts_with("anchors.")) {
        applyAnchorKey(node);
    } else if (tag == "events") {
        for (const auto& word : words(node->value<std::string>())) {
            if (word == "text-click")
                setEventListener(EVENT_TEXT_CLICK);
            else if (word == "text-hover")
                setEventListener(EVENT_TEXT_HOVER);
        }
    } else {
        return false;
    }
    return true;
}

void UIWidget::applyMargin(int side, const std::string& text)
{
    const bool isAuto = isAutoKeyword(text);
    const int value = isAuto ? 0 : static_cast<int>(stdext::to_rounded_int(text));
    switch (side) {
        case SideTop:
            m_margin.top = m_authorMargin.top = value;
            m_marginAuto.top = isAuto;
            break;
        case SideRight:
            m_margin.right = m_authorMargin.right = value;
            m_marginAuto.right = isAuto;
            break;
        case SideBottom:
            m_margin.bottom = m_authorMargin.bottom = value;
            m_marginAuto.bottom = isAuto;
            break;
        default:
            m_margin.left = m_authorMargin.left = value;
            m_marginAuto.left = isAuto;
            break;
    }
    updateParentLayout();
    const bool notify = side == SideTop || side == SideBottom || !isAuto;
    if (notify && m_positionType != PositionAbsolute && m_parent &&
        (m_parent->m_display == DisplayFlex || m_parent->m_display == DisplayInlineFlex))
        m_parent->scheduleHtmlTask(FlagHtmlUpdatePending);
}

void UIWidget::applyBorder(const KVMLNodePtr& node)
{
    const auto pieces = words(node->value<std::string>());
    if (pieces.size() == 1) {
        std::string word = pieces[0];
        stdext::tolower(word);
        if (word == "none" || word == "hidden") {
            setBorderWidth(0);
            setBorderColor(Color::alpha);
            return;
        }
    }
    static constexpr std::array<std::string_view, 10> StyleWords = { "solid", "dashed", "dotted", "double", "groove",
                                                                    "ridge", "inset", "outset", "hidden", "none" };
    std::optional<Color> color;
    std::optional<int> width;
    for (auto word : pieces) {
        stdext::tolower(word);
        if (std::find(StyleWords.begin(), StyleWords.end(), word) != StyleWords.end())
            continue;
        if (!color) {
            size_t consumed = 0;
            if (auto parsed = Color::read(word, consumed); parsed && consumed == word.size()) {
                color = *parsed;
                continue;
            }
        }
        if (!width) {
            if (word == "thin")
                width = 1;
            else if (word == "medium")
                width = 2;
            else if (word == "thick")
                width = 3;
            else if (word.find_first_of("0123456789") != std::string::npos)
                width = static_cast<int>(stdext::to_rounded_int(word));
        }
    }
    if (!width || !color)
        throw KVMLException(node, "border param must include width and color");
    setBorderWidth(*width);
    setBorderColor(*color);
}

void UIWidget::applyLayoutKey(const KVMLNodePtr& node)
{
    std::string type = node->rawValue();
    if (type.empty())
        type = node->valueAt("type", "");
    if (!type.empty()) {
        UILayoutPtr layout;
        const UIWidgetPtr self = this->self();
        if (type == "verticalBox")
            layout = std::make_shared<UIVerticalLayout>(self);
        else if (type == "anchor")
            layout = std::make_shared<UIAnchorLayout>(self);
        else if (type == "horizontalBox")
            layout = std::make_shared<UIHorizontalLayout>(self);
        else if (type == "grid")
            layout = std::make_shared<UIGridLayout>(self);
        else
            throw KVMLException(node, "cannot determine layout type");
        setLayout(layout);
    }
    if (node->hasChildren() && m_layout)
        m_layout->applyStyle(node);
}

void UIWidget::applyAnchorKey(const KVMLNodePtr& node)
{
    if (!m_parent) {
        if (hasProperty(FlagFirstOnStyle))
            throw KVMLException(node, "cannot create anchor, there is no parent widget!");
        return;
    }
    if (!getAnchoredLayout())
        throw KVMLException(node, "cannot create anchor, the parent widget doesn't use anchor layout!");

    const std::string what = node->tag().substr(8);
    const std::string value = node->value<std::string>();
    if (what == "fill") {
        fill(value);
        return;
    }
    if (what == "centerIn") {
        centerIn(value);
        return;
    }
    const Fw::AnchorEdge anchoredEdge = Fw::translateAnchorEdge(what);
    if (value == "none") {
        addAnchor(anchoredEdge, "none", Fw::AnchorNone);
        return;
    }
    const auto pieces = stdext::split(value, ".");
    if (pieces.size() != 2)
        throw KVMLException(node, "invalid anchor description");
    const Fw::AnchorEdge hookedEdge = Fw::translateAnchorEdge(pieces[1]);
    if (anchoredEdge == Fw::AnchorNone)
        throw KVMLException(node, "invalid anchor edge");
    if (hookedEdge == Fw::AnchorNone)
        throw KVMLException(node, "invalid anchor target edge");
    addAnchor(anchoredEdge, pieces[0], hookedEdge);
}
