#include "tools/uPreviewPicture.h"

#include <cairo.h>

#include <algorithm>

#include "codecs/uMaskCodec.h"
#include "core/uDraw32.h"
#include "core/uTextWrap.h"

namespace lumi::tool {

void DrawMaskView(TBitmap32& frame, const TBitmap32& mask) {
  const bool hasMask = mask.Width() == frame.Width() && mask.Height() == frame.Height();
  for (int y = 0; y < frame.Height(); ++y) {
    TColor32* row = frame.ScanLine(y);
    const TColor32* m = hasMask ? mask.ScanLine(y) : nullptr;
    for (int x = 0; x < frame.Width(); ++x) {
      const int k = m ? MaskColorToIndex(m[x] & 0x00FFFFFFu) : 0;
      // Water: half its area's colour. Land: a third of its light.
      row[x] = k > 0 ? BlendOver(WithAlpha(MaskIndexToColor(k), 140), row[x]) : BlendOver(0xAA000000u, row[x]);
    }
  }
}

void DrawNotice(TBitmap32& frame, const std::vector<std::string>& lines, bool error,
                const std::vector<TRect>& keepClear) {
  if (frame.Empty() || lines.empty()) return;
  cairo_surface_t* surface = CreateCairoSurface(frame);
  cairo_t* cr = cairo_create(surface);
  const double w = frame.Width(), h = frame.Height();
  const double size = std::clamp(std::min(w / 48.0, h / 16.0), 9.0, 22.0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  std::vector<std::string> wrapped;
  for (const std::string& l : lines) {
    const std::vector<std::string> part = WrapText(cr, l, w - 2 * size);
    wrapped.insert(wrapped.end(), part.begin(), part.end());
  }
  const double step = size * 1.3;
  // At most the lower half of the frame; the last line shown says more were cut.
  const size_t room = static_cast<size_t>(std::max(1.0, (h / 2 - size) / step));
  if (wrapped.size() > room) {
    wrapped.resize(room);
    wrapped.back() += " ...";
  }
  const double band = step * static_cast<double>(wrapped.size()) + size;
  const bool covers = std::any_of(keepClear.begin(), keepClear.end(), [&](const TRect& r) {
    return r.Right > 0 && r.Left < w && r.Bottom > h - band && r.Top < h && r.Right > r.Left && r.Bottom > r.Top;
  });
  const double top = covers ? 0 : h - band;
  cairo_set_source_rgba(cr, 0, 0, 0, 0.72);
  cairo_rectangle(cr, 0, top, w, band);
  cairo_fill(cr);
  if (error) cairo_set_source_rgb(cr, 1.0, 0.45, 0.4);
  else cairo_set_source_rgb(cr, 1.0, 0.85, 0.4);
  for (size_t k = 0; k < wrapped.size(); ++k) {
    cairo_move_to(cr, size, top + size * 0.5 + step * static_cast<double>(k) + size);
    cairo_show_text(cr, wrapped[k].c_str());
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

}  // namespace lumi::tool
