#include "script/api/ui/uiapi.h"

#include "resources/kvml/kvmlnode.h"
#include "script/api/ui/classbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uilayout.h"
#include "ui/widget/uiwidget.h"

#include <memory>

namespace script {
namespace {

void registerWidget()
{
    g_lua.registerClass("UIWidget");
    bindCreate<UIWidget>("UIWidget");

    bindWidget<void()>("destroy", &UIWidget::destroy);
    bindWidget<bool() const>("isDestroyed", &UIWidget::isDestroyed);
    bindWidget<const std::string&() const>("getSource", &UIWidget::getSource);

    bindWidget<void(const UIWidgetPtr&)>("addChild", &UIWidget::addChild);
    bindWidget<void(int, const UIWidgetPtr&)>("insertChild", &UIWidget::insertChild);
    bindWidget<void(const UIWidgetPtr&)>("removeChild", &UIWidget::removeChild);
    bindWidget<void(uint32_t)>("removeChildByIndex", &UIWidget::removeChildByIndex);
    bindWidget<void(const UIWidgetPtr&)>("setParent", &UIWidget::setParent);
    bindWidget<void(const UIWidgetPtr&, int)>("moveChildToIndex", &UIWidget::moveChildToIndex);
    bindWidget<void(const UIWidgetPtr&)>("lowerChild", &UIWidget::lowerChild);
    bindWidget<void(const UIWidgetPtr&)>("raiseChild", &UIWidget::raiseChild);
    bindWidget<void()>("lower", &UIWidget::lower);
    bindWidget<void()>("raise", &UIWidget::raise);
    bindWidget<void(const UIWidgetPtr&)>("lockChild", &UIWidget::lockChild);
    bindWidget<void(const UIWidgetPtr&)>("unlockChild", &UIWidget::unlockChild);
    bindWidget<void()>("lock", &UIWidget::lock);
    bindWidget<void()>("unlock", &UIWidget::unlock);
    bindWidget<bool(const UIWidgetPtr&) const>("isChildLocked", &UIWidget::isChildLocked);
    bindWidget<bool(const UIWidgetPtr&) const>("hasChild", &UIWidget::hasChild);
    bindWidget<void(const std::vector<UIWidgetPtr>&)>("reorderChildren", &UIWidget::reorderChildren);
    bindWidget<void()>("destroyChildren", &UIWidget::destroyChildren);
    bindWidget<void()>("removeChildren", &UIWidget::removeChildren);

    bindWidget<void(std::string_view)>("setId", &UIWidget::setId);
    bindWidget<void(std::string_view)>("setWidgetId", &UIWidget::setId);
    bindWidget<UIWidgetPtr(std::string_view) const>("getChildById", &UIWidget::getChildById);
    bindWidget<UIWidgetPtr(const UIWidgetPtr&) const>("getChildAfter", &UIWidget::getChildAfter);
    bindWidget<UIWidgetPtr(const UIWidgetPtr&) const>("getChildBefore", &UIWidget::getChildBefore);
    bindWidget<UIWidgetPtr(int) const>("getChildByIndex", &UIWidget::getChildByIndex);
    bindWidget<UIWidgetPtr(const Point&) const>("getChildByPos", &UIWidget::getChildByPos);
    bindWidget<UIWidgetPtr(Fw::WidgetState) const>("getChildByState", &UIWidget::getChildByState);
    bindWidget<UIWidgetPtr(std::string_view) const>("getChildByStyleName", &UIWidget::getChildByStyleName);
    bindWidget<std::string() const>("getStyleName", &UIWidget::getStyleName);
    bindWidget<UIWidgetPtr()>("getRootParent", &UIWidget::getRootParent);
    bindWidget<UIWidgetPtr(std::string_view) const>("backwardsGetWidgetById", &UIWidget::backwardsGetWidgetById);
    bindWidget<UIWidgetPtr(std::string_view) const>("recursiveGetChildById", &UIWidget::recursiveGetChildById);
    bindWidget<UIWidgetPtr(const Point&, bool) const>("recursiveGetChildByPos", &UIWidget::recursiveGetChildByPos);
    bindWidget<UIWidgetPtr(Fw::WidgetState, bool) const>("recursiveGetChildByState", &UIWidget::recursiveGetChildByState);
    bindWidget<UIWidgetPtr() const>("getHoveredChild", &UIWidget::getHoveredChild);
    bindWidget<UIWidgetList() const>("recursiveGetChildren", &UIWidget::recursiveGetChildren);
    bindWidget<UIWidgetList(const Point&) const>("recursiveGetChildrenByPos", &UIWidget::recursiveGetChildrenByPos);
    bindWidget<UIWidgetList(const Point&) const>("recursiveGetChildrenByMarginPos", &UIWidget::recursiveGetChildrenByMarginPos);
    bindWidget<UIWidgetList(Fw::WidgetState) const>("recursiveGetChildrenByState", &UIWidget::recursiveGetChildrenByState);
    bindWidget<UIWidgetList(std::string_view) const>("recursiveGetChildrenByStyleName", &UIWidget::recursiveGetChildrenByStyleName);

    bindWidget<UIAnchorLayoutPtr() const>("getAnchoredLayout", &UIWidget::getAnchoredLayout);
    bindWidget<void(Fw::AnchorEdge, std::string_view, Fw::AnchorEdge)>("addAnchor", &UIWidget::addAnchor);
    bindWidget<void(Fw::AnchorEdge)>("removeAnchor", &UIWidget::removeAnchor);
    bindWidget<void(std::string_view)>("fill", &UIWidget::fill);
    bindWidget<void(std::string_view)>("centerIn", &UIWidget::centerIn);
    bindWidget<void()>("breakAnchors", &UIWidget::breakAnchors);
    bindWidget<std::vector<Fw::AnchorEdge>() const>("getAnchors", &UIWidget::getAnchors);
    bindWidget<Fw::AnchorEdge(Fw::AnchorEdge) const>("getAnchorType", &UIWidget::getAnchorType);
    bindWidget<void(const UILayoutPtr&)>("setLayout", &UIWidget::setLayout);
    bindWidget<void()>("updateLayout", &UIWidget::updateLayout);
    bindWidget<void()>("updateParentLayout", &UIWidget::updateParentLayout);

    bindWidget<bool(const Rect&)>("setRect", &UIWidget::setRect);
    bindWidget<void(int)>("setX", &UIWidget::setX);
    bindWidget<void(int)>("setY", &UIWidget::setY);
    bindWidget<void(const Point&)>("setPosition", &UIWidget::setPosition);
    bindWidget<void(int, int)>("resize", &UIWidget::resize);
    bindWidget<void(const Size&)>("setSize", &UIWidget::setSize);
    bindWidget<void(const Size&)>("setMinSize", &UIWidget::setMinSize);
    bindWidget<void(const Size&)>("setMaxSize", &UIWidget::setMaxSize);
    bindWidget<void(int)>("setMinWidth", &UIWidget::setMinWidth);
    bindWidget<void(int)>("setMaxWidth", &UIWidget::setMaxWidth);
    bindWidget<void(int)>("setMinHeight", &UIWidget::setMinHeight);
    bindWidget<void(int)>("setMaxHeight", &UIWidget::setMaxHeight);
    bindWidget<void()>("bindRectToParent", &UIWidget::bindRectToParent);
    bindWidget<Rect() const>("getPaddingRect", &UIWidget::getPaddingRect);
    bindWidget<Rect() const>("getMarginRect", &UIWidget::getMarginRect);
    bindWidget<Rect() const>("getChildrenRect", &UIWidget::getChildrenRect);
    bindWidget<void(const std::string&)>("setPlacement", &UIWidget::setPlacement);
    bindWidget<void()>("disableUpdateTemporarily", &UIWidget::disableUpdateTemporarily);

    bindWidget<void(const KVMLNodePtr&)>("applyStyle", &UIWidget::applyStyle);
    bindWidget<void(std::string_view)>("setStyle", &UIWidget::setStyle);
    bindWidget<void(const KVMLNodePtr&)>("setStyleFromNode", &UIWidget::setStyleFromNode);
    bindWidget<void(const KVMLNodePtr&)>("mergeStyle", &UIWidget::mergeStyle);
    bindWidget<void(bool)>("setOn", &UIWidget::setOn);
    bindWidget<void(bool)>("setChecked", &UIWidget::setChecked);
    bindWidget<void(std::string)>("setOverflow", &UIWidget::setOverflow);

    bindWidget<const std::string&() const>("getId", &UIWidget::getId);
    bindWidget<const UIWidgetPtr&() const>("getParent", &UIWidget::getParent);
    bindWidget<const UIWidgetList&() const>("getChildren", &UIWidget::getChildren);
    bindWidget<int() const>("getChildCount", &UIWidget::getChildCount);
    bindWidget<int(const UIWidgetPtr&) const>("getChildIndex", &UIWidget::getChildIndex);
    bindWidget<const UIWidgetPtr&() const>("getFocusedChild", &UIWidget::getFocusedChild);
}

}

void registerUiApi() { registerWidget(); }

}
