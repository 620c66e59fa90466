#include "forms/uMessagePicture.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

namespace lumi {
namespace {

// Words of text in lines no wider than maxWidth in cr's font (a word wider than that
// stands on a line of its own).
std::vector<std::string> WrapText(cairo_t* cr, const std::string& text, double maxWidth) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string word = text.substr(i, j - i);
    const std::string wider = line.empty() ? word : line + ' ' + word;
    cairo_text_extents_t ext;
    cairo_text_extents(cr, wider.c_str(), &ext);
    if (!line.empty() && ext.x_advance > maxWidth) {
      lines.push_back(line);
      line = word;
    } else {
      line = wider;
    }
    i = j + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void DrawMessagePicture(TBitmap32& bmp, const std::string& title, const std::string& reason) {
  bmp.Clear(0xFF000000u);
  if (bmp.Empty()) return;
  cairo_surface_t* surface = CreateCairoSurface(bmp);
  cairo_t* cr = cairo_create(surface);
  const double w = bmp.Width(), h = bmp.Height();
  // About 50 characters across the width, never taller than a tenth of the height.
  const double size = std::max(7.0, std::min(w / 32.0, h / 10.0));
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  std::vector<std::string> lines = WrapText(cr, reason, w * 0.85);
  // As many lines as the height holds; the last one shown ends the cut text.
  const double step = size * 1.35;
  const size_t room = static_cast<size_t>(std::max(1.0, (h * 0.9) / step - 1));
  if (lines.size() > room) {
    lines.resize(room);
    lines.back() += " ...";
  }
  const double top = (h - step * (static_cast<double>(lines.size()) + 1)) / 2 + size;
  auto centred = [&](const std::string& text, double y) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_move_to(cr, (w - ext.x_advance) / 2, y);
    cairo_show_text(cr, text.c_str());
  };
  cairo_set_source_rgb(cr, 1.0, 0.82, 0.45);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  centred(title, top);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  for (size_t k = 0; k < lines.size(); ++k) centred(lines[k], top + step * static_cast<double>(k + 1));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

}  // namespace lumi
