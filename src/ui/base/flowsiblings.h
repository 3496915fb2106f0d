#pragma once

#include <cstdint>

class UIWidget;

// What the flow placement needs of the siblings before a widget.
struct FlowSiblings
{
    UIWidget* previous{ nullptr };
    UIWidget* lastLeftFloat{ nullptr };
    UIWidget* lastRightFloat{ nullptr };
    UIWidget* sameKind{ nullptr };
    int32_t previousIndex{ -1 };
    int32_t leftFloatIndex{ -1 };
    int32_t rightFloatIndex{ -1 };
    bool hasLeftFloat{ false };
    bool hasRightFloat{ false };
    // The current inline line before the widget.
    int32_t lineWidth{ 0 };
    UIWidget* lineTallest{ nullptr };
};
