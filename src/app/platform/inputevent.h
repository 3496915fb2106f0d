#pragma once

#include "app/const.h"
#include "app/util/point.h"

#include <string>

// One keyboard, text or mouse event of the window. The window keeps a single
// instance and reuses it for every event, so a receiver that needs it later
// takes a copy.
struct InputEvent
{
    // Starts a new event of the given type; the modifiers and the mouse
    // position carry over from the previous one.
    void reset(Fw::InputEventType eventType = Fw::InputNone)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        mouseMoved = Point();
        autoRepeatTicks = 0;
    }

    Fw::InputEventType type{ Fw::InputNone };
    Fw::MouseWheelDirection wheelDirection{ Fw::MouseNoWheel };
    Fw::MouseButton mouseButton{ Fw::MouseNoButton };
    Fw::Key keyCode{ Fw::KeyUnknown };
    std::string keyText;
    int keyboardModifiers{ Fw::KeyboardNoModifier };
    Point mousePos;
    Point mouseMoved;
    int autoRepeatTicks{ 0 };
};
