#include "script/api/ui/uiwidgettextapi.h"

#include "script/api/ui/classbinding.h"
#include "ui/widget/uiwidget.h"

namespace script {
void registerUiWidgetTextApi()
{
    bindWidget<void(std::string_view, bool)>("setText", &UIWidget::setText);
    bindWidget<void()>("clearText", &UIWidget::clearText);
    bindWidget<const std::string&() const>("getText", &UIWidget::getText);
    bindWidget<const std::string&() const>("getDrawText", &UIWidget::getDrawText);
    bindWidget<const Size&() const>("getTextSize", &UIWidget::getTextSize);
    bindWidget<Fw::AlignmentFlag() const>("getTextAlign", &UIWidget::getTextAlign);
    bindWidget<void(Fw::AlignmentFlag)>("setTextAlign", &UIWidget::setTextAlign);
    bindWidget<const Point&() const>("getTextOffset", &UIWidget::getTextOffset);
    bindWidget<void(const Point&)>("setTextOffset", &UIWidget::setTextOffset);
    bindWidget<bool() const>("isTextWrap", &UIWidget::isTextWrap);
    bindWidget<void(bool)>("setTextWrap", &UIWidget::setTextWrap);
    bindWidget<void(bool)>("setTextAutoResize", &UIWidget::setTextAutoResize);
    bindWidget<void(bool)>("setTextHorizontalAutoResize", &UIWidget::setTextHorizontalAutoResize);
    bindWidget<void(bool)>("setTextVerticalAutoResize", &UIWidget::setTextVerticalAutoResize);
    bindWidget<void(uint16_t)>("setTextOverflowLength", &UIWidget::setTextOverflowLength);
    bindWidget<void(std::string)>("setTextOverflowCharacter", &UIWidget::setTextOverflowCharacter);
    bindWidget<void()>("resizeToText", &UIWidget::resizeToText);

    bindWidget<void(std::string_view)>("setFont", &UIWidget::setFont);
    bindWidget<std::string() const>("getFont", &UIWidget::getFont);
    bindWidget<void(std::string_view, int, int, const Color&)>("setTTFFont", &UIWidget::setTTFFont);
    bindWidget<void(std::string_view, int, int, const Color&, bool, const std::string&)>("setTTFFontEx", &UIWidget::setTTFFontEx);
    bindWidget<void(int, const Color&)>("setStroke", &UIWidget::setStroke);
    bindWidget<void(float)>("setFontScale", &UIWidget::setFontScale);

    bindWidget<void(std::string_view, bool)>("setColoredText", &UIWidget::setColoredText);
    bindWidget<void(WidgetEvents)>("setEventListener", &UIWidget::setEventListener);
    bindWidget<void(WidgetEvents)>("removeEventListener", &UIWidget::removeEventListener);
    bindWidget<bool(WidgetEvents) const>("hasEventListener", &UIWidget::hasEventListener);
}

}
