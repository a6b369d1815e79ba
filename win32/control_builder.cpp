#include "control_builder.h"

#include "dpi_scale.h"
#include "readable_grey.h"

#include "app/windows_text.h"

#include <commctrl.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace binx::win32 {

namespace {

using app::ControlKind;

DWORD StyleOf(const app::ControlEntry& entry) {
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (entry.ShownAtStart) style |= WS_VISIBLE;
  if (!entry.EnabledAtStart) style |= WS_DISABLED;
  if (entry.TabIndex >= 0) style |= WS_TABSTOP;
  switch (entry.Kind) {
    case ControlKind::Button:
      return style | BS_PUSHBUTTON;
    case ControlKind::GroupBox:
      return style | BS_GROUPBOX;
    case ControlKind::Label:
      // A file called "a&b.binx" is shown as it is called, with no mnemonic; the mouse
      // reaches the label, for its tooltip.
      return style | SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
    case ControlKind::CheckBox:
      return style | BS_AUTOCHECKBOX;
    case ControlKind::Edit:
      return style | ES_LEFT | ES_AUTOHSCROLL;
    case ControlKind::Memo:
      // Word wrap is a multi-line edit without horizontal scrolling.
      return style | ES_LEFT | ES_MULTILINE;
  }
  return style;
}

DWORD ExStyleOf(const app::ControlEntry& entry) {
  switch (entry.Kind) {
    case ControlKind::GroupBox:
      return WS_EX_CONTROLPARENT;
    case ControlKind::Edit:
    case ControlKind::Memo:
      return WS_EX_CLIENTEDGE;
    default:
      return 0;
  }
}

// Buttons send their notifications to their parent; a group passes them on to the window,
// which alone acts on them, together with the colour questions the window answers.
LRESULT CALLBACK GroupProcedure(HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR window) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam);
    case WM_ERASEBKGND: {
      // The group holds its controls, so the window's own background no longer shows through it.
      RECT client{};
      GetClientRect(group, &client);
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(reinterpret_cast<HWND>(window), WM_CTLCOLORSTATIC, wParam,
                                                         reinterpret_cast<LPARAM>(group)));
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCHITTEST:
      // A group box is transparent to the mouse, which would then miss what it holds.
      return HTCLIENT;
    default:
      return DefSubclassProc(group, message, wParam, lParam);
  }
}

// A control's place in the tab order, for the z-order of its parent's children: its own, a
// group's that of the first control it holds, a label's that of the control made after it,
// which it names.
int TabKey(std::span<const app::ControlEntry* const> entries, std::size_t index) {
  const app::ControlEntry& entry = *entries[index];
  if (entry.TabIndex >= 0) return entry.TabIndex;
  int key = -1;
  for (std::size_t later = index + 1; later < entries.size(); ++later) {
    const app::ControlEntry& other = *entries[later];
    const bool inside = other.Parent != nullptr && std::string_view(other.Parent) == entry.Name;
    const bool sibling = (other.Parent == nullptr) == (entry.Parent == nullptr) &&
                         (entry.Parent == nullptr || std::string_view(other.Parent) == entry.Parent);
    if (entry.Kind == ControlKind::GroupBox ? inside : sibling) {
      if (other.TabIndex >= 0 && (key < 0 || other.TabIndex < key)) key = other.TabIndex;
      if (entry.Kind != ControlKind::GroupBox && key >= 0) break;
    }
  }
  return key;
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::GroupBox:
    case ControlKind::CheckBox:
      return WC_BUTTONW;
    case ControlKind::Label:
      return WC_STATICW;
    case ControlKind::Edit:
    case ControlKind::Memo:
      return WC_EDITW;
  }
  return WC_STATICW;
}

int ControlId(std::size_t index) { return 1000 + static_cast<int>(index); }

std::vector<BuiltControl> BuildControls(HWND window, std::span<const app::ControlEntry* const> entries) {
  std::vector<BuiltControl> built;
  built.reserve(entries.size());
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const app::ControlEntry& entry = *entries[index];
    const HWND parent = entry.Parent == nullptr ? window : Find(built, entry.Parent);
    const HWND control =
        CreateWindowExW(ExStyleOf(entry), ClassOf(entry.Kind), app::WideFromUtf8(entry.Caption).c_str(), StyleOf(entry),
                        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(index))), instance, nullptr);
    if (control == nullptr) throw std::runtime_error("the window's controls could not be made");
    if (entry.Kind == ControlKind::GroupBox) SetWindowSubclass(control, GroupProcedure, 1, reinterpret_cast<DWORD_PTR>(window));
    if (entry.Kind == ControlKind::Edit || entry.Kind == ControlKind::Memo || entry.Kind == ControlKind::CheckBox) {
      DrawReadableWhenDisabled(control);
    }
    built.push_back({&entry, control});
  }

  // Tab and Shift+Tab follow the z-order of each parent's children.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<int> keys(entries.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = TabKey(entries, i);
    if (keys[i] < 0) keys[i] = std::numeric_limits<int>::max();
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  for (std::size_t index : order) {
    SetWindowPos(built[index].Handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  return built;
}

void SizeLabelToText(const BuiltControl& label, UINT dpi) {
  const std::wstring text = TextOf(label.Handle);
  HDC dc = GetDC(label.Handle);
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label.Handle, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, oldFont);
  ReleaseDC(label.Handle, dc);
  // An empty label keeps the height of a line, as a label sized to its text does.
  SetWindowPos(label.Handle, nullptr, Scaled(label.Entry->Left, dpi), Scaled(label.Entry->Top, dpi), size.cx,
               metrics.tmHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void LayOut(std::span<const BuiltControl> controls, UINT dpi) {
  for (const BuiltControl& control : controls) {
    const app::ControlEntry& entry = *control.Entry;
    if (entry.Kind == ControlKind::Label) {
      SizeLabelToText(control, dpi);
    } else {
      SetWindowPos(control.Handle, nullptr, Scaled(entry.Left, dpi), Scaled(entry.Top, dpi), Scaled(entry.Width, dpi),
                   Scaled(entry.Height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

HWND Find(std::span<const BuiltControl> controls, std::string_view name) {
  for (const BuiltControl& control : controls) {
    if (name == control.Entry->Name) return control.Handle;
  }
  throw std::out_of_range("no control of that name");
}

}  // namespace binx::win32
