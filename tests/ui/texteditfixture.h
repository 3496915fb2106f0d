#pragma once

#include "widgettextfixture.h"

#include "script/api/ui/uitexteditapi.h"
#include "ui/textedit/uitextedit.h"

#include <memory>
#include <string>

// An editor whose input handlers the tests call as the UI manager would.
class EditProbe : public UITextEdit
{
public:
    using UITextEdit::onDoubleClick;
    using UITextEdit::onFocusChange;
    using UITextEdit::onKeyPress;
    using UITextEdit::onKeyText;
    using UITextEdit::onMouseMove;
    using UITextEdit::onMousePress;

    bool key(uint8_t code, int modifiers = Fw::KeyboardNoModifier) { return onKeyPress(code, modifiers, 0); }
};
using EditProbePtr = std::shared_ptr<EditProbe>;

constexpr int CtrlKeys = Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier;

// Editors on the synthetic 8 × 16 font with a fake clipboard.
class TextEditTest : public WidgetTextTest
{
protected:
    void SetUp() override
    {
        WidgetTextTest::SetUp();
        script::registerUiTextEditApi();
        g_lua.registerClass("EditProbe", "UITextEdit");
        UITextEdit::setClipboard({ [this] { return clipboard; }, [this](const std::string& text) { clipboard = text; } });
    }

    void TearDown() override
    {
        for (const auto& edit : edits)
            if (!edit->isDestroyed())
                edit->destroy();
        edits.clear();
        UITextEdit::setClipboard({});
        WidgetTextTest::TearDown();
    }

    EditProbePtr makeEdit(const Rect& rect = Rect(0, 0, 200, 40), std::string_view text = {})
    {
        auto edit = std::make_shared<EditProbe>();
        edits.push_back(edit);
        edit->setRect(rect);
        edit->setFont("synthetic");
        edit->setText(text);
        return edit;
    }

    // The screen point over the middle of displayed glyph i.
    Point over(const EditProbePtr& edit, int i) const
    {
        const Rect& r = edit->getGlyphRects().at(i).first;
        return Point(r.x1 + 1, (r.y1 + r.y2) / 2);
    }

    std::string clipboard;
    std::vector<EditProbePtr> edits;
};
