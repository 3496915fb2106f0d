#pragma once

#include "ui/base/declarations.h"

#include <cstdint>

// Nesting depth of flex layouts running on this thread; 0 outside them.
inline constexpr int32_t MaxFlexDepth = 32;
int32_t& flexDepth();

// Widgets resized by the flex layout of the current depth, whose content
// sizes are stale. A queued ancestor covers its descendants, so a flush
// invalidates each subtree once.
void initFlexRemeasureQueues();
void queueFlexRemeasure(const UIWidgetPtr& widget);
void flushFlexRemeasure();

// Subtrees invalidated by flushes on this thread so far.
uint64_t flexRemeasureInvalidations();
// Told of each subtree a flush on this thread invalidates, with the
// flush's running number; for measurements, null by default.
using FlexRemeasureObserver = void (*)(const UIWidget& widget, uint64_t flush);
void setFlexRemeasureObserver(FlexRemeasureObserver observer);
