/*
 * Renders messages with cairo in two forms: a black picture with a title and its reason, and a
 * grey box with an OK button. The picture is measured and drawn in one call. The box takes two
 * steps: the layout wraps the text and fixes every position, and the drawing then follows that
 * layout without measuring the lines again, so both must select the same font and size.
 */
#include "player/uMessagePicture.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "core/uTextWrap.h"

namespace lumi {
namespace {

// A cairo context for measuring text only.
struct TMeasure {
  // Surface has to stay declared before Cr, whose initialiser uses it.
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* Cr = cairo_create(Surface);
  ~TMeasure() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

void SelectFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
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
  SelectFont(cr, size, false);
  std::vector<std::string> lines = WrapText(cr, reason, w * 0.85);
  // As many lines as the height holds; the last one shown ends the cut text.
  const double step = size * 1.35;
  // One line is taken off for the title: at 1920x1200 the size is 60 and the step 81, so 1080 / 81
  // - 1 gives 12 lines. The lower bound of 1 keeps a tiny height from giving zero or a negative
  // number, and back() below needs a line.
  const size_t room = static_cast<size_t>(std::max(1.0, (h * 0.9) / step - 1));
  if (lines.size() > room) {
    lines.resize(room);
    lines.back() += " ...";
  }
  // The baseline of the title: title and reason are centred as one block, and adding size goes
  // from the block's top edge down to the first baseline.
  const double top = (h - step * (static_cast<double>(lines.size()) + 1)) / 2 + size;
  auto centred = [&](const std::string& text, double y) {
    cairo_move_to(cr, (w - TextAdvance(cr, text)) / 2, y);
    cairo_show_text(cr, text.c_str());
  };
  cairo_set_source_rgb(cr, 1.0, 0.82, 0.45);
  SelectFont(cr, size, true);
  // Wrapped after the bold font is selected, since the widths depend on it; only the first line is
  // shown.
  std::vector<std::string> titleLines = WrapText(cr, title, w * 0.95);
  centred(titleLines.empty() ? std::string() : titleLines.front(), top);
  SelectFont(cr, size, false);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  for (size_t k = 0; k < lines.size(); ++k) centred(lines[k], top + step * static_cast<double>(k + 1));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

TMessageBoxLayout LayoutMessageBox(const std::string& text, int screenW, int screenH) {
  TMessageBoxLayout l;
  screenW = std::max(screenW, 160);
  screenH = std::max(screenH, 120);
  TMeasure m;
  SelectFont(m.Cr, l.FontSize, false);
  // 640 on a screen 1920 wide, 480 on one 800 wide.
  const int maxW = std::min(640, screenW * 6 / 10);
  const double textMax = maxW - 2.0 * l.Margin;
  l.Lines = WrapText(m.Cr, text, textMax);
  l.ButtonW = 80;
  l.ButtonH = 28;
  const int buttonArea = l.ButtonH + l.Margin;
  // Lines the screen's height holds (at most 80 % of it).
  const int room = std::max(1, static_cast<int>((screenH * 0.8 - 2 * l.Margin - buttonArea) / l.LineStep));
  if (static_cast<int>(l.Lines.size()) > room) {
    l.Lines.resize(static_cast<size_t>(room));
    std::string& last = l.Lines.back();
    // The ellipsis is measured along with the text, so the shortened line still fits; if nothing
    // fits, " ..." stands alone.
    while (!last.empty() && TextAdvance(m.Cr, last + " ...") > textMax) {
      last.pop_back();
      while (!last.empty() && !Utf8CharStart(last, last.size())) last.pop_back();
    }
    last += " ...";
  }
  double widest = 0;
  for (const std::string& line : l.Lines) widest = std::max(widest, TextAdvance(m.Cr, line));
  // Adding 0.999 rounds a fractional width up (200.3 becomes 201). The cap is applied last and
  // beats the minimum of 240: a screen 300 wide gives 180.
  l.W = std::min(maxW, std::max(240, static_cast<int>(widest + 0.999) + 2 * l.Margin));
  l.H = 2 * l.Margin + static_cast<int>(l.LineStep * static_cast<double>(l.Lines.size()) + 0.999) + buttonArea;
  l.X = (screenW - l.W) / 2;
  l.Y = (screenH - l.H) / 2;
  l.ButtonX = l.W - l.Margin - l.ButtonW;
  l.ButtonY = l.H - l.Margin - l.ButtonH;
  return l;
}

// Everything is drawn relative to the box's own corner; l.X and l.Y place the box on the screen
// and are not used here.
void DrawMessageBox(TBitmap32& bmp, const TMessageBoxLayout& l) {
  bmp.Clear(0xFFE8E8E8u);
  if (bmp.Empty()) return;
  cairo_surface_t* surface = CreateCairoSurface(bmp);
  cairo_t* cr = cairo_create(surface);
  SelectFont(cr, l.FontSize, false);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  for (size_t k = 0; k < l.Lines.size(); ++k) {
    cairo_move_to(cr, l.Margin, l.Margin + fe.ascent + l.LineStep * static_cast<double>(k));
    cairo_show_text(cr, l.Lines[k].c_str());
  }
  // Half a pixel in and one pixel smaller, so the outline of width 1 covers whole pixels and stays
  // inside the button.
  cairo_rectangle(cr, l.ButtonX + 0.5, l.ButtonY + 0.5, l.ButtonW - 1, l.ButtonH - 1);
  cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  // cairo places text by its baseline: with a height of 28, ascent 12 and descent 3 it lies 18.5
  // down, leaving 6.5 above and below.
  cairo_move_to(cr, l.ButtonX + (l.ButtonW - TextAdvance(cr, "OK")) / 2,
                l.ButtonY + (l.ButtonH + fe.ascent - fe.descent) / 2);
  cairo_show_text(cr, "OK");
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

}  // namespace lumi
