#include "script/api/ui/uitexteditapi.h"

#include "script/api/ui/classbinding.h"
#include "ui/textedit/uitextedit.h"

namespace script {

void registerUiTextEditApi()
{
    const auto edit = registerWidgetClass<UITextEdit>("UITextEdit");

    edit.bind<void(int, bool)>("setCursorPos", &UITextEdit::setCursorPos);
    edit.bind<int() const>("getCursorPos", &UITextEdit::getCursorPos);
    edit.bind<void(int, int)>("setSelection", &UITextEdit::setSelection);
    edit.bind<int() const>("getSelectionStart", &UITextEdit::getSelectionStart);
    edit.bind<int() const>("getSelectionEnd", &UITextEdit::getSelectionEnd);
    edit.bind<bool() const>("hasSelection", &UITextEdit::hasSelection);
    edit.bind<std::string() const>("getSelection", &UITextEdit::getSelection);
    edit.bind<void()>("selectAll", &UITextEdit::selectAll);
    edit.bind<void()>("clearSelection", &UITextEdit::clearSelection);
    edit.bind<void(bool)>("moveCursorHorizontally", &UITextEdit::moveCursorHorizontally);
    edit.bind<void(bool)>("moveCursorVertically", &UITextEdit::moveCursorVertically);
    edit.bind<void()>("blinkCursor", &UITextEdit::blinkCursor);
    edit.bind<int(const Point&) const>("getTextPos", &UITextEdit::getTextPos);

    edit.bind<void(std::string_view)>("appendText", &UITextEdit::appendText);
    edit.bind<void(bool)>("removeCharacter", &UITextEdit::removeCharacter);
    edit.bind<void(bool)>("del", &UITextEdit::del);
    edit.bind<void(std::string_view)>("paste", &UITextEdit::paste);
    edit.bind<std::string()>("copy", &UITextEdit::copy);
    edit.bind<std::string()>("cut", &UITextEdit::cut);
    edit.bind<void()>("wrapText", &UITextEdit::wrapText);

    edit.bind<void(bool)>("setTextHidden", &UITextEdit::setTextHidden);
    edit.bind<bool() const>("isTextHidden", &UITextEdit::isTextHidden);
    edit.bind<void(bool)>("setMultiline", &UITextEdit::setMultiline);
    edit.bind<bool() const>("isMultiline", &UITextEdit::isMultiline);
    edit.bind<void(bool)>("setEditable", &UITextEdit::setEditable);
    edit.bind<bool() const>("isEditable", &UITextEdit::isEditable);
    edit.bind<void(bool)>("setSelectable", &UITextEdit::setSelectable);
    edit.bind<bool() const>("isSelectable", &UITextEdit::isSelectable);
    edit.bind<void(bool)>("setCursorVisible", &UITextEdit::setCursorVisible);
    edit.bind<bool() const>("isCursorVisible", &UITextEdit::isCursorVisible);
    edit.bind<void(bool)>("setChangeCursorImage", &UITextEdit::setChangeCursorImage);
    edit.bind<bool() const>("isChangingCursorImage", &UITextEdit::isChangingCursorImage);
    edit.bind<void(bool)>("setShiftNavigation", &UITextEdit::setShiftNavigation);
    edit.bind<bool() const>("isShiftNavigation", &UITextEdit::isShiftNavigation);
    edit.bind<void(uint32_t)>("setMaxLength", &UITextEdit::setMaxLength);
    edit.bind<uint32_t() const>("getMaxLength", &UITextEdit::getMaxLength);
    edit.bind<void(std::string_view)>("setValidCharacters", &UITextEdit::setValidCharacters);
    edit.bind<void(std::string)>("setPlaceholder", &UITextEdit::setPlaceholder);
    edit.bind<void(const Color&)>("setSelectionColor", &UITextEdit::setSelectionColor);
    edit.bind<const Color&() const>("getSelectionColor", &UITextEdit::getSelectionColor);
    edit.bind<void(const Color&)>("setSelectionBackgroundColor", &UITextEdit::setSelectionBackgroundColor);
    edit.bind<const Color&() const>("getSelectionBackgroundColor", &UITextEdit::getSelectionBackgroundColor);

    edit.bind<void(const Point&)>("setTextVirtualOffset", &UITextEdit::setTextVirtualOffset);
    edit.bind<const Point&() const>("getTextVirtualOffset", &UITextEdit::getTextVirtualOffset);
    edit.bind<const Size&() const>("getTextVirtualSize", &UITextEdit::getTextVirtualSize);
    edit.bind<const Size&() const>("getTextTotalSize", &UITextEdit::getTextTotalSize);
    edit.bind<const std::string&() const>("getDisplayedText", &UITextEdit::getDisplayedText);
}

}
