#pragma once

#include "app/overlay_content.h"
#include "app/plot_export.h"
#include "app/plot_scene.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

// "Save plot…" as a picture: the records plot's export scene (a title line naming the file,
// the record and the Output settings; the legend, the counts and the change view) drawn with
// GDI at a chosen size and resolution, encoded as PNG by the system's codecs.
namespace binx::win32 {

struct PictureSize {
  int Width = 0;   // pixels
  int Height = 0;  // pixels; the picture grows where the legend needs more
  UINT Dpi = 96;   // the text's density, and the resolution the PNG states
};

struct PictureChoice {
  const wchar_t* Text;
  PictureSize Size;  // a Width of 0: the plot's size and density on screen
};

// The sizes "Save plot…" offers, the plot as shown first.
[[nodiscard]] std::span<const PictureChoice> PictureChoices();

// The export scene of content (options give the axis, the zoom, the separators and the
// palette) at size, fonts the window's at size.Dpi, as PNG. Throws std::runtime_error when it
// cannot be drawn or encoded.
[[nodiscard]] std::vector<std::uint8_t> ScenePng(const binx::app::OverlayContent& content,
                                                 binx::app::SceneOptions options,
                                                 const binx::app::ExportSource& source, PictureSize size);

}  // namespace binx::win32
