#pragma once

#include "main_window_controls.h"

#include <span>

// The help window as data, so that every toolkit builds the same one: the window, its one
// text box and the box's lines.
namespace binx::app {

[[nodiscard]] const WindowEntry& HelpWindow();
// Memo1: a disabled multi-line box with word wrap and no scroll bars.
[[nodiscard]] const ControlEntry& HelpMemo();
// Shown one to a line of the box, in this order; blanks at the ends and doubled inside a
// line are part of the text.
[[nodiscard]] std::span<const char* const> HelpLines();

}  // namespace binx::app
