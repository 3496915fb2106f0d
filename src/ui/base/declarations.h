#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

class UIWidget;
class UILayout;
class UIAnchorLayout;
class UIManager;
// The HTML layer's node (ui/html/htmlnode.h).
class HtmlNode;

// Graphics types that widgets hold but do not use yet.
class Texture;
class BitmapFont;
class CoordsBuffer;
class PainterShaderProgram;
struct AtlasRegion;

// Layout, drawing and destruction go down a widget tree one level at a
// time: no tree, KVUI file or page is built deeper than this many levels
// from its top widget.
inline constexpr size_t MaxWidgetDepth = 256;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetList = std::deque<UIWidgetPtr>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
