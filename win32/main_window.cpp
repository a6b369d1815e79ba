#include "main_window.h"

#include "dpi_scale.h"
#include "readable_grey.h"
#include "locale_separator.h"

#include "app/error_text.h"
#include "app/failure.h"
#include "app/main_window_controls.h"
#include "app/windows_text.h"
#include "core/extended_float.h"

#include <commctrl.h>
#include <shellapi.h>

#include <stdexcept>
#include <utility>

namespace {

using binx::app::ControlKind;

constexpr wchar_t kClassName[] = L"TForm1";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
// Above WM_USER, which IsDialogMessageW uses for its own questions.
constexpr UINT kOpenPending = WM_APP + 1;
// The background of edtDT_Out while a save would refuse its text.
constexpr COLORREF kProblemBackground = RGB(0xff, 0xd0, 0xd0);
constexpr int kApplicationIcon = 1;

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsPushButton(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(className, WC_BUTTONW) == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The help and records windows take no input while a dialog or box of the main window is up,
// which by itself disables only the main window.
class OwnedWindowsDisabled {
 public:
  OwnedWindowsDisabled(HWND help, HWND records) {
    for (HWND window : {help, records}) {
      if (window != nullptr && EnableWindow(window, FALSE) == 0) Disabled.push_back(window);
    }
  }
  ~OwnedWindowsDisabled() {
    for (HWND window : Disabled) EnableWindow(window, TRUE);
  }
  OwnedWindowsDisabled(const OwnedWindowsDisabled&) = delete;
  OwnedWindowsDisabled& operator=(const OwnedWindowsDisabled&) = delete;

 private:
  std::vector<HWND> Disabled;  // those that were enabled
};

}  // namespace

class TForm1::ModelDialogs final : public binx::app::MainWindowDialogs {
 public:
  explicit ModelDialogs(TForm1& form) : Form(form) {}

  std::optional<std::string> ChooseOpenPath() override {
    const OwnedWindowsDisabled modal(HelpHandle(), RecordsHandle());
    return Form.Prompts.ChooseOpenPath(Form.Window);
  }
  std::optional<std::string> ChooseSavePath(const std::string& initialDirectory, const std::string& fileName) override {
    const OwnedWindowsDisabled modal(HelpHandle(), RecordsHandle());
    return Form.Prompts.ChooseSavePath(Form.Window, initialDirectory, fileName);
  }
  void ShowInformation(const std::string& caption, const std::string& text) override {
    const OwnedWindowsDisabled modal(HelpHandle(), RecordsHandle());
    Form.Prompts.ShowInformation(Form.Window, caption, text);
  }
  void ShowError(const std::string& caption, const std::string& text) override {
    const OwnedWindowsDisabled modal(HelpHandle(), RecordsHandle());
    Form.Prompts.ShowError(Form.Window, caption, text);
  }
  void SetBusy(bool busy) override { Form.Prompts.SetBusy(busy); }
  void ControlsChanged() override { Form.ShowModel(); }

 private:
  HWND HelpHandle() const { return Form.Help != nullptr ? Form.Help->Handle() : nullptr; }
  HWND RecordsHandle() const { return Form.Records != nullptr ? Form.Records->Handle() : nullptr; }

  TForm1& Form;
};

TForm1::TForm1(binx::win32::UserPrompts& prompts, std::string applicationTitle)
    : TForm1(prompts, std::move(applicationTitle), binx::win32::UserDecimalSeparator()) {}

TForm1::TForm1(binx::win32::UserPrompts& prompts, std::string applicationTitle, std::string decimalSeparator)
    : Prompts(prompts),
      Title(applicationTitle),
      Dialogs(std::make_unique<ModelDialogs>(*this)),
      WindowModel(*Dialogs, std::move(applicationTitle), decimalSeparator),
      DecimalSeparator(std::move(decimalSeparator)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Once for the program: a second window of the class finds it registered.
  static const bool registered = [instance] {
    binx::win32::RegisterFormClass(instance, kClassName, &binx::win32::WindowProcedure<TForm1>, kApplicationIcon,
                                   "the main window's class could not be registered");
    return true;
  }();
  (void)registered;
  const binx::app::WindowEntry& entry = binx::app::MainWindow();
  Window = CreateWindowExW(kExStyle, kClassName, binx::app::WideFromUtf8(entry.Caption).c_str(), kStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
  if (Window == nullptr) throw std::runtime_error("the main window could not be made");

  std::vector<const binx::app::ControlEntry*> entries;
  for (const binx::app::ControlEntry& control : binx::app::MainWindowControls()) entries.push_back(&control);
  Controls = binx::win32::BuildControls(Window, entries);

  Tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, instance, nullptr);
  AddTip(Control("edtDT_Out"));
  AddTip(Control("lblBINfilename"));

  ProblemBrush = CreateSolidBrush(kProblemBackground);
  DragAcceptFiles(Window, TRUE);
  ApplyDpi(binx::win32::WindowDpi(Window));
  ShowModel();
  Help = std::make_unique<TfrmHelp>(Window);
}

TForm1::~TForm1() {
  Records.reset();
  Help.reset();
  if (Window != nullptr) {
    const HWND window = std::exchange(Window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  if (ProblemBrush != nullptr) DeleteObject(ProblemBrush);
}

HWND TForm1::Control(std::string_view name) const { return binx::win32::Find(Controls, name); }

std::wstring TForm1::TipText(std::string_view control) const {
  wchar_t text[1024] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Window;
  tool.uId = reinterpret_cast<UINT_PTR>(Control(control));
  tool.lpszText = text;
  SendMessageW(Tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
  return text;
}

void TForm1::AddTip(HWND control) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(Tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::SetTip(HWND control, std::wstring& text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(Tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::OpenWhenRunning(std::string path) {
  PendingOpen = std::move(path);
  PostMessageW(Window, kOpenPending, 0, 0);
}

bool TForm1::PreTranslate(MSG& message) {
  if (Window == nullptr) return false;
  const HWND help = Help != nullptr ? Help->Handle() : nullptr;
  const HWND records = Records != nullptr ? Records->Handle() : nullptr;
  if ((message.message == WM_KEYDOWN || message.message == WM_CHAR) && message.wParam == VK_RETURN) {
    const HWND focus = GetFocus();
    const bool ours = focus != nullptr && (IsChild(Window, focus) || (help != nullptr && IsChild(help, focus)) ||
                                           (records != nullptr && IsChild(records, focus)));
    if (ours && IsPushButton(focus)) {
      if (message.message == WM_KEYDOWN) SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
  }
  if (IsDialogMessageW(Window, &message)) return true;
  if (help != nullptr && IsDialogMessageW(help, &message)) return true;
  return Records != nullptr && Records->PreTranslate(message);
}

template <typename Action>
void TForm1::Guarded(Action&& action) {
  try {
    // A GUI thread on Windows x64 may run in 53-bit precision; the model's arithmetic is 64-bit.
    const binx::ExtendedPrecisionScope precision;
    std::forward<Action>(action)();
  } catch (...) {
    try {
      const OwnedWindowsDisabled modal(Help != nullptr ? Help->Handle() : nullptr,
                                       Records != nullptr ? Records->Handle() : nullptr);
      Prompts.ShowError(Window, Title, binx::app::WithFullStop(binx::app::CurrentFailure().Message));
    } catch (...) {
      // Nothing more can be told; the window goes on as it is.
    }
  }
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLOREDIT:
      if (!Problem.empty() && reinterpret_cast<HWND>(lParam) == Control("edtDT_Out")) {
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), kProblemBackground);
        return reinterpret_cast<LRESULT>(ProblemBrush);
      }
      return DefWindowProcW(Window, message, wParam, lParam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return binx::win32::FaceColours(wParam);
    case WM_ACTIVATE:
      Activated(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_DROPFILES:
      Dropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kOpenPending:
      Guarded([this] { WindowModel.OpenFile(std::exchange(PendingOpen, std::string())); });
      return 0;
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wParam));
      binx::win32::MoveToSuggestedRect(Window, lParam);
      return 0;
    case WM_DESTROY:
      if (Destroyed) Destroyed();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      Window = nullptr;
      return 0;
    default:
      return DefWindowProcW(Window, message, wParam, lParam);
  }
}

void TForm1::Command(HWND from, WORD code) {
  if (Showing) return;
  if (code == BN_CLICKED && from == Control("btnHelp")) {
    Guarded([this] { Help->ShowInFront(); });
  } else if (code == BN_CLICKED && from == Control("btnRecords")) {
    btnRecordsClick();
  } else if (code == BN_CLICKED && from == Control("btnOpen")) {
    Guarded([this] { WindowModel.ClickOpen(); });
  } else if (code == BN_CLICKED && from == Control("btnSave")) {
    Guarded([this] { WindowModel.ClickSave(); });
  } else if (code == BN_CLICKED && from == Control("chkDTenabledOut")) {
    const bool checked = SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Guarded([this, checked] {
      WindowModel.SetOutputChecked(checked);
      PassOutputSettings();
    });
  } else if (code == EN_CHANGE && from == Control("edtDT_Out")) {
    std::string text = binx::app::Utf8FromWide(TextOf(from));
    Guarded([this, &text] {
      WindowModel.SetOutputText(std::move(text));
      PassOutputSettings();
    });
  }
}

void TForm1::Dropped(HDROP drop) {
  std::vector<std::string> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    std::wstring file(DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
    file.resize(DragQueryFileW(drop, index, file.data(), static_cast<UINT>(file.size())));
    files.push_back(binx::app::Utf8FromWide(file));
  }
  DragFinish(drop);
  if (const std::optional<std::string> file = binx::app::MainWindowModel::DroppedFile(files)) {
    Guarded([this, &file] { WindowModel.OpenFile(*file); });
  }
}

void TForm1::Activated(bool active) {
  if (!active) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Window, focus)) LastFocus = focus;
    return;
  }
  // The first time btnHelp, the first in tab order; after that where the user left it.
  HWND target = LastFocus;
  if (target == nullptr || !IsWindowVisible(target) || !IsWindowEnabled(target)) {
    target = GetNextDlgTabItem(Window, nullptr, FALSE);
  }
  if (target != nullptr) SetFocus(target);
}

void TForm1::ApplyDpi(UINT dpi) {
  Dpi = dpi;
  Font = binx::win32::WindowFont(dpi);
  binx::win32::SetFontOfTree(Window, Font.Handle());
  SendMessageW(Tip, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
  binx::win32::LayOut(Controls, dpi);
  if (!Controls.empty()) UpdatePathTip();
  const binx::app::WindowEntry& entry = binx::app::MainWindow();
  const SIZE size = binx::win32::OuterSize(entry.ClientWidth, entry.ClientHeight, kStyle, kExStyle, dpi);
  SetWindowPos(Window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TForm1::ShowModel() {
  if (Controls.empty()) return;
  Showing = true;
  struct Done {
    bool& Flag;
    ~Done() { Flag = false; }
  } done{Showing};
  for (const binx::win32::BuiltControl& control : Controls) {
    const binx::app::ControlState& state = WindowModel.Control(control.Entry->Name);
    const std::wstring text = binx::app::WideFromUtf8(state.Text);
    if (TextOf(control.Handle) != text) {
      SetWindowTextW(control.Handle, text.c_str());
      if (control.Entry->Kind == ControlKind::Label) binx::win32::SizeLabelToText(control, Dpi);
    }
    if (std::string_view(control.Entry->Name) == "lblBINfilename") UpdatePathTip();
    if (control.Entry->Kind == ControlKind::CheckBox) {
      SendMessageW(control.Handle, BM_SETCHECK, state.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    if ((IsWindowEnabled(control.Handle) != FALSE) != state.Enabled) EnableWindow(control.Handle, state.Enabled);
    const bool shown = (GetWindowLongPtrW(control.Handle, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != state.Shown) ShowWindow(control.Handle, state.Shown ? SW_SHOWNA : SW_HIDE);
    if (std::string_view(control.Entry->Name) == "edtDT_Out") SetProblem(state.Problem);
  }
  if (WindowModel.FileRevision() != RecordsRevision) RefreshRecords();
}

void TForm1::btnRecordsClick() {
  Guarded([this] {
    if (Records == nullptr) {
      Records = std::make_unique<TfrmRecords>(Window, DecimalSeparator, binx::win32::UserThousandsSeparator());
      RefreshRecords();
      PassOutputSettings();
    }
    Records->ShowInFront();
  });
}

void TForm1::RefreshRecords() {
  RecordsRevision = WindowModel.FileRevision();
  if (Records != nullptr) Records->Follow(WindowModel);
}

void TForm1::PassOutputSettings() {
  if (Records != nullptr) Records->SetOutput(WindowModel.Output());
}

void TForm1::SetProblem(const std::string& problem) {
  std::wstring wide = binx::app::WideFromUtf8(problem);
  if (wide == Problem) return;
  Problem = std::move(wide);
  SetTip(Control("edtDT_Out"), Problem);
  InvalidateRect(Control("edtDT_Out"), nullptr, TRUE);
}

void TForm1::UpdatePathTip() {
  // The label grows to the right without wrapping; where its group cuts it off, the whole
  // path is still there to read.
  const HWND label = Control("lblBINfilename");
  RECT place{};
  GetWindowRect(label, &place);
  MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&place), 2);
  RECT group{};
  GetClientRect(GetParent(label), &group);
  PathTip = place.right > group.right ? TextOf(label) : std::wstring();
  SetTip(label, PathTip);
}
