#include "count_plot.h"

#include "dpi_scale.h"
#include "locale_separator.h"
#include "readable_grey.h"

#include "app/atomic_save.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/record_counts.h"
#include "app/windows_text.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

using binx::win32::PlotPrompts;
using binx::win32::Scaled;

constexpr wchar_t kClassName[] = L"TCountPlot";

// Every length at 96 dpi.
constexpr int kSideWidth = 200;
constexpr int kGap = 8;
// How near the pointer must come to a mark for its tooltip, and the least band taken for a
// drag rather than a click, in device-independent pixels.
constexpr double kMarkReach = 6.0;
constexpr double kLeastBand = 3.0;

enum class Kind { Button, CheckBox, Label, Choice };
struct ChildEntry {
  const char* Name;
  Kind ControlKind;
  const wchar_t* Text;
  int Height;  // at 96 dpi; 0 for the rest of the column
};
// The column at the plot's right, from the top; each label just before the control it names.
constexpr ChildEntry kChildren[] = {
    {"chkLogCounts", Kind::CheckBox, L"Logarithmic count axis", 17},
    {"lblNormalise", Kind::Label, L"Counts shown:", 15},
    {"cboNormalise", Kind::Choice, L"", 23},
    {"btnResetZoom", Kind::Button, L"Reset zoom", 23},
    {"lblPictureSize", Kind::Label, L"Picture size:", 15},
    {"cboPictureSize", Kind::Choice, L"", 23},
    {"btnExportPlot", Kind::Button, L"Save plot\u2026", 23},
    {"btnExportCsv", Kind::Button, L"Save channels\u2026", 23},
    {"lblLargestChange", Kind::Label, L"", 28},
    {"lblReadout", Kind::Label, L"", 110},
    {"lblPlotNote", Kind::Label, L"", 0},
};
constexpr const wchar_t* kNormaliseChoices[] = {L"as counted", L"each over its first channel",
                                                 L"each over its largest count"};
constexpr binx::app::Normalise kNormalised[] = {binx::app::Normalise::None, binx::app::Normalise::FirstChannel,
                                                binx::app::Normalise::Maximum};

std::wstring Wide(std::string_view text) { return binx::app::WideFromUtf8(text); }

// Static controls break lines at a line feed only after a carriage return.
std::wstring LabelText(std::string_view text) {
  std::wstring wide;
  for (const wchar_t c : Wide(text)) {
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

TCountPlot::ShownAxis Shown(const binx::app::SceneAxis& axis) {
  return {axis.Shown, axis.Title, {axis.Low, axis.High}, axis.Ticks};
}

}  // namespace

TCountPlot::TCountPlot(HWND parent, int id) : Prompts(&binx::win32::SystemPlotPrompts()) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Once for the program: a second plot finds the class registered.
  static const bool registered = [instance] {
    binx::win32::RegisterFormClass(instance, kClassName, &binx::win32::WindowProcedure<TCountPlot>, 0,
                                   "the plot's class could not be registered");
    return true;
  }();
  (void)registered;
  // Drawn whole into a bitmap first, so nothing flickers; the children are left out of it.
  CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  if (Window == nullptr) throw std::runtime_error("the plot could not be made");

  for (const ChildEntry& child : kChildren) {
    const wchar_t* className = child.ControlKind == Kind::Label    ? WC_STATICW
                               : child.ControlKind == Kind::Choice ? WC_COMBOBOXW
                                                                   : WC_BUTTONW;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (child.ControlKind == Kind::Button) style |= WS_TABSTOP | BS_PUSHBUTTON;
    if (child.ControlKind == Kind::CheckBox) style |= WS_TABSTOP | BS_AUTOCHECKBOX;
    if (child.ControlKind == Kind::Choice) style |= WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
    if (child.ControlKind == Kind::Label) style |= SS_LEFT | SS_NOPREFIX;
    const HWND control =
        CreateWindowExW(0, className, child.Text, style, 0, 0, 0, 0, Window, nullptr, instance, nullptr);
    if (control == nullptr) throw std::runtime_error("the plot's controls could not be made");
    Controls.emplace_back(child.Name, control);
  }
  for (const wchar_t* choice : kNormaliseChoices) {
    SendMessageW(Control("cboNormalise"), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
  }
  for (const binx::win32::PictureChoice& choice : binx::win32::PictureChoices()) {
    SendMessageW(Control("cboPictureSize"), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.Text));
  }
  SendMessageW(Control("cboNormalise"), CB_SETCURSEL, 0, 0);
  SendMessageW(Control("cboPictureSize"), CB_SETCURSEL, 0, 0);

  Tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, instance, nullptr);
  // A mark's reason follows the pointer; the button's hint is the system's usual tooltip.
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = Window;
  tool.uId = 1;
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(Tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  TTTOOLINFOW hint{};
  hint.cbSize = sizeof hint;
  hint.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  hint.hwnd = Window;
  hint.uId = reinterpret_cast<UINT_PTR>(Control("btnResetZoom"));
  hint.lpszText = const_cast<wchar_t*>(L"Drag a rectangle over the counts to zoom in");
  SendMessageW(Tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&hint));

  ApplyDpi(binx::win32::WindowDpi(Window));
  Clear(L"");
}

TCountPlot::~TCountPlot() {
  if (Window != nullptr) {
    const HWND window = std::exchange(Window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

HWND TCountPlot::Control(std::string_view name) const {
  for (const auto& [controlName, handle] : Controls) {
    if (name == controlName) return handle;
  }
  return nullptr;
}

void TCountPlot::SetPrompts(binx::win32::PlotPrompts& prompts) { Prompts = &prompts; }

void TCountPlot::SetExportSource(binx::app::ExportSource source) { Source = std::move(source); }

void TCountPlot::Plot(binx::app::OverlayContent content, const std::wstring& note) {
  Content = std::move(content);
  Separator = binx::win32::UserDecimalSeparator();
  Group = binx::app::AxisGroupSeparator(Separator, binx::win32::UserThousandsSeparator());
  Note = note;
  // A new plot starts unzoomed.
  Zoom.Reset();
  Dragging = false;
  HideTip();
  SetWindowTextW(Control("lblReadout"), L"");
  static const binx::app::RecordCounts none;
  SetWindowTextW(
      Control("lblLargestChange"),
      Wide(binx::app::LargestChangeText(Content.Records.empty() ? none : Content.Records.front().Counts, Separator))
          .c_str());
  for (const char* button : {"btnResetZoom", "btnExportPlot", "btnExportCsv"}) {
    EnableWindow(Control(button), HasCurves());
  }
  Layout();
}

void TCountPlot::Clear(const std::wstring& note) { Plot(binx::app::OverlayContent{}, note); }

void TCountPlot::ApplyDpi(UINT dpi) {
  Dpi = dpi;
  Font = binx::win32::WindowFont(dpi);
  Fonts = std::make_unique<binx::win32::SceneFonts>(Font.Handle(), static_cast<double>(dpi) / binx::win32::kDesignDpi);
  binx::win32::SetFontOfTree(Window, Font.Handle());
  SendMessageW(Tip, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
  Layout();
}

void TCountPlot::Layout() {
  RECT client{};
  GetClientRect(Window, &client);
  const int gap = Scaled(kGap, Dpi);
  const int side = Scaled(kSideWidth, Dpi);
  Area = {std::max<int>(0, client.right - side - 2 * gap), client.bottom};

  int top = gap;
  for (std::size_t i = 0; i < Controls.size(); ++i) {
    const int rest = std::max(0, static_cast<int>(client.bottom) - gap - top);
    const int tall = kChildren[i].Height != 0 ? std::min(Scaled(kChildren[i].Height, Dpi), rest) : rest;
    // A choice's height is its list's when dropped down.
    const int placed = kChildren[i].ControlKind == Kind::Choice ? Scaled(120, Dpi) : tall;
    MoveWindow(Controls[i].second, Area.cx + gap, top, side, placed, TRUE);
    top += tall + Scaled(kChildren[i].ControlKind == Kind::Label ? 1 : 6, Dpi);
  }
  ViewChanged();
}

binx::app::SceneOptions TCountPlot::Options() const {
  binx::app::SceneOptions options;
  options.Width = Area.cx / Fonts->Scale();
  options.Height = Area.cy / Fonts->Scale();
  options.LogCounts = SendMessageW(Control("chkLogCounts"), BM_GETCHECK, 0, 0) == BST_CHECKED;
  const LRESULT normalised = SendMessageW(Control("cboNormalise"), CB_GETCURSEL, 0, 0);
  options.Normalised = normalised > 0 && normalised < 3 ? kNormalised[normalised] : binx::app::Normalise::None;
  options.Zoom = Zoom.Current();
  options.Decimal = Separator;
  options.Group = Group;
  options.PixelsPerDip = Fonts->Scale();
  options.Palette = {binx::win32::RgbOf(GetSysColor(COLOR_WINDOW)), binx::win32::RgbOf(GetSysColor(COLOR_WINDOWTEXT))};
  return options;
}

void TCountPlot::ViewChanged() {
  HDC dc = GetDC(Window);
  const binx::win32::GdiTextMeasure measure(dc, *Fonts);
  Scene = binx::app::BuildPlotScene(Content, Options(), measure);
  ReleaseDC(Window, dc);
  std::wstring note = Note;
  if (!Scene.Note.empty()) note += (note.empty() ? L"" : L"\r\n") + LabelText(Scene.Note);
  SetWindowTextW(Control("lblPlotNote"), note.c_str());
  HideTip();
  InvalidateRect(Window, nullptr, FALSE);
}

binx::app::ScenePoint TCountPlot::Dips(POINT at) const {
  return {at.x / Fonts->Scale(), at.y / Fonts->Scale()};
}

RECT TCountPlot::PixelsOf(const binx::app::SceneRect& rect) const {
  return {binx::win32::DevicePixels(rect.Left, *Fonts), binx::win32::DevicePixels(rect.Top, *Fonts),
          binx::win32::DevicePixels(rect.Right, *Fonts), binx::win32::DevicePixels(rect.Bottom, *Fonts)};
}

TCountPlot::ShownAxis TCountPlot::XAxis() const { return Shown(Scene.XAxis); }
TCountPlot::ShownAxis TCountPlot::CountAxis() const { return Shown(Scene.CountAxis); }
TCountPlot::ShownAxis TCountPlot::ChangeAxis() const { return Shown(Scene.ChangeAxis); }

std::vector<std::string> TCountPlot::LegendNames() const {
  std::vector<std::string> names;
  for (const binx::app::SceneLegendEntry& entry : Scene.Legend) names.push_back(entry.Name);
  return names;
}

std::wstring TCountPlot::MarkTip() const { return TipShown ? TipText : std::wstring(); }

void TCountPlot::Paint(HDC target) const {
  RECT client{};
  GetClientRect(Window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
  const HGDIOBJ before = SelectObject(dc, bitmap);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  {
    // The scene may be taller than the plot's place (a long legend in a low window): the
    // place shows its top.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, Area.cx, Area.cy);
    binx::win32::PaintScene(dc, Scene, *Fonts);
    RestoreDC(dc, saved);
  }
  if (Dragging) {
    const RECT band{std::min(DragFrom.x, DragTo.x), std::min(DragFrom.y, DragTo.y), std::max(DragFrom.x, DragTo.x),
                    std::max(DragFrom.y, DragTo.y)};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &band);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(dc, before);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void TCountPlot::ShowTip(const std::wstring& text, POINT at) {
  TipText = text;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Window;
  tool.uId = 1;
  tool.lpszText = TipText.data();
  SendMessageW(Tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  POINT screen{at.x + Scaled(12, Dpi), at.y + Scaled(16, Dpi)};
  ClientToScreen(Window, &screen);
  SendMessageW(Tip, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
  SendMessageW(Tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  TipShown = true;
}

void TCountPlot::HideTip() {
  if (!TipShown) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Window;
  tool.uId = 1;
  SendMessageW(Tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  TipShown = false;
  TipText.clear();
}

void TCountPlot::MouseMove(POINT at) {
  if (!TrackingLeave) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Window, 0};
    TrackMouseEvent(&track);
    TrackingLeave = true;
  }
  const RECT frame = CountsFrame();
  if (Dragging) {
    DragTo = {std::clamp(at.x, frame.left, frame.right), std::clamp(at.y, frame.top, frame.bottom)};
    InvalidateRect(Window, nullptr, FALSE);
  }
  const std::string readout = HasCurves() ? binx::app::SceneReadout(Content, Scene, Dips(at), Separator) : "";
  SetWindowTextW(Control("lblReadout"), LabelText(readout).c_str());

  const std::optional<binx::app::SceneMarkHit> nearest = binx::app::MarkNear(Scene, Dips(at), kMarkReach);
  if (!nearest) {
    HideTip();
  } else {
    const std::wstring text = Wide(binx::app::MarkTip(Content, *nearest));
    if (!TipShown || text != TipText) ShowTip(text, at);
  }
}

void TCountPlot::MouseUp(POINT at) {
  if (!Dragging) return;
  Dragging = false;
  ReleaseCapture();
  InvalidateRect(Window, nullptr, FALSE);
  if (const std::optional<binx::app::PlotView> view =
          binx::app::BandView(Scene.Counts, Dips(DragFrom), Dips(at), kLeastBand)) {
    Zoom.Push(*view);
    ViewChanged();
  }
}

binx::win32::PictureSize TCountPlot::ChosenSize() const {
  const LRESULT chosen = SendMessageW(Control("cboPictureSize"), CB_GETCURSEL, 0, 0);
  const auto choices = binx::win32::PictureChoices();
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= choices.size()) return choices.front().Size;
  return choices[static_cast<std::size_t>(chosen)].Size;
}

void TCountPlot::WritePng(const std::wstring& path, binx::win32::PictureSize size) const {
  if (size.Width == 0) size = {static_cast<int>(Area.cx), static_cast<int>(Area.cy), Dpi};
  binx::app::SceneOptions options = Options();
  // The view as shown, whatever its size: the zoom is in the data's units.
  const std::vector<std::uint8_t> png = binx::win32::ScenePng(Content, options, Source, size);
  binx::app::SaveAtomically(std::filesystem::path(path), png, binx::app::ReaderWait::FailAtOnce);
}

void TCountPlot::WriteCsv(const std::wstring& path) const {
  const std::string text =
      binx::app::CountsCsv(Source, HasCurves() ? Content.Records.front().Counts : binx::app::RecordCounts{});
  binx::app::SaveAtomically(std::filesystem::path(path),
                            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                            binx::app::ReaderWait::FailAtOnce);
}

bool TCountPlot::ExportPng(const std::wstring& path) const { return ExportPng(path, ChosenSize()); }

bool TCountPlot::ExportPng(const std::wstring& path, binx::win32::PictureSize size) const {
  try {
    WritePng(path, size);
    return true;
  } catch (...) {
    return false;
  }
}

bool TCountPlot::ExportCsv(const std::wstring& path) const {
  try {
    WriteCsv(path);
    return true;
  } catch (...) {
    return false;
  }
}

void TCountPlot::ExportClicked(PlotPrompts::Export kind) {
  const bool png = kind == PlotPrompts::Export::Png;
  const std::filesystem::path opened(Wide(Source.FileName));
  const std::optional<std::wstring> path = Prompts->ChooseExportPath(
      Window, kind, opened.parent_path().wstring(), Wide(binx::app::ExportFileName(Source, png ? "png" : "csv")));
  if (!path) return;
  try {
    if (png) {
      WritePng(*path, ChosenSize());
    } else {
      WriteCsv(*path);
    }
  } catch (...) {
    Prompts->ShowError(Window, png ? "Save plot" : "Save channels",
                       binx::app::WithFullStop(binx::app::CurrentFailure().Message));
  }
}

LRESULT TCountPlot::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(Window, &paint);
      Paint(dc);
      EndPaint(Window, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      // Paint covers all of it.
      return 1;
    case WM_SIZE:
      // After WM_DPICHANGED the owner places the plot anew at the new density.
      if (binx::win32::WindowDpi(Window) != Dpi) {
        ApplyDpi(binx::win32::WindowDpi(Window));
      } else {
        Layout();
      }
      return 0;
    case WM_DPICHANGED_AFTERPARENT:
      ApplyDpi(binx::win32::WindowDpi(Window));
      return 0;
    case WM_COMMAND: {
      const auto from = reinterpret_cast<HWND>(lParam);
      if (from == nullptr) return 0;
      if (from == Control("cboNormalise") && HIWORD(wParam) == CBN_SELCHANGE) {
        // Other counts start unzoomed, as another count axis does.
        Zoom.Reset();
        ViewChanged();
      }
      if (HIWORD(wParam) != BN_CLICKED) return 0;
      if (from == Control("chkLogCounts") || from == Control("btnResetZoom")) {
        Zoom.Reset();
        ViewChanged();
      } else if (from == Control("btnExportPlot")) {
        ExportClicked(PlotPrompts::Export::Png);
      } else if (from == Control("btnExportCsv")) {
        ExportClicked(PlotPrompts::Export::Csv);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      MouseMove(at);
      return 0;
    case WM_MOUSELEAVE:
      TrackingLeave = false;
      SetWindowTextW(Control("lblReadout"), L"");
      HideTip();
      return 0;
    case WM_LBUTTONDOWN:
      if (HasCurves()) {
        const RECT frame = CountsFrame();
        if (PtInRect(&frame, at) != FALSE) {
          Dragging = true;
          DragFrom = DragTo = at;
          SetCapture(Window);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      MouseUp(at);
      return 0;
    case WM_CAPTURECHANGED:
      if (Dragging && reinterpret_cast<HWND>(lParam) != Window) {
        Dragging = false;
        InvalidateRect(Window, nullptr, FALSE);
      }
      return 0;
    case WM_RBUTTONUP:
      // One zoom back.
      if (Zoom.Back()) ViewChanged();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return binx::win32::FaceColours(wParam);
    case WM_NCDESTROY:
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      Window = nullptr;
      return 0;
    default:
      return DefWindowProcW(Window, message, wParam, lParam);
  }
}
