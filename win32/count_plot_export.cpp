#include "count_plot_export.h"

#include "count_plot.h"

#include "count_plot_painter.h"
#include "dpi_scale.h"
#include "window_font.h"

#include "app/windows_text.h"

#include <commdlg.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace binx::win32 {

namespace {

constexpr PictureChoice kChoices[] = {
    {L"As shown", {0, 0, 96}},
    {L"1200 \u00d7 800 pixels, 96 dpi", {1200, 800, 96}},
    {L"1800 \u00d7 1200 pixels, 150 dpi", {1800, 1200, 150}},
    {L"3000 \u00d7 2000 pixels, 300 dpi (print)", {3000, 2000, 300}},
};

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

// pixels: width × height top-down 32-bit BGRA rows; dpi the resolution the file states.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height, UINT dpi) {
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
  Check(frame->SetResolution(dpi, dpi));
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

// A memory DC given back on every way out.
class MemoryDc {
 public:
  MemoryDc() : Dc(CreateCompatibleDC(nullptr)) {}
  ~MemoryDc() {
    if (Dc != nullptr) DeleteDC(Dc);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  [[nodiscard]] HDC Get() const { return Dc; }

 private:
  HDC Dc;
};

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
    dialog.lpstrFilter = kind == Export::Png    ? L"PNG image (*.png)\0*.png\0"
                         : kind == Export::Text ? L"Text (*.txt)\0*.txt\0"
                                                : L"Comma-separated values (*.csv)\0*.csv\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = kind == Export::Png ? L"png" : kind == Export::Text ? L"txt" : L"csv";
    dialog.lpstrTitle = kind == Export::Png ? L"Save plot" : kind == Export::Text ? L"Save report" : L"Save channels";
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    return std::wstring(path.data());
  }
  void ShowError(HWND owner, const std::string& caption, const std::string& text) override {
    MessageBoxW(owner, binx::app::WideFromUtf8(text).c_str(), binx::app::WideFromUtf8(caption).c_str(), MB_OK | MB_ICONERROR);
  }
};

}  // namespace

PlotPrompts& SystemPlotPrompts() {
  static SystemPrompts prompts;
  return prompts;
}

std::span<const PictureChoice> PictureChoices() { return kChoices; }

std::vector<std::uint8_t> ScenePng(const binx::app::OverlayContent& content, binx::app::SceneOptions options,
                                   const binx::app::ExportSource& source, PictureSize size) {
  if (size.Width <= 0 || size.Height <= 0 || size.Dpi == 0) throw std::runtime_error("The plot has no size to save");
  const MemoryDc dc;
  if (dc.Get() == nullptr) throw std::runtime_error("The plot could not be drawn for saving");
  const WindowFont font(size.Dpi);
  SceneFonts fonts(font.Handle(), static_cast<double>(size.Dpi) / kDesignDpi);
  options.Width = size.Width / fonts.Scale();
  options.Height = size.Height / fonts.Scale();
  const GdiTextMeasure measure(dc.Get(), fonts);
  const binx::app::PlotScene scene = binx::app::BuildExportScene(content, options, source, measure);
  const int width = size.Width;
  const int height = std::max<int>(size.Height, DevicePixels(scene.Height, fonts));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as PNG has its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) throw std::runtime_error("The plot could not be drawn for saving");
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const HGDIOBJ before = SelectObject(dc.Get(), bitmap);
  PaintScene(dc.Get(), scene, fonts);
  GdiFlush();
  std::memcpy(pixels.data(), bits, pixels.size());
  SelectObject(dc.Get(), before);
  DeleteObject(bitmap);
  // GDI leaves the fourth byte 0, which PNG would take for transparent.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xff;
  return EncodePng(pixels, width, height, size.Dpi);
}

}  // namespace binx::win32
