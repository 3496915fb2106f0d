#pragma once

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

using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetList = std::deque<UIWidgetPtr>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
