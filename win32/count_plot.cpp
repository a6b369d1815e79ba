#include "count_plot.h"

#include "dpi_scale.h"
#include "readable_grey.h"
#include "locale_separator.h"

#include "app/atomic_save.h"
#include "app/curve_points.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/record_counts.h"
#include "app/windows_text.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

using binx::app::AxisTick;
using binx::app::CurvePoint;
using binx::win32::PlotPrompts;
using binx::win32::Scaled;

// The change view's least height at 96 dpi: its ticks and title, not crowded.
constexpr int kLeastChangeHeight = 110;
constexpr wchar_t kClassName[] = L"TCountPlot";
// The marks' colours as the Qt plot has them, 0xRRGGBB as a curve's.
constexpr binx::app::CurveStyle kFailMark{0xc00000, 1.0};
constexpr binx::app::CurveStyle kNearMark{0xe08000, 1.0};
constexpr char kFailName[] = "correction fails";
constexpr char kNearName[] = "correction at least doubles";
// As many steps as the Qt plot's axes take.
constexpr int kMaxSteps = 8;

// Every length at 96 dpi.
constexpr int kSideWidth = 200;
constexpr int kGap = 8;
constexpr int kTickLength = 4;
// The change per channel's line, as the Qt plot draws it.
constexpr double kChangeWidth = 1.5;
constexpr int kMarkRadius = 4;
// How near the pointer must come to a mark for its tooltip.
constexpr int kMarkReach = 6;
// A smaller drag is taken for a click.
constexpr int kLeastBand = 3;

enum class Kind { Button, CheckBox, Label };
struct ChildEntry {
  const char* Name;
  Kind ControlKind;
  const wchar_t* Text;
  int Height;  // at 96 dpi; 0 for the rest of the column
};
// The column at the plot's right, from the top, as the Qt plot has it.
constexpr ChildEntry kChildren[] = {
    {"chkLogCounts", Kind::CheckBox, L"Logarithmic count axis", 17},
    {"btnResetZoom", Kind::Button, L"Reset zoom", 23},
    {"btnExportPlot", Kind::Button, L"Save plot\u2026", 23},
    {"btnExportCsv", Kind::Button, L"Save channels\u2026", 23},
    {"lblLargestChange", Kind::Label, L"", 28},
    {"lblReadout", Kind::Label, L"", 110},
    {"lblPlotNote", Kind::Label, L"", 0},
};

COLORREF ColourOf(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// A colour between two, share of the way from first to second.
COLORREF Mix(COLORREF first, COLORREF second, double share) {
  const auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
  return RGB(channel(GetRValue(first), GetRValue(second)), channel(GetGValue(first), GetGValue(second)),
             channel(GetBValue(first), GetBValue(second)));
}

// GDI objects given back on every way out.
class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : Object(object) {}
  ~GdiObject() {
    if (Object != nullptr) DeleteObject(Object);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  [[nodiscard]] HGDIOBJ Get() const { return Object; }

 private:
  HGDIOBJ Object;
};

class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : Dc(dc), Before(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(Dc, Before); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC Dc;
  HGDIOBJ Before;
};

class SavedDc {
 public:
  explicit SavedDc(HDC dc) : Dc(dc), State(SaveDC(dc)) {}
  ~SavedDc() { RestoreDC(Dc, State); }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC Dc;
  int State;
};

// A line width pixels wide at 96 dpi, at least one; geometric, so that it keeps its width at
// any density. Round ends and joins close the seams between the runs a curve is stroked in.
HPEN CurvePen(COLORREF colour, double width, UINT dpi) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  const auto pixels = std::max<long>(1, std::lround(width * dpi / binx::win32::kDesignDpi));
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, static_cast<DWORD>(pixels), &brush, 0,
                      nullptr);
}

// Values onto the pixels of frame.
struct Mapping {
  RECT Frame;
  double XLow, XHigh, YLow, YHigh;
  bool LogY;

  [[nodiscard]] double Width() const { return Frame.right - Frame.left; }
  [[nodiscard]] double Height() const { return Frame.bottom - Frame.top; }
  [[nodiscard]] double Y(double y) const { return LogY ? std::log10(y) : y; }
  [[nodiscard]] double PixelX(double x) const {
    return XHigh == XLow ? Frame.left : Frame.left + (x - XLow) / (XHigh - XLow) * Width();
  }
  [[nodiscard]] double PixelY(double y) const {
    const double low = Y(YLow);
    const double high = Y(YHigh);
    return high == low ? Frame.bottom : Frame.bottom - (Y(y) - low) / (high - low) * Height();
  }
  [[nodiscard]] double ValueX(double pixel) const {
    return Width() == 0 ? XLow : XLow + (pixel - Frame.left) / Width() * (XHigh - XLow);
  }
  [[nodiscard]] double ValueY(double pixel) const {
    const double low = Y(YLow);
    const double high = Y(YHigh);
    const double value = Height() == 0 ? low : low + (Frame.bottom - pixel) / Height() * (high - low);
    return LogY ? std::pow(10.0, value) : value;
  }
};

// GDI takes coordinates of up to 2^27; a zoomed curve's next point outside can lie far beyond.
LONG Pixel(double value) {
  constexpr double kFar = 1 << 26;
  if (std::isnan(value)) return 0;
  return static_cast<LONG>(std::lround(std::clamp(value, -kFar, kFar)));
}

void DrawPolyline(HDC dc, const Mapping& map, const std::vector<CurvePoint>& points) {
  if (points.empty()) return;
  std::vector<POINT> pixels;
  pixels.reserve(points.size());
  for (const CurvePoint& point : points) pixels.push_back({Pixel(map.PixelX(point.X)), Pixel(map.PixelY(point.Y))});
  // A lone point is a line of no length, which GDI does not draw.
  if (pixels.size() == 1) pixels.push_back({pixels[0].x + 1, pixels[0].y});
  // Wine widens one polyline of a wide pen in a time that grows much faster than its length
  // (a thinned record of 10^6 channels took 0.27 s a paint, in runs of 16 points 0.03 s); the
  // runs share their ends, so the line stays whole.
  constexpr std::size_t kRun = 16;
  for (std::size_t start = 0; start + 1 < pixels.size(); start += kRun) {
    const std::size_t end = std::min(pixels.size(), start + kRun + 1);
    Polyline(dc, pixels.data() + start, static_cast<int>(end - start));
  }
}

SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void DrawTextAt(HDC dc, const std::wstring& text, int x, int y) {
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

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

struct Axes {
  std::vector<AxisTick> X;
  std::vector<AxisTick> Y;
};

// The grid, the ticks and their labels, the frame and both titles of one panel.
void DrawAxes(HDC dc, const Mapping& map, const Axes& axes, const std::wstring& xTitle, const std::wstring& yTitle,
              HFONT titleFont, int lineHeight, UINT dpi) {
  const RECT& frame = map.Frame;
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF face = GetSysColor(COLOR_WINDOW);
  const GdiObject grid(CreatePen(PS_SOLID, 1, Mix(face, text, 0.12)));
  const GdiObject line(CreatePen(PS_SOLID, 1, Mix(face, text, 0.6)));
  SetTextColor(dc, text);
  SetBkMode(dc, TRANSPARENT);
  const int tick = Scaled(kTickLength, dpi);
  {
    const Selected pen(dc, grid.Get());
    for (const AxisTick& t : axes.X) {
      const LONG x = Pixel(map.PixelX(t.Value));
      MoveToEx(dc, x, frame.top, nullptr);
      LineTo(dc, x, frame.bottom);
    }
    for (const AxisTick& t : axes.Y) {
      const LONG y = Pixel(map.PixelY(t.Value));
      MoveToEx(dc, frame.left, y, nullptr);
      LineTo(dc, frame.right, y);
    }
  }
  const Selected pen(dc, line.Get());
  const Selected brush(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, frame.left, frame.top, frame.right + 1, frame.bottom + 1);
  for (const AxisTick& t : axes.X) {
    const LONG x = Pixel(map.PixelX(t.Value));
    MoveToEx(dc, x, frame.bottom, nullptr);
    LineTo(dc, x, frame.bottom + tick);
    const std::wstring label = Wide(t.Label);
    DrawTextAt(dc, label, x - TextSize(dc, label).cx / 2, frame.bottom + tick + Scaled(1, dpi));
  }
  for (const AxisTick& t : axes.Y) {
    const LONG y = Pixel(map.PixelY(t.Value));
    MoveToEx(dc, frame.left - tick, y, nullptr);
    LineTo(dc, frame.left, y);
    const std::wstring label = Wide(t.Label);
    const SIZE size = TextSize(dc, label);
    DrawTextAt(dc, label, frame.left - tick - Scaled(2, dpi) - size.cx, y - size.cy / 2);
  }
  const SIZE xSize = TextSize(dc, xTitle);
  DrawTextAt(dc, xTitle, (frame.left + frame.right - xSize.cx) / 2, frame.bottom + tick + lineHeight + Scaled(3, dpi));
  // Turned a quarter to the left, the text runs upwards from its reference point.
  const Selected upright(dc, titleFont);
  const SIZE ySize = TextSize(dc, yTitle);
  DrawTextAt(dc, yTitle, Scaled(2, dpi), (frame.top + frame.bottom + ySize.cx) / 2);
}

// Every count of every plotted record, both as stored and as saved.
template <typename Visit>
void ForEachCount(const binx::app::OverlayContent& content, Visit&& visit) {
  for (const binx::app::OverlaidRecord& record : content.Records) {
    for (const std::int32_t c : record.Counts.Stored) visit(c);
    for (const std::int32_t c : record.Counts.Saved) visit(c);
  }
}

// A COM object released on every way out.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (Object != nullptr) Object->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  [[nodiscard]] T* operator->() const { return Object; }
  [[nodiscard]] T* Get() const { return Object; }
  [[nodiscard]] T** Out() { return &Object; }

 private:
  T* Object = nullptr;
};

void Check(HRESULT result) {
  if (FAILED(result)) throw std::runtime_error("The plot could not be encoded as PNG");
}

// COM for the thread, as long as the export takes, where the thread has none of its own.
class ComScope {
 public:
  ComScope() : Started(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (Started) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool Started;
};

// pixels: width × height top-down 32-bit BGRA rows.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height) {
  const ComScope com;
  ComRef<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.Out())));
  ComRef<IStream> stream;
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
  ComRef<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out()));
  Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  ComRef<IWICBitmapFrameEncode> frame;
  ComRef<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.Out(), options.Out()));
  Check(frame->Initialize(options.Get()));
  Check(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  Check(frame->SetPixelFormat(&format));
  if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) Check(E_FAIL);
  Check(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4, static_cast<UINT>(pixels.size()),
                           const_cast<BYTE*>(pixels.data())));
  Check(frame->Commit());
  Check(encoder->Commit());
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME));
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.Get(), &memory));
  const auto size = static_cast<std::size_t>(std::bit_cast<std::uint64_t>(stat.cbSize));
  const void* bytes = GlobalLock(memory);
  if (bytes == nullptr) Check(E_FAIL);
  std::vector<std::uint8_t> png(static_cast<const std::uint8_t*>(bytes),
                                static_cast<const std::uint8_t*>(bytes) + size);
  GlobalUnlock(memory);
  return png;
}

class SystemPrompts final : public PlotPrompts {
 public:
  std::optional<std::wstring> ChooseExportPath(HWND owner, Export kind, const std::wstring& folder,
                                               const std::wstring& fileName) override {
    // Room for a long path, which the manifest allows.
    std::vector<wchar_t> path(32768, L'\0');
    if (fileName.size() < path.size()) fileName.copy(path.data(), fileName.size());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter =
        kind == Export::Png ? L"PNG image (*.png)\0*.png\0" : L"Comma-separated values (*.csv)\0*.csv\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = kind == Export::Png ? L"png" : L"csv";
    dialog.lpstrTitle = kind == Export::Png ? L"Save plot" : L"Save channels";
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    return std::wstring(path.data());
  }
  void ShowError(HWND owner, const std::string& caption, const std::string& text) override {
    MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
  }
};

}  // namespace

namespace binx::win32 {

PlotPrompts& SystemPlotPrompts() {
  static SystemPrompts prompts;
  return prompts;
}

}  // namespace binx::win32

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
    const wchar_t* className = child.ControlKind == Kind::Label ? WC_STATICW : WC_BUTTONW;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (child.ControlKind == Kind::Button) style |= WS_TABSTOP | BS_PUSHBUTTON;
    if (child.ControlKind == Kind::CheckBox) style |= WS_TABSTOP | BS_AUTOCHECKBOX;
    if (child.ControlKind == Kind::Label) style |= SS_LEFT | SS_NOPREFIX;
    const HWND control =
        CreateWindowExW(0, className, child.Text, style, 0, 0, 0, 0, Window, nullptr, instance, nullptr);
    if (control == nullptr) throw std::runtime_error("the plot's controls could not be made");
    Controls.emplace_back(child.Name, control);
  }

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
  if (TitleFont != nullptr) DeleteObject(TitleFont);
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
  Thinned.clear();
  Separator = binx::win32::UserDecimalSeparator();
  // A new plot starts unzoomed.
  Zooms.clear();
  Dragging = false;
  HideTip();
  SetWindowTextW(Control("lblPlotNote"), note.c_str());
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

bool TCountPlot::HasChange() const {
  return std::any_of(Content.Records.begin(), Content.Records.end(),
                     [](const binx::app::OverlaidRecord& record) { return !record.Counts.Saved.empty(); });
}

bool TCountPlot::Logarithmic() const { return SendMessageW(Control("chkLogCounts"), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCountPlot::ApplyDpi(UINT dpi) {
  Dpi = dpi;
  Font = binx::win32::WindowFont(dpi);
  binx::win32::SetFontOfTree(Window, Font.Handle());
  SendMessageW(Tip, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
  LOGFONTW upright{};
  GetObjectW(Font.Handle(), sizeof upright, &upright);
  upright.lfEscapement = 900;
  upright.lfOrientation = 900;
  if (TitleFont != nullptr) DeleteObject(TitleFont);
  TitleFont = CreateFontIndirectW(&upright);
  Layout();
}

void TCountPlot::Layout() {
  RECT client{};
  GetClientRect(Window, &client);
  const int gap = Scaled(kGap, Dpi);
  const int side = Scaled(kSideWidth, Dpi);
  const int width = std::max<int>(0, client.right - side - 2 * gap);
  const int height = client.bottom;

  int top = gap;
  for (std::size_t i = 0; i < Controls.size(); ++i) {
    const int rest = std::max(0, height - gap - top);
    const int tall = kChildren[i].Height != 0 ? std::min(Scaled(kChildren[i].Height, Dpi), rest) : rest;
    MoveWindow(Controls[i].second, width + gap, top, side, tall, TRUE);
    top += tall + Scaled(6, Dpi);
  }

  HDC dc = GetDC(Window);
  {
    const Selected font(dc, Font.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    LineHeight = metrics.tmHeight;
    // The change view keeps room for its scale's labels in a low window, up to half of it.
    const int changeHeight = std::min(std::max(height / 4, Scaled(kLeastChangeHeight, Dpi)), height / 2);
    const int countsHeight = HasChange() ? height - changeHeight : height;
    Counts = {0, 0, width, countsHeight};
    Change = HasChange() ? RECT{0, countsHeight, width, height} : RECT{0, countsHeight, width, countsHeight};
    // Room on the left for a title turned upright and a count of ten digits, the longest.
    const int left = LineHeight + Scaled(6, Dpi) + TextSize(dc, L"-8888888888").cx + Scaled(kTickLength + 2, Dpi);
    const int below = Scaled(kTickLength + 1, Dpi) + 2 * LineHeight + Scaled(8, Dpi);
    const int right = width - Scaled(16, Dpi);
    LayOutLegend(dc);
    const int legendBottom = Legend.empty() ? 0 : Legend.back().Sample.bottom;
    const auto frame = [right, left](int frameTop, int frameBottom) {
      return RECT{left, frameTop, std::max(left, right), std::max(frameTop, frameBottom)};
    };
    CountsPlot = frame(legendBottom + Scaled(kGap, Dpi), Counts.bottom - below);
    // The counts' axis above names the quantity; the change view has no title below.
    ChangePlot = HasChange() ? frame(Change.top + Scaled(kGap, Dpi), Change.bottom - below + LineHeight) : RECT{};
  }
  ReleaseDC(Window, dc);
  ViewChanged();
}

void TCountPlot::LayOutLegend(HDC dc) {
  Legend.clear();
  for (const binx::app::OverlaidRecord& record : Content.Records) {
    Legend.push_back({record.StoredName, record.Stored, false, {}, {}});
    if (!record.SavedName.empty()) Legend.push_back({record.SavedName, record.Saved, false, {}, {}});
  }
  const auto any = [this](binx::app::ChannelRisk risk) {
    return std::any_of(Content.Records.begin(), Content.Records.end(), [risk](const binx::app::OverlaidRecord& record) {
      return std::any_of(record.Content.Marks.begin(), record.Content.Marks.end(),
                         [risk](const binx::app::ChannelMark& mark) { return mark.Risk == risk; });
    });
  };
  if (any(binx::app::ChannelRisk::Near)) Legend.push_back({kNearName, kNearMark, true, {}, {}});
  if (any(binx::app::ChannelRisk::Fails)) Legend.push_back({kFailName, kFailMark, true, {}, {}});
  // Left to right, on as many lines as the width takes.
  const int sample = Scaled(24, Dpi);
  const int space = Scaled(4, Dpi);
  const int spacing = Scaled(14, Dpi);
  const int start = Scaled(kGap, Dpi);
  int x = start;
  int y = Scaled(4, Dpi);
  for (LegendEntry& entry : Legend) {
    const int width = sample + space + TextSize(dc, Wide(entry.Name)).cx;
    if (x > start && x + width > Counts.right - start) {
      x = start;
      y += LineHeight + Scaled(2, Dpi);
    }
    entry.Sample = {x, y, x + sample, y + LineHeight};
    entry.Text = {x + sample + space, y};
    x += width + spacing;
  }
}

TCountPlot::View TCountPlot::FullView() const {
  View view{{Content.XScale.Low, Content.XScale.High}, {Content.CountScale.Low, Content.CountScale.High}};
  if (Logarithmic()) {
    double highest = 0.0;
    double lowestPositive = 0.0;
    ForEachCount(Content, [&](std::int32_t c) {
      highest = std::max<double>(highest, c);
      if (c > 0 && (lowestPositive == 0.0 || c < lowestPositive)) lowestPositive = c;
    });
    const binx::app::DecadeRange decades = binx::app::DecadesOf(lowestPositive, highest);
    view.Y = {decades.Low, decades.High};
  }
  return view;
}

TCountPlot::View TCountPlot::CurrentView() const { return Zooms.empty() ? FullView() : Zooms.back(); }

TCountPlot::ShownAxis TCountPlot::XAxis() const {
  const View view = CurrentView();
  return {
      HasCurves(), binx::app::AxisTitle(Content.Quantity), view.X,
      binx::app::LinearTicks(Content.XScale, view.X.Low, view.X.High, kMaxSteps, binx::app::kAbscissaTicks, Separator)};
}

TCountPlot::ShownAxis TCountPlot::CountAxis() const {
  const View view = CurrentView();
  if (Logarithmic()) {
    return {HasCurves(), "counts (log, > 0 only)", view.Y, binx::app::DecadeTicks(view.Y.Low, view.Y.High, Separator)};
  }
  return {HasCurves(), "counts", view.Y,
          binx::app::LinearTicks(Content.CountScale, view.Y.Low, view.Y.High, kMaxSteps, binx::app::kCountTicks,
                                 Separator)};
}

TCountPlot::ShownAxis TCountPlot::ChangeAxis() const {
  const binx::app::AxisScale& scale = Content.ChangeScale;
  return {HasChange(),
          "saved / stored",
          {scale.Low, scale.High},
          binx::app::LinearTicks(scale, scale.Low, scale.High, kMaxSteps, binx::app::kChangeTicks, Separator)};
}

std::vector<std::string> TCountPlot::LegendNames() const {
  std::vector<std::string> names;
  for (const LegendEntry& entry : Legend) names.push_back(entry.Name);
  return names;
}

std::wstring TCountPlot::MarkTip() const { return TipShown ? TipText : std::wstring(); }

void TCountPlot::PlaceMarks() {
  DrawnMarks.clear();
  const View view = CurrentView();
  const Mapping map{CountsPlot, view.X.Low, view.X.High, view.Y.Low, view.Y.High, Logarithmic()};
  const int columns = std::max<int>(1, CountsPlot.right - CountsPlot.left);
  for (std::size_t r = 0; r < Content.Records.size(); ++r) {
    const binx::app::OverlaidRecord& record = Content.Records[r];
    const binx::app::ChannelAbscissa& abscissa = record.Content.Abscissa;
    const binx::app::ChannelSpan span =
        binx::app::ChannelsIn(abscissa, view.X.Low, view.X.High, record.Counts.Stored.size());
    // One mark of each kind per pixel column of the channels in view. The marks come in
    // channel order, so those in view are one run of them; unzoomed, all of them, which a
    // bright record of 10^6 marks would take long to copy.
    const std::vector<binx::app::ChannelMark>& marks = record.Content.Marks;
    const auto byChannel = [](const binx::app::ChannelMark& mark, std::size_t channel) {
      return mark.Channel < channel;
    };
    const auto first = std::lower_bound(marks.begin(), marks.end(), span.First, byChannel);
    const auto last = std::lower_bound(first, marks.end(), span.End, byChannel);
    std::vector<binx::app::ChannelMark> someOf;
    if (first != marks.begin() || last != marks.end()) someOf.assign(first, last);
    const std::vector<binx::app::ChannelMark>& inView = someOf.empty() ? marks : someOf;
    const auto drawnFrom = someOf.empty() ? marks.begin() : first;
    for (const binx::app::ChannelMark* mark : binx::app::MarksToDraw(inView, span.End - span.First, columns)) {
      const POINT centre{Pixel(map.PixelX(abscissa.At(mark->Channel))), Pixel(map.PixelY(mark->Stored))};
      // On the frame is in view, too: the highest count stands on its top edge.
      if (centre.x < CountsPlot.left || centre.x > CountsPlot.right || centre.y < CountsPlot.top ||
          centre.y > CountsPlot.bottom) {
        continue;
      }
      DrawnMarks.push_back({centre, r, &*(drawnFrom + (mark - inView.data()))});
    }
  }
}

void TCountPlot::ViewChanged() {
  PlaceMarks();
  HideTip();
  InvalidateRect(Window, nullptr, FALSE);
}

void TCountPlot::DrawCounts(HDC dc, bool withBand) const {
  FillRect(dc, &Counts, GetSysColorBrush(COLOR_WINDOW));
  const Selected font(dc, Font.Handle());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  for (const LegendEntry& entry : Legend) {
    const int middle = (entry.Sample.top + entry.Sample.bottom) / 2;
    if (entry.Mark) {
      const GdiObject brush(CreateSolidBrush(ColourOf(entry.Style.Colour)));
      const GdiObject pen(CreatePen(PS_SOLID, 1, ColourOf(entry.Style.Colour)));
      const Selected withBrush(dc, brush.Get());
      const Selected withPen(dc, pen.Get());
      const int radius = Scaled(kMarkRadius, Dpi);
      const int x = (entry.Sample.left + entry.Sample.right) / 2;
      Ellipse(dc, x - radius, middle - radius, x + radius + 1, middle + radius + 1);
    } else {
      const GdiObject pen(CurvePen(ColourOf(entry.Style.Colour), entry.Style.Width, Dpi));
      const Selected withPen(dc, pen.Get());
      MoveToEx(dc, entry.Sample.left, middle, nullptr);
      LineTo(dc, entry.Sample.right, middle);
    }
    DrawTextAt(dc, Wide(entry.Name), entry.Text.x, entry.Text.y);
  }
  // An empty plot has no scale to show.
  if (!HasCurves()) return;

  const View view = CurrentView();
  const Mapping map{CountsPlot, view.X.Low, view.X.High, view.Y.Low, view.Y.High, Logarithmic()};
  const ShownAxis x = XAxis();
  const ShownAxis y = CountAxis();
  DrawAxes(dc, map, {x.Ticks, y.Ticks}, Wide(x.Title), Wide(y.Title), TitleFont, LineHeight, Dpi);

  const SavedDc clip(dc);
  IntersectClipRect(dc, CountsPlot.left, CountsPlot.top, CountsPlot.right + 1, CountsPlot.bottom + 1);
  const int columns = std::max<int>(1, CountsPlot.right - CountsPlot.left);
  // Every saved curve first, every stored one thin over them, so that each stays in sight
  // where the two agree: the saved one as a border along the stored one.
  for (const bool saved : {true, false}) {
    for (const binx::app::OverlaidRecord& record : Content.Records) {
      const std::vector<std::int32_t>& counts = saved ? record.Counts.Saved : record.Counts.Stored;
      const binx::app::CurveStyle& style = saved ? record.Saved : record.Stored;
      if (counts.empty()) continue;
      const binx::app::ChannelAbscissa& abscissa = record.Content.Abscissa;
      const binx::app::ChannelSpan span = binx::app::ChannelsIn(abscissa, view.X.Low, view.X.High, counts.size());
      const GdiObject pen(CurvePen(ColourOf(style.Colour), style.Width, Dpi));
      const Selected withPen(dc, pen.Get());
      DrawPolyline(dc, map, ThinnedCurve(saved ? 0 : 1, static_cast<std::size_t>(&record - Content.Records.data()),
                                         span, columns));
    }
  }
  const int radius = Scaled(kMarkRadius, Dpi);
  for (const DrawnMark& mark : DrawnMarks) {
    const COLORREF colour = ColourOf((mark.Mark->Risk == binx::app::ChannelRisk::Fails ? kFailMark : kNearMark).Colour);
    const GdiObject brush(CreateSolidBrush(colour));
    const GdiObject pen(CreatePen(PS_SOLID, 1, colour));
    const Selected withBrush(dc, brush.Get());
    const Selected withPen(dc, pen.Get());
    Ellipse(dc, mark.Centre.x - radius, mark.Centre.y - radius, mark.Centre.x + radius + 1, mark.Centre.y + radius + 1);
  }
  if (withBand && Dragging) {
    const RECT band{std::min(DragFrom.x, DragTo.x), std::min(DragFrom.y, DragTo.y), std::max(DragFrom.x, DragTo.x),
                    std::max(DragFrom.y, DragTo.y)};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &band);
  }
}

void TCountPlot::DrawChange(HDC dc) const {
  if (!HasCurves() || !HasChange()) return;
  FillRect(dc, &Change, GetSysColorBrush(COLOR_WINDOW));
  const Selected font(dc, Font.Handle());
  const View view = CurrentView();
  const binx::app::AxisScale& scale = Content.ChangeScale;
  // The change per channel shows the channels the counts show.
  const Mapping map{ChangePlot, view.X.Low, view.X.High, scale.Low, scale.High, false};
  const ShownAxis x = XAxis();
  const ShownAxis y = ChangeAxis();
  DrawAxes(dc, map, {x.Ticks, y.Ticks}, L"", Wide(y.Title), TitleFont, LineHeight, Dpi);
  const SavedDc clip(dc);
  IntersectClipRect(dc, ChangePlot.left, ChangePlot.top, ChangePlot.right + 1, ChangePlot.bottom + 1);
  const int columns = std::max<int>(1, ChangePlot.right - ChangePlot.left);
  for (const binx::app::OverlaidRecord& record : Content.Records) {
    if (record.Counts.Saved.empty()) continue;
    const binx::app::ChannelAbscissa& abscissa = record.Content.Abscissa;
    const binx::app::ChannelSpan span =
        binx::app::ChannelsIn(abscissa, view.X.Low, view.X.High, record.Content.Change.size());
    const GdiObject pen(CurvePen(ColourOf(record.Saved.Colour), kChangeWidth, Dpi));
    const Selected withPen(dc, pen.Get());
    DrawPolyline(dc, map, ThinnedCurve(2, static_cast<std::size_t>(&record - Content.Records.data()), span, columns));
  }
}

const std::vector<binx::app::CurvePoint>& TCountPlot::ThinnedCurve(int curve, std::size_t record,
                                                                   binx::app::ChannelSpan span, int columns) const {
  const ThinnedKey key{curve, record, span.First, span.End, columns, Logarithmic()};
  for (const ThinnedPoints& kept : Thinned) {
    if (kept.Key == key) return kept.Points;
  }
  // Only the view shown is kept: a zoom or a resize makes the old points useless.
  if (Thinned.size() >= 3 * binx::app::kMostOverlaid) Thinned.clear();
  const binx::app::OverlaidRecord& plotted = Content.Records.at(record);
  const binx::app::ChannelAbscissa& abscissa = plotted.Content.Abscissa;
  std::vector<binx::app::CurvePoint> points =
      curve == 2 ? binx::app::RatioPoints(plotted.Content.Change, abscissa, span, columns)
                 : binx::app::CountPoints(curve == 0 ? plotted.Counts.Saved : plotted.Counts.Stored, abscissa, span,
                                          key.Logarithmic, columns);
  Thinned.push_back({key, std::move(points)});
  return Thinned.back().Points;
}

void TCountPlot::Paint(HDC target) const {
  RECT client{};
  GetClientRect(Window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  const GdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  {
    const Selected into(dc, bitmap.Get());
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    DrawCounts(dc, true);
    DrawChange(dc);
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  }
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
  if (Dragging) {
    DragTo = {std::clamp(at.x, CountsPlot.left, CountsPlot.right), std::clamp(at.y, CountsPlot.top, CountsPlot.bottom)};
    InvalidateRect(Window, &Counts, FALSE);
  }
  const bool inside = HasCurves() && PtInRect(&CountsPlot, at) != FALSE;
  std::wstring readout;
  if (inside) {
    const View view = CurrentView();
    const Mapping map{CountsPlot, view.X.Low, view.X.High, view.Y.Low, view.Y.High, Logarithmic()};
    readout = LabelText(binx::app::OverlayReadout(Content, map.ValueX(at.x), Separator));
  }
  SetWindowTextW(Control("lblReadout"), readout.c_str());

  const DrawnMark* nearest = nullptr;
  long best = 0;
  const long reach = Scaled(kMarkReach, Dpi);
  for (const DrawnMark& mark : DrawnMarks) {
    const long dx = mark.Centre.x - at.x;
    const long dy = mark.Centre.y - at.y;
    const long distance = dx * dx + dy * dy;
    if (distance <= reach * reach && (nearest == nullptr || distance < best)) {
      nearest = &mark;
      best = distance;
    }
  }
  if (nearest == nullptr) {
    HideTip();
  } else {
    const std::wstring text = Wide(binx::app::OverlayMarkText(Content, nearest->Record, *nearest->Mark));
    if (!TipShown || text != TipText) ShowTip(text, at);
  }
}

void TCountPlot::MouseUp(POINT at) {
  if (!Dragging) return;
  Dragging = false;
  ReleaseCapture();
  DragTo = {std::clamp(at.x, CountsPlot.left, CountsPlot.right), std::clamp(at.y, CountsPlot.top, CountsPlot.bottom)};
  InvalidateRect(Window, nullptr, FALSE);
  const int least = Scaled(kLeastBand, Dpi);
  if (std::abs(DragTo.x - DragFrom.x) < least || std::abs(DragTo.y - DragFrom.y) < least) return;
  const View view = CurrentView();
  const Mapping map{CountsPlot, view.X.Low, view.X.High, view.Y.Low, view.Y.High, Logarithmic()};
  Zooms.push_back({{map.ValueX(std::min(DragFrom.x, DragTo.x)), map.ValueX(std::max(DragFrom.x, DragTo.x))},
                   {map.ValueY(std::max(DragFrom.y, DragTo.y)), map.ValueY(std::min(DragFrom.y, DragTo.y))}});
  ViewChanged();
}

void TCountPlot::WritePng(const std::wstring& path) const {
  const int width = Counts.right - Counts.left;
  const int height = Counts.bottom - Counts.top;
  if (width <= 0 || height <= 0) throw std::runtime_error("The plot has no size to save");
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as PNG has its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(Window);
  const GdiObject bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(Window, screen);
  if (bitmap.Get() == nullptr || dc == nullptr) {
    if (dc != nullptr) DeleteDC(dc);
    throw std::runtime_error("The plot could not be drawn for saving");
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  {
    const Selected into(dc, bitmap.Get());
    // The counts' area is at the client area's top left, so it is drawn at the same place.
    SetViewportOrgEx(dc, -Counts.left, -Counts.top, nullptr);
    DrawCounts(dc, false);
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size());
  }
  DeleteDC(dc);
  // GDI leaves the fourth byte 0, which PNG would take for transparent.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xff;
  const std::vector<std::uint8_t> png = EncodePng(pixels, width, height);
  binx::app::SaveAtomically(std::filesystem::path(path), png, binx::app::ReaderWait::FailAtOnce);
}

void TCountPlot::WriteCsv(const std::wstring& path) const {
  const std::string text =
      binx::app::CountsCsv(Source, HasCurves() ? Content.Records.front().Counts : binx::app::RecordCounts{});
  binx::app::SaveAtomically(std::filesystem::path(path),
                            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                            binx::app::ReaderWait::FailAtOnce);
}

bool TCountPlot::ExportPng(const std::wstring& path) const {
  try {
    WritePng(path);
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
      WritePng(*path);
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
      if (HIWORD(wParam) != BN_CLICKED || from == nullptr) return 0;
      if (from == Control("chkLogCounts")) {
        // Another count axis starts unzoomed.
        Zooms.clear();
        ViewChanged();
      } else if (from == Control("btnResetZoom")) {
        Zooms.clear();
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
      if (HasCurves() && PtInRect(&CountsPlot, at) != FALSE) {
        Dragging = true;
        DragFrom = DragTo = at;
        SetCapture(Window);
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
      if (!Zooms.empty()) {
        Zooms.pop_back();
        ViewChanged();
      }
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
