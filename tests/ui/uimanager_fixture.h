#pragma once

#include "widgettest.h"

#include "app/core/clock.h"

#include <string>
#include <vector>

// The UI root on a real script state: the pointer is where the last event
// put it, and script handlers append "<id>:<event>" to the list heard.
template<typename Base>
class UiRootFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        g_ui.setMousePositionSource([this] { return pointer; });
        g_ui.getRootWidget()->setRect(Rect(0, 0, 200, 200));
        Base::run("heard = {}\n"
                  "function hear(text) heard[#heard + 1] = text end\n"
                  "-- answers: event name without 'on' -> what the handler returns\n"
                  "function listen(w, answers, ...)\n"
                  "  for _, name in ipairs({...}) do\n"
                  "    w['on' .. name] = function(self, a)\n"
                  "      local text = self:getId() .. ':' .. name\n"
                  "      if type(a) == 'boolean' then text = text .. '(' .. tostring(a) .. ')' end\n"
                  "      if name == 'DragEnter' then text = text .. '(' .. a.x .. ',' .. a.y .. ')' end\n"
                  "      hear(text)\n"
                  "      return answers[name] or false\n"
                  "    end\n"
                  "  end\n"
                  "end\n");
    }
    void TearDown() override
    {
        g_clock.pinForTesting(-1);
        g_clock.update();
        Base::TearDown();
    }

    std::string heard()
    {
        const std::string text = Base::runString("return table.concat(heard, ' ')");
        Base::run("heard = {}");
        return text;
    }

    // The widget becomes the script global of its id.
    UIWidgetPtr child(const UIWidgetPtr& parent, const std::string& id, const Rect& rect)
    {
        auto widget = Base::makeChild(parent, id, rect);
        Base::setGlobal(id, widget);
        return widget;
    }

    void send(Fw::InputEventType type, const Point& pos = {}, Fw::MouseButton button = Fw::MouseLeftButton)
    {
        InputEvent event;
        event.type = type;
        event.mouseButton = button;
        event.wheelDirection = Fw::MouseWheelUp;
        event.keyCode = Fw::KeyA;
        event.keyText = "a";
        event.mouseMoved = pos - pointer;
        event.mousePos = pos;
        if (type >= Fw::InputMousePress)
            pointer = pos;
        g_ui.inputEvent(event);
    }

    static void at(int64_t millis)
    {
        g_clock.pinForTesting(millis * 1000);
        g_clock.update();
    }

    // Far from every widget the tests make.
    Point pointer{ 199, 199 };
};
