#pragma once

#include "app/main_window_controls.h"

#include <windows.h>

#include <span>
#include <string_view>
#include <vector>

// The controls of a window made from its table: each entry becomes a native control whose
// places and sizes are the table's at 96 dpi, scaled to the window's density.
namespace binx::win32 {

struct BuiltControl {
  const app::ControlEntry* Entry;
  HWND Handle;
};

// The window class of a kind of control.
[[nodiscard]] const wchar_t* ClassOf(app::ControlKind kind);

// The command identifier of the control made from the entry at index in its table.
[[nodiscard]] int ControlId(std::size_t index);

// Makes the controls of entries in their order, each inside the control its Parent names (a
// group holds its controls as a dialog does, so that Tab goes through them), with WS_TABSTOP
// for those in the tab order and the z-order of each parent's children following their tab
// order. A group's controls, and only those, send their notifications on to window.
[[nodiscard]] std::vector<BuiltControl> BuildControls(HWND window, std::span<const app::ControlEntry* const> entries);

// Places and sizes every control at dpi; a label takes the size of its text in its font.
void LayOut(std::span<const BuiltControl> controls, UINT dpi);

// Sizes a label to its text in the font it has been given.
void SizeLabelToText(const BuiltControl& label, UINT dpi);

[[nodiscard]] HWND Find(std::span<const BuiltControl> controls, std::string_view name);

}  // namespace binx::win32
