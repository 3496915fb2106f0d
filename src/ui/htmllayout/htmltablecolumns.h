#pragma once

#include <cstdint>

class UIWidget;

// The final column widths of a table, per cell position, written into its cells.
void computeAndApplyTableColumns(UIWidget* table);
// The widest fixed width in a subtree; 0 past depth 32.
int32_t measureFixedWidth(const UIWidget* widget, int32_t depth);
