#pragma once

#include <span>

// The main window's controls as data, so that every toolkit builds the same window: names,
// kinds, places, captions, tab order and state at start. Places and sizes are in pixels at
// 96 dpi, within the parent's client area.
namespace binx::app {

enum class ControlKind { Button, GroupBox, Label, CheckBox, Edit, Memo };

struct ControlEntry {
  const char* Name;
  ControlKind Kind;
  const char* Parent;  // nullptr for the window itself
  int Left;
  int Top;
  int Width;   // 0 for a label, which is sized to its text
  int Height;  // likewise
  const char* Caption;  // an edit's text is the toolkit's zero in the user's locale
  int TabIndex;         // the place in the tab order; -1 for a control that takes no focus
  bool ShownAtStart;
  bool EnabledAtStart;
};

struct WindowEntry {
  const char* Name;
  const char* Caption;
  int ClientWidth;
  int ClientHeight;
};

[[nodiscard]] const WindowEntry& MainWindow();
// In the order they are made, a group before what it holds.
[[nodiscard]] std::span<const ControlEntry> MainWindowControls();

}  // namespace binx::app
