#include "app/const.h"

#include <gtest/gtest.h>

// The numbers are the script interface; spot-check the irregular ones.
TEST(FrameworkEnums, KeyCodesFollowTheScriptTable)
{
    EXPECT_EQ(Fw::KeyEnter, 5);
    EXPECT_EQ(Fw::KeyMenu, 26);
    EXPECT_EQ(Fw::KeySpace, ' ');
    EXPECT_EQ(Fw::Key0, '0');
    EXPECT_EQ(Fw::KeyA, 'A');
    EXPECT_EQ(Fw::KeyZ, 'Z');
    EXPECT_EQ(Fw::KeyGrave, '`');
    EXPECT_EQ(Fw::KeyTilde, '~');
    EXPECT_EQ(Fw::KeyF5, 132);
    EXPECT_EQ(Fw::KeyF6, 134);
    EXPECT_EQ(Fw::KeyF12, 140);
    EXPECT_EQ(Fw::KeyNumpad0, 141);
    EXPECT_EQ(Fw::KeyNumpad9, 150);
    EXPECT_EQ(Fw::KeyCodeCount, 151);
}

TEST(FrameworkEnums, CombinedFlagsAreUnionsOfTheirBits)
{
    EXPECT_EQ(Fw::KeyboardCtrlModifier | Fw::KeyboardShiftModifier | Fw::KeyboardPrimaryModifier, 21);
    EXPECT_EQ(Fw::KeyboardCtrlAltShiftModifier, 7);
    EXPECT_EQ(Fw::AlignLeftCenter, 33);
    EXPECT_EQ(Fw::AlignRightCenter, 34);
    EXPECT_EQ(Fw::AlignTopCenter, 20);
    EXPECT_EQ(Fw::AlignBottomCenter, 24);
    EXPECT_EQ(Fw::AlignCenter, 48);
    EXPECT_EQ(Fw::AlignBottomRight, 10);
    EXPECT_EQ(Fw::InvalidState, -1);
    EXPECT_EQ(Fw::MobileState, 8192);
}

TEST(FrameworkEnums, PlatformKinds)
{
    EXPECT_EQ(DeviceConsole, 4);
    EXPECT_EQ(DeviceBrowser, 3);
    EXPECT_EQ(OsiOS, 5);
    EXPECT_EQ(Fw::InputMouseWheel, 8);
    EXPECT_EQ(Fw::MouseXButton2, 5);
    EXPECT_EQ(Fw::AnchorHorizontalCenter, 6);
    EXPECT_EQ(Fw::OtherFocusReason, 3);
    EXPECT_EQ(Fw::AutoFocusLast, 2);
}
