#include "script/api/uitexteditapi.h"

#include "script/api/createbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/uitextedit.h"


namespace script {
namespace {

template<typename Sig, typename D>
void bindEdit(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    g_lua.bindClassMemberFunction<UITextEdit, Sig>(name, member);
}

}

void registerUiTextEditApi()
{
    g_lua.registerClass("UITextEdit", "UIWidget");
    bindCreate<UITextEdit>("UITextEdit");

    bindEdit<void(int, bool)>("setCursorPos", &UITextEdit::setCursorPos);
    bindEdit<int() const>("getCursorPos", &UITextEdit::getCursorPos);
    bindEdit<void(int, int)>("setSelection", &UITextEdit::setSelection);
    bindEdit<int() const>("getSelectionStart", &UITextEdit::getSelectionStart);
    bindEdit<int() const>("getSelectionEnd", &UITextEdit::getSelectionEnd);
    bindEdit<bool() const>("hasSelection", &UITextEdit::hasSelection);
    bindEdit<std::string() const>("getSelection", &UITextEdit::getSelection);
    bindEdit<void()>("selectAll", &UITextEdit::selectAll);
    bindEdit<void()>("clearSelection", &UITextEdit::clearSelection);
    bindEdit<void(bool)>("moveCursorHorizontally", &UITextEdit::moveCursorHorizontally);
    bindEdit<void(bool)>("moveCursorVertically", &UITextEdit::moveCursorVertically);
    bindEdit<void()>("blinkCursor", &UITextEdit::blinkCursor);
    bindEdit<int(const Point&) const>("getTextPos", &UITextEdit::getTextPos);

    bindEdit<void(std::string_view)>("appendText", &UITextEdit::appendText);
    bindEdit<void(bool)>("removeCharacter", &UITextEdit::removeCharacter);
    bindEdit<void(bool)>("del", &UITextEdit::del);
    bindEdit<void(std::string_view)>("paste", &UITextEdit::paste);
    bindEdit<std::string()>("copy", &UITextEdit::copy);
    bindEdit<std::string()>("cut", &UITextEdit::cut);
    bindEdit<void()>("wrapText", &UITextEdit::wrapText);

    bindEdit<void(bool)>("setTextHidden", &UITextEdit::setTextHidden);
    bindEdit<bool() const>("isTextHidden", &UITextEdit::isTextHidden);
    bindEdit<void(bool)>("setMultiline", &UITextEdit::setMultiline);
    bindEdit<bool() const>("isMultiline", &UITextEdit::isMultiline);
    bindEdit<void(bool)>("setEditable", &UITextEdit::setEditable);
    bindEdit<bool() const>("isEditable", &UITextEdit::isEditable);
    bindEdit<void(bool)>("setSelectable", &UITextEdit::setSelectable);
    bindEdit<bool() const>("isSelectable", &UITextEdit::isSelectable);
    bindEdit<void(bool)>("setCursorVisible", &UITextEdit::setCursorVisible);
    bindEdit<bool() const>("isCursorVisible", &UITextEdit::isCursorVisible);
    bindEdit<void(bool)>("setChangeCursorImage", &UITextEdit::setChangeCursorImage);
    bindEdit<bool() const>("isChangingCursorImage", &UITextEdit::isChangingCursorImage);
    bindEdit<void(bool)>("setShiftNavigation", &UITextEdit::setShiftNavigation);
    bindEdit<bool() const>("isShiftNavigation", &UITextEdit::isShiftNavigation);
    bindEdit<void(uint32_t)>("setMaxLength", &UITextEdit::setMaxLength);
    bindEdit<uint32_t() const>("getMaxLength", &UITextEdit::getMaxLength);
    bindEdit<void(std::string_view)>("setValidCharacters", &UITextEdit::setValidCharacters);
    bindEdit<void(std::string_view)>("setPlaceholder", &UITextEdit::setPlaceholder);
    bindEdit<void(const Color&)>("setSelectionColor", &UITextEdit::setSelectionColor);
    bindEdit<const Color&() const>("getSelectionColor", &UITextEdit::getSelectionColor);
    bindEdit<void(const Color&)>("setSelectionBackgroundColor", &UITextEdit::setSelectionBackgroundColor);
    bindEdit<const Color&() const>("getSelectionBackgroundColor", &UITextEdit::getSelectionBackgroundColor);

    bindEdit<void(const Point&)>("setTextVirtualOffset", &UITextEdit::setTextVirtualOffset);
    bindEdit<const Point&() const>("getTextVirtualOffset", &UITextEdit::getTextVirtualOffset);
    bindEdit<const Size&() const>("getTextVirtualSize", &UITextEdit::getTextVirtualSize);
    bindEdit<const Size&() const>("getTextTotalSize", &UITextEdit::getTextTotalSize);
    bindEdit<const std::string&() const>("getDisplayedText", &UITextEdit::getDisplayedText);
}

}
