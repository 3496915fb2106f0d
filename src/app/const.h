#pragma once

#include <cstdint>

// The numbers of these enumerations are part of the script interface: the
// packaged scripts hold them as plain constants, so none may change.
namespace Fw {

enum Key : uint8_t
{
    KeyUnknown = 0,
    KeyEscape = 1,
    KeyTab = 2,
    KeyBackspace = 3,
    KeyEnter = 5,
    KeyInsert = 6,
    KeyDelete = 7,
    KeyPause = 8,
    KeyPrintScreen = 9,
    KeyHome = 10,
    KeyEnd = 11,
    KeyPageUp = 12,
    KeyPageDown = 13,
    KeyUp = 14,
    KeyDown = 15,
    KeyLeft = 16,
    KeyRight = 17,
    KeyNumLock = 18,
    KeyScrollLock = 19,
    KeyCapsLock = 20,
    KeyCtrlCmd = 21,
    KeyShift = 22,
    KeyAltOpt = 23,
    KeyControl = 24,
    KeyMeta = 25,
    KeyMenu = 26,

    KeySpace = 32,
    KeyExclamation = 33,
    KeyQuote = 34,
    KeyNumberSign = 35,
    KeyDollar = 36,
    KeyPercent = 37,
    KeyAmpersand = 38,
    KeyApostrophe = 39,
    KeyLeftParen = 40,
    KeyRightParen = 41,
    KeyAsterisk = 42,
    KeyPlus = 43,
    KeyComma = 44,
    KeyMinus = 45,
    KeyPeriod = 46,
    KeySlash = 47,
    Key0 = 48,
    Key1 = 49,
    Key2 = 50,
    Key3 = 51,
    Key4 = 52,
    Key5 = 53,
    Key6 = 54,
    Key7 = 55,
    Key8 = 56,
    Key9 = 57,
    KeyColon = 58,
    KeySemicolon = 59,
    KeyLess = 60,
    KeyEqual = 61,
    KeyGreater = 62,
    KeyQuestion = 63,
    KeyAtSign = 64,
    KeyA = 65,
    KeyB = 66,
    KeyC = 67,
    KeyD = 68,
    KeyE = 69,
    KeyF = 70,
    KeyG = 71,
    KeyH = 72,
    KeyI = 73,
    KeyJ = 74,
    KeyK = 75,
    KeyL = 76,
    KeyM = 77,
    KeyN = 78,
    KeyO = 79,
    KeyP = 80,
    KeyQ = 81,
    KeyR = 82,
    KeyS = 83,
    KeyT = 84,
    KeyU = 85,
    KeyV = 86,
    KeyW = 87,
    KeyX = 88,
    KeyY = 89,
    KeyZ = 90,
    KeyLeftBracket = 91,
    KeyBackslash = 92,
    KeyRightBracket = 93,
    KeyCaret = 94,
    KeyUnderscore = 95,
    KeyGrave = 96,
    KeyLeftCurly = 123,
    KeyBar = 124,
    KeyRightCurly = 125,
    KeyTilde = 126,

    KeyF1 = 128,
    KeyF2 = 129,
    KeyF3 = 130,
    KeyF4 = 131,
    KeyF5 = 132,
    // 133 is not assigned.
    KeyF6 = 134,
    KeyF7 = 135,
    KeyF8 = 136,
    KeyF9 = 137,
    KeyF10 = 138,
    KeyF11 = 139,
    KeyF12 = 140,

    KeyNumpad0 = 141,
    KeyNumpad1 = 142,
    KeyNumpad2 = 143,
    KeyNumpad3 = 144,
    KeyNumpad4 = 145,
    KeyNumpad5 = 146,
    KeyNumpad6 = 147,
    KeyNumpad7 = 148,
    KeyNumpad8 = 149,
    KeyNumpad9 = 150
};

// One entry per key code in key-state tables.
constexpr int KeyCodeCount = 151;

enum KeyboardModifier : int
{
    KeyboardNoModifier = 0,
    KeyboardCtrlModifier = 1,
    KeyboardAltModifier = 2,
    KeyboardCtrlAltModifier = 3,
    KeyboardShiftModifier = 4,
    KeyboardCtrlShiftModifier = 5,
    KeyboardAltShiftModifier = 6,
    KeyboardCtrlAltShiftModifier = 7,
    KeyboardMetaModifier = 8,
    KeyboardPrimaryModifier = 16
};

enum MouseButton : uint8_t
{
    MouseNoButton = 0,
    MouseLeftButton = 1,
    MouseRightButton = 2,
    MouseMidButton = 3,
    MouseXButton1 = 4,
    MouseXButton2 = 5
};

enum MouseWheelDirection : uint8_t
{
    MouseNoWheel = 0,
    MouseWheelUp = 1,
    MouseWheelDown = 2
};

enum InputEventType : uint8_t
{
    InputNone = 0,
    InputKeyText = 1,
    InputKeyDown = 2,
    InputKeyPress = 3,
    InputKeyUp = 4,
    InputMousePress = 5,
    InputMouseRelease = 6,
    InputMouseMove = 7,
    InputMouseWheel = 8
};

enum LogLevel : uint8_t
{
    LogFine = 0,
    LogDebug,
    LogInfo,
    LogWarning,
    LogError,
    LogFatal
};

enum AnchorEdge : uint8_t
{
    AnchorNone = 0,
    AnchorTop,
    AnchorBottom,
    AnchorLeft,
    AnchorRight,
    AnchorVerticalCenter,
    AnchorHorizontalCenter
};

enum AlignmentFlag : int
{
    AlignNone = 0,
    AlignLeft = 1,
    AlignRight = 2,
    AlignTop = 4,
    AlignBottom = 8,
    AlignHorizontalCenter = 16,
    AlignVerticalCenter = 32,
    AlignTopLeft = AlignTop | AlignLeft,
    AlignTopRight = AlignTop | AlignRight,
    AlignBottomLeft = AlignBottom | AlignLeft,
    AlignBottomRight = AlignBottom | AlignRight,
    AlignLeftCenter = AlignLeft | AlignVerticalCenter,
    AlignRightCenter = AlignRight | AlignVerticalCenter,
    AlignTopCenter = AlignTop | AlignHorizontalCenter,
    AlignBottomCenter = AlignBottom | AlignHorizontalCenter,
    AlignCenter = AlignVerticalCenter | AlignHorizontalCenter
};

enum FocusReason : uint8_t
{
    MouseFocusReason = 0,
    KeyboardFocusReason,
    ActiveFocusReason,
    OtherFocusReason
};

enum AutoFocusPolicy : uint8_t
{
    AutoFocusNone = 0,
    AutoFocusFirst,
    AutoFocusLast
};

enum WidgetState : int
{
    InvalidState = -1,
    ActiveState = 1 << 0,
    FocusState = 1 << 1,
    HoverState = 1 << 2,
    PressedState = 1 << 3,
    DisabledState = 1 << 4,
    CheckedState = 1 << 5,
    OnState = 1 << 6,
    FirstState = 1 << 7,
    MiddleState = 1 << 8,
    LastState = 1 << 9,
    AlternateState = 1 << 10,
    DraggingState = 1 << 11,
    HiddenState = 1 << 12,
    MobileState = 1 << 13
};

}

enum DeviceType : int32_t
{
    DeviceUnknown = 0,
    DeviceDesktop = 1,
    DeviceMobile = 2,
    DeviceBrowser = 3,
    DeviceConsole = 4
};

enum OperatingSystem : int32_t
{
    OsUnknown = 0,
    OsWindows = 1,
    OsLinux = 2,
    OsMacOS = 3,
    OsAndroid = 4,
    OsiOS = 5
};
