#include "window_probe.h"

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <system_error>

namespace probe {

std::wstring Text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

RECT PlaceInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const HWND parent = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(window) : nullptr;
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SIZE ClientSize(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

bool HasStyle(HWND window, LONG_PTR style) { return (GetWindowLongPtrW(window, GWL_STYLE) & style) == style; }

bool HasExStyle(HWND window, LONG_PTR exStyle) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & exStyle) == exStyle; }

bool ShownFlag(HWND window) { return HasStyle(window, WS_VISIBLE); }

std::filesystem::path HostPath(const std::string& unixPath) {
  std::wstring path = L"Z:";
  for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return path;
}

TempFolder::TempFolder() {
  static std::atomic<int> count{0};
  Folder = std::filesystem::temp_directory_path() /
           (L"binx-win32-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(count++));
  std::filesystem::create_directories(Folder);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder, ignored);
}

std::filesystem::path TempFolder::Write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const {
  const std::filesystem::path path = Folder / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace probe

namespace probe {

UINT ExpectedDpi() {
  wchar_t value[16] = {};
  if (GetEnvironmentVariableW(L"BINX_EXPECTED_DPI", value, 16) == 0) return 96;
  return static_cast<UINT>(std::wcstoul(value, nullptr, 10));
}

int AtDpi(int designPixels, UINT dpi) { return static_cast<int>((designPixels * static_cast<long>(dpi) * 2 + 96) / 192); }

namespace {

double Luminance(COLORREF colour) { return 0.2126 * GetRValue(colour) + 0.7152 * GetGValue(colour) + 0.0722 * GetBValue(colour); }

}  // namespace

Drawn Draw(HWND control) {
  const SIZE size = ClientSize(control);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  const auto colourAt = [&](long index) {
    const std::uint32_t pixel = pixels[index];
    return RGB((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
  };
  Drawn drawn{colourAt(0), colourAt(0)};
  for (long index = 0; index < static_cast<long>(size.cx) * size.cy; ++index) {
    if (Luminance(colourAt(index)) < Luminance(drawn.Darkest)) drawn.Darkest = colourAt(index);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return drawn;
}

}  // namespace probe
