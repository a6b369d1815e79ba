#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reading native windows as a user sees them, for the windows' suite.
namespace probe {

[[nodiscard]] std::wstring Text(HWND window);
[[nodiscard]] std::wstring ClassName(HWND window);
// The window's place and size within its parent's client area (the screen for a top-level one).
[[nodiscard]] RECT PlaceInParent(HWND window);
[[nodiscard]] SIZE ClientSize(HWND window);
[[nodiscard]] bool HasStyle(HWND window, LONG_PTR style);
[[nodiscard]] bool HasExStyle(HWND window, LONG_PTR exStyle);
// Its own WS_VISIBLE, whatever its parent's.
[[nodiscard]] bool ShownFlag(HWND window);

// Handles what is waiting in the thread's queue, through filter first as a message loop would.
template <typename Filter>
void Pump(Filter&& filter) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (filter(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// "Z:\..." for a path of the machine Wine runs on.
[[nodiscard]] std::filesystem::path HostPath(const std::string& unixPath);

// A folder of its own under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& Path() const { return Folder; }
  // Writes bytes to name in the folder and gives its path.
  std::filesystem::path Write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path Folder;
};

[[nodiscard]] std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path);

}  // namespace probe

namespace probe {

// The density the run was set up for (with_xvfb.sh --dpi), 96 unless told.
[[nodiscard]] UINT ExpectedDpi();
// A length at 96 dpi at dpi, rounded half away from zero.
[[nodiscard]] int AtDpi(int designPixels, UINT dpi);

// What a control drew of itself (WM_PRINTCLIENT into a bitmap of its client size): the
// darkest colour and the colour of its top-left corner.
struct Drawn {
  COLORREF Darkest;
  COLORREF Corner;
};
[[nodiscard]] Drawn Draw(HWND control);

}  // namespace probe
