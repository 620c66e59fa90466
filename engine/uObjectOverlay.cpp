#include "engine/uObjectOverlay.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/uAnsiText.h"
#include "core/uPixelBlend.h"
#include "core/uMath.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uGifObject.h"
#include "objects/uImgObject.h"
#include "objects/uObjectThread.h"
#include "objects/uTextObject.h"

namespace lumi {
namespace {

constexpr int32_t kTextMargin = 15;
// A picture with its own alpha, or a caption, is reported in bands of this many rows, each
// as wide as the drawn spans of its rows: near the outline of a round picture, or between
// the lines and words of a caption, most of its rectangle is left as it is, and a band
// keeps the rectangles few.
constexpr int32_t kDamageBand = 8;

// The rows top .. bottom - 1 of a drawing, each drawn only in rows[y - top], as bands.
void AddInkBands(const TColumnSpan* rows, int32_t top, int32_t bottom, std::vector<TRect>& out) {
  for (int32_t y = top; y < bottom; y += kDamageBand) {
    TRect band{INT32_MAX, 0, INT32_MIN, 0};
    for (int32_t r = y; r < std::min(y + kDamageBand, bottom); ++r) {
      const TColumnSpan& span = rows[r - top];
      if (span.X0 >= span.X1) continue;
      if (band.Left > band.Right) band.Top = r;
      band.Left = std::min(band.Left, span.X0);
      band.Right = std::max(band.Right, span.X1);
      band.Bottom = r + 1;
    }
    if (band.Left < band.Right) out.push_back(band);
  }
}

enum THAlign { haLeft, haCentre, haRight };
enum TVAlign { vaTop, vaMiddle, vaBottom };

// The nine caption places; any other Position is drawn top centre.
void Placement(int32_t position, THAlign& h, TVAlign& v) {
  static constexpr THAlign kH[9] = {haCentre, haCentre, haCentre, haLeft, haRight, haLeft, haRight, haLeft, haRight};
  static constexpr TVAlign kV[9] = {vaTop, vaBottom, vaMiddle, vaMiddle, vaMiddle, vaTop, vaTop, vaBottom, vaBottom};
  const int32_t p = position >= 0 && position <= 8 ? position : 0;
  h = kH[p];
  v = kV[p];
}

}  // namespace

TObjectOverlay::TObjectOverlay() = default;

TObjectOverlay::~TObjectOverlay() = default;

void TObjectOverlay::Init(const TOverlayInputs& in, int32_t width, int32_t height) {
  (void)in;
  FWidth = width;
  FHeight = height;
  FScratch.clear();
  FCaptions.clear();
}

bool TObjectOverlay::Active(const TOverlayInputs& in) const { return in.Objects != nullptr && in.Objects->Count() > 0; }

void TObjectOverlay::Prepare(const TOverlayInputs& in, uint32_t elapsedMs) {
  (void)elapsedMs;
  FShots.clear();
  FDrawn.clear();
  FRows.clear();
  FTakenValid = false;
  if (in.ObjectEnabled && in.Objects != nullptr) PrepareObjects(*in.Objects, FWidth, FHeight);
}

void TObjectOverlay::Damage(std::vector<TRect>& rects) const {
  rects.insert(rects.end(), FDrawn.begin(), FDrawn.end());
}

void TObjectOverlay::Draw(TBitmap32& frame, const TOverlayInputs& in) {
  (void)in;
  DrawShots(frame);
  // The motion threads make the steps due since the last frame, to be seen in the next.
  TObjectThread::FrameShown();
}

void TObjectOverlay::DrawObjects(TBitmap32& frame, TAnimObjects& objects) {
  FShots.clear();
  FDrawn.clear();
  FRows.clear();
  FTakenValid = false;
  PrepareObjects(objects, frame.Width(), frame.Height());
  DrawShots(frame);
}

void TObjectOverlay::PrepareObjects(TAnimObjects& objects, int32_t width, int32_t height) {
  if (FScratch.size() < static_cast<size_t>(objects.Count())) FScratch.resize(static_cast<size_t>(objects.Count()));
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject* o = objects.Objects(i);
    if (!o->Enabled() || !o->Visible()) continue;
    if (const auto* t = dynamic_cast<const TTextObject*>(o))
      PrepareText(*t, width, height);
    else
      PreparePicture(*o, static_cast<size_t>(i), width, height);
  }
}

void TObjectOverlay::DrawShots(TBitmap32& frame) {
  for (size_t i = 0; i < FShots.size(); ++i) {
    const TShot& shot = FShots[i];
    if (shot.Caption)
      DrawText(frame, shot, i);
    else
      DrawPicture(frame, shot, i);
  }
}

void TObjectOverlay::PreparePicture(TAnimObject& o, size_t index, int32_t width, int32_t height) {
  o.LatchFrame();
  // IntLeft and IntTop are Left and Top as the step last wrote them, one value each.
  const int32_t L = o.IntLeft(), T = o.IntTop();
  int32_t R, B;
  if (o.Scaled()) {
    R = Round(L + o.ObjWidth() * o.WidthScale() * o.WidthSize() / 100.0);
    B = Round(T + o.ObjHeight() * o.HeightScale() * o.HeightSize() / 100.0);
  } else {
    R = L + o.ObjWidth();
    B = T + o.ObjHeight();
  }
  if (o.Bmp().Empty() || o.Bmp().Width() != o.ObjWidth() || o.Bmp().Height() != o.ObjHeight()) return;
  if (!dynamic_cast<const TImgObject*>(&o) && !dynamic_cast<const TGifObject*>(&o)) return;
  TShot shot;
  shot.Obj = &o;
  shot.Index = index;
  shot.L = L;
  shot.T = T;
  shot.R = R;
  shot.B = B;
  shot.Flip = o.Flip();
  shot.Master = static_cast<uint32_t>(std::clamp(o.MasterAlpha(), 0, 255));
  // At weight 0 every pixel keeps the frame's colour.
  if (shot.Master == 0) return;
  const auto* img = dynamic_cast<const TImgObject*>(&o);
  const bool inkOnly =
      img && img->UsesPixelAlpha() && img->AlphaSpans().size() == static_cast<size_t>(o.ObjHeight());
  TRect clip;
  const bool inFrame = ObjectRowSpans(width, height, o.ObjWidth(), o.ObjHeight(),
                                      inkOnly ? img->AlphaSpans().data() : nullptr, shot.Flip, L, T, R, B,
                                      FScratch[index], FShotRows, clip);
  if (inFrame) {
    shot.RowsAt = static_cast<int64_t>(FRows.size());
    shot.ClipTop = clip.Top;
    shot.ClipBottom = clip.Bottom;
    FRows.insert(FRows.end(), FShotRows.begin(), FShotRows.end());
  }
  if (!inkOnly) {
    FShots.push_back(shot);
    // A flipped or scaled rectangle may be given with its corners swapped.
    FDrawn.push_back(TRect{std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)});
    return;
  }
  if (!inFrame) return;
  FShots.push_back(shot);
  AddInkBands(FShotRows.data(), clip.Top, clip.Bottom, FDrawn);
}

bool TObjectOverlay::TakeCleanRows(const std::vector<const TColor32*>& clean, const TOverlayInputs& in) {
  if (!in.ObjectEnabled) return false;
  FTaken.assign(clean.size(), TTake{});
  FTakenValid = true;
  const int32_t rows = static_cast<int32_t>(clean.size());
  for (size_t i = 0; i < FShots.size(); ++i) {
    const TShot& shot = FShots[i];
    const int32_t top = std::max(shot.ClipTop, 0), bottom = std::min(shot.ClipBottom, rows);
    for (int32_t y = top; y < bottom; ++y) {
      TTake& t = FTaken[static_cast<size_t>(y)];
      if (t.Shot != -1) continue;
      const TColumnSpan& span = FRows[static_cast<size_t>(shot.RowsAt + (y - shot.ClipTop))];
      if (span.X0 >= span.X1) continue;
      const TColor32* row = clean[static_cast<size_t>(y)];
      t = row ? TTake{span, static_cast<int32_t>(i), row} : TTake{{}, -2, nullptr};
    }
  }
  return true;
}

TColumnSpan TObjectOverlay::Taken(int32_t y) const {
  if (!FTakenValid || y < 0 || static_cast<size_t>(y) >= FTaken.size()) return {};
  const TTake& t = FTaken[static_cast<size_t>(y)];
  return t.Shot >= 0 ? t.Span : TColumnSpan{};
}

void TObjectOverlay::DrawPicture(TBitmap32& frame, const TShot& shot, size_t shotIndex) {
  TAnimObject& o = *shot.Obj;
  TObjectSource s;
  s.Bmp = &o.Bmp();
  if (shot.Flip) {
    MirrorInto(o.Bmp(), o.FlipBmp());
    s.Bmp = &o.FlipBmp();
  }
  s.Master = shot.Master;
  if (const auto* img = dynamic_cast<const TImgObject*>(&o)) {
    s.SkipKey = img->SkipsKeyColor();
    s.Key = img->BackgroundColor();
    // The PNG's own alpha weighs every pixel, at its own size and scaled alike.
    if (img->UsesPixelAlpha() && img->PngAlpha().size() == static_cast<size_t>(o.ObjWidth()) * o.ObjHeight())
      s.Alpha = shot.Flip ? img->FlipAlpha().data() : img->PngAlpha().data();
  } else {
    s.SkipKey = true;
    s.Key = TGifObject::kKeyColor;
  }
  if (shot.RowsAt < 0) return;  // nothing of it lies in the frame
  const TColor32* const* clean = nullptr;
  if (FTakenValid) {
    // The rows this picture took: their clean pixels go under it as it is blended.
    FShotClean.assign(static_cast<size_t>(shot.ClipBottom - shot.ClipTop), nullptr);
    bool any = false;
    for (int32_t y = shot.ClipTop; y < shot.ClipBottom; ++y) {
      const TTake& t = FTaken[static_cast<size_t>(y)];
      if (t.Shot != static_cast<int32_t>(shotIndex)) continue;
      FShotClean[static_cast<size_t>(y - shot.ClipTop)] = t.Clean;
      any = true;
    }
    if (any) clean = FShotClean.data();
  }
  DrawObjectPixels(frame, s, shot.L, shot.T, shot.R, shot.B, FScratch[shot.Index], bkBest, FRows.data() + shot.RowsAt,
                   clean);
}

// ---- captions ----

TObjectOverlay::TCaptionText::TCaptionText(TCaptionText&& o) noexcept { *this = std::move(o); }

TObjectOverlay::TCaptionText& TObjectOverlay::TCaptionText::operator=(TCaptionText&& o) noexcept {
  if (this == &o) return *this;
  Drop();
  Obj = o.Obj;
  Lines = std::move(o.Lines);
  Utf8 = std::move(o.Utf8);
  Font = std::move(o.Font);
  FontUtf8 = std::move(o.FontUtf8);
  Drawn = o.Drawn;
  Look = o.Look;
  Image.SwapPixels(o.Image);
  Ink = std::move(o.Ink);
  Surface = std::exchange(o.Surface, nullptr);
  X = o.X;
  Y = o.Y;
  o.Drawn = false;
  return *this;
}

TObjectOverlay::TCaptionText::~TCaptionText() { Drop(); }

void TObjectOverlay::TCaptionText::Drop() {
  if (Surface) cairo_surface_destroy(Surface);
  Surface = nullptr;
  Drawn = false;
  Ink.clear();
}

TObjectOverlay::TCaptionText& TObjectOverlay::CaptionText(const TTextObject& obj) {
  auto it = std::find_if(FCaptions.begin(), FCaptions.end(), [&](const TCaptionText& c) { return c.Obj == &obj; });
  if (it == FCaptions.end()) {
    FCaptions.push_back({});
    it = FCaptions.end() - 1;
    it->Obj = &obj;
  }
  if (it->Lines != obj.Text() || it->Font != obj.Font() || it->Utf8.size() != it->Lines.size()) {
    it->Lines = obj.Text();
    it->Utf8.clear();
    for (const std::string& l : it->Lines) it->Utf8.push_back(AnsiToUtf8(l));
    it->Font = obj.Font();
    it->FontUtf8 = AnsiToUtf8(obj.Font());
    it->Drop();
  }
  return *it;
}

// The caption's look at this frame size: the lines are laid out into an image of their
// own, over which only the lines that reach into the frame are drawn.
void TObjectOverlay::DrawCaptionImage(TCaptionText& text, const TTextObject& obj, const TCaptionLook& look) {
  text.Drop();
  text.Look = look;
  text.Drawn = true;
  text.Image.SetSize(0, 0);
  const int32_t Hr = look.FrameH, Wr = look.FrameW, n = static_cast<int32_t>(text.Utf8.size());
  // A stored size far beyond the frame is drawn at twice the frame's height, more than a
  // line can show; the product alone may pass 32 bits, so it is taken in floating point.
  const int32_t size = std::clamp(Round(static_cast<double>(obj.FontSize()) * Hr / 768.0), -2 * Hr, 2 * Hr);
  const int32_t gap = Round(Hr * 2 / 768.0);
  const int64_t step = size + gap;  // the point size taken as a pixel height
  THAlign h;
  TVAlign v;
  Placement(look.Position, h, v);

  // Measured on a scratch surface; drawn below into one of the ink's size.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);  // unsmoothed glyph edges
  cairo_set_font_options(cr, fo);
  cairo_select_font_face(cr, text.FontUtf8.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // A point size on a 96 dpi screen, as the studio showed it.
  cairo_set_font_size(cr, size * 96.0 / 72.0);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // The block of lines is placed by the font's real extents: a line reaches from the top
  // of its cell to ascent + descent below it, more than the point size that spaces the
  // lines, so a block placed by the point size alone left the last line's descenders
  // (the tail of a "y") below the frame.
  const int64_t cellH = static_cast<int64_t>(std::ceil(fe.ascent + fe.descent));
  const int64_t blockH = step * (n - 1) + cellH;
  const int64_t firstY = v == vaTop ? kTextMargin : v == vaMiddle ? (Hr - blockH) / 2 : Hr - blockH - kTextMargin;
  // A line whose cell, with a glyph's reach above and below it, misses the frame draws
  // nothing: it is not laid out (a long caption costs only the lines that show).
  const double reach = fe.ascent + fe.descent + fe.height + size;
  struct TLine {
    int32_t I;
    double X, Y;
  };
  std::vector<TLine> lines;
  double x0 = Wr, y0 = Hr, x1 = 0, y1 = 0;
  for (int32_t i = 0; i < n; ++i) {
    const std::string& line = text.Utf8[static_cast<size_t>(i)];
    if (line.empty()) continue;
    const int64_t y = step * i + firstY;
    if (static_cast<double>(y) + reach < 0 || static_cast<double>(y) - reach > Hr) continue;
    cairo_text_extents_t te;
    cairo_text_extents(cr, line.c_str(), &te);
    // The ink, which may start left of the pen (a negative bearing) or end past the advance.
    const int32_t inkLeft = static_cast<int32_t>(std::floor(std::min(0.0, te.x_bearing)));
    const int32_t inkRight = static_cast<int32_t>(std::ceil(std::max(te.x_advance, te.x_bearing + te.width)));
    const int32_t w = inkRight - inkLeft;
    const int32_t x = (h == haLeft ? kTextMargin : h == haCentre ? (Wr - w) / 2 : Wr - w - kTextMargin) - inkLeft;
    // (x, y) is the top of the line's cell; cairo places the baseline.
    const double base = static_cast<double>(y) + fe.ascent;
    lines.push_back({i, static_cast<double>(x), base});
    if (te.width <= 0 || te.height <= 0) continue;
    x0 = std::min(x0, x + te.x_bearing);
    x1 = std::max(x1, x + te.x_bearing + te.width);
    y0 = std::min(y0, base + te.y_bearing);
    y1 = std::max(y1, base + te.y_bearing + te.height);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  // The ink box, a few pixels wider on each side for the rasteriser's rounding, clipped.
  const int32_t bx0 = std::max(0, static_cast<int32_t>(std::floor(x0)) - 2);
  const int32_t by0 = std::max(0, static_cast<int32_t>(std::floor(y0)) - 2);
  const int32_t bx1 = std::min(Wr, static_cast<int32_t>(std::ceil(x1)) + 2);
  const int32_t by1 = std::min(Hr, static_cast<int32_t>(std::ceil(y1)) + 2);
  if (lines.empty() || bx0 >= bx1 || by0 >= by1) {
    cairo_font_options_destroy(fo);
    return;
  }
  text.X = bx0;
  text.Y = by0;
  text.Image.SetSize(bx1 - bx0, by1 - by0);  // transparent
  text.Surface = CreateCairoSurface(text.Image, true);
  cr = cairo_create(text.Surface);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
  cairo_translate(cr, -bx0, -by0);
  cairo_select_font_face(cr, text.FontUtf8.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size * 96.0 / 72.0);
  const uint32_t c = static_cast<uint32_t>(look.Color);
  cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                        look.Alpha / 255.0);
  for (const TLine& l : lines) {
    cairo_move_to(cr, l.X, l.Y);
    cairo_show_text(cr, text.Utf8[static_cast<size_t>(l.I)].c_str());
  }
  cairo_destroy(cr);
  cairo_surface_flush(text.Surface);
  // Each row's ink: the glyphs are drawn unsmoothed, so the rest of the row stays clear.
  const int32_t iw = text.Image.Width();
  text.Ink.assign(static_cast<size_t>(text.Image.Height()), TColumnSpan{});
  for (int32_t y = 0; y < text.Image.Height(); ++y) {
    const TColor32* row = text.Image.ScanLine(y);
    int32_t a = 0, b = iw;
    while (a < b && row[a] == 0) ++a;
    while (b > a && row[b - 1] == 0) --b;
    if (a < b) text.Ink[static_cast<size_t>(y)] = TColumnSpan{bx0 + a, bx0 + b};
  }
}

void TObjectOverlay::PrepareText(const TTextObject& obj, int32_t width, int32_t height) {
  const int32_t A = obj.CurrOpacity() & 0xFF;
  TCaptionText& text = CaptionText(obj);
  if (A == 0 || text.Utf8.empty() || width <= 0 || height <= 0) return;  // invisible either way
  const TCaptionLook look{width, height, A, static_cast<int32_t>(obj.Color()), obj.Position(), obj.FontSize()};
  if (!text.Drawn || !(text.Look == look)) DrawCaptionImage(text, obj, look);
  if (!text.Surface) return;
  TShot shot;
  shot.Caption = true;
  shot.Index = static_cast<size_t>(&text - FCaptions.data());
  shot.ClipTop = text.Y;
  shot.ClipBottom = text.Y + text.Image.Height();
  shot.RowsAt = static_cast<int64_t>(FRows.size());
  FRows.insert(FRows.end(), text.Ink.begin(), text.Ink.end());
  FShots.push_back(shot);
  AddInkBands(text.Ink.data(), shot.ClipTop, shot.ClipBottom, FDrawn);
}

void TObjectOverlay::DrawText(TBitmap32& frame, const TShot& shot, size_t shotIndex) {
  const TCaptionText& text = FCaptions[shot.Index];
  const int32_t top = std::max(shot.ClipTop, 0), bottom = std::min(shot.ClipBottom, frame.Height());
  for (int32_t y = top; y < bottom; ++y) {
    const TColumnSpan& span = FRows[static_cast<size_t>(shot.RowsAt + (y - shot.ClipTop))];
    const int32_t x0 = std::max(span.X0, 0), x1 = std::min(span.X1, frame.Width());
    if (x0 >= x1) continue;
    TColor32* dst = frame.ScanLine(y);
    // A row this caption took: the clean pixels go under it first.
    if (FTakenValid) {
      const TTake& t = FTaken[static_cast<size_t>(y)];
      if (t.Shot == static_cast<int32_t>(shotIndex))
        std::memcpy(dst + x0, t.Clean + x0, static_cast<size_t>(x1 - x0) * sizeof(TColor32));
    }
    PremulOverRow(text.Image.ScanLine(y - text.Y) + (x0 - text.X), dst + x0, x1 - x0);
  }
}

}  // namespace lumi
