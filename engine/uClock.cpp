#include "engine/uClock.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "core/uDraw32.h"
#include "core/uMath.h"

namespace lumi {
namespace {

constexpr TColor32 kBlack = 0x00000000u;
constexpr TColor32 kCapOutline = 0xFF707070u;

// The point at an angle (degrees clockwise from twelve) and a distance from (cx, cy).
TPoint AtAngle(int cx, int cy, double angle, double r) {
  return {cx + Round(SinDeg(angle) * r), cy - Round(CosDeg(angle) * r)};
}

// A cairo context over a bitmap: RGB24 for the clock bitmap (opaque frame pixels),
// ARGB32 for the transparent premultiplied layer.
struct TCairo {
  cairo_surface_t* Surface;
  cairo_t* Cr;
  TCairo(TBitmap32& bmp, bool layer) : Surface(CreateCairoSurface(bmp, layer)), Cr(cairo_create(Surface)) {}
  ~TCairo() {
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    cairo_surface_destroy(Surface);
  }
  TCairo(const TCairo&) = delete;
  TCairo& operator=(const TCairo&) = delete;
};

void SetSource(cairo_t* cr, TColor32 c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        (c >> 24) / 255.0);
}

// Pixel centres sit at whole coordinates + 0.5 in cairo; the clock's points name pixels.
void ThickLineOn(cairo_t* cr, int x, int y, int x2, int y2, TColor32 color, int T) {
  SetSource(cr, color);
  const double ax = x + 0.5, ay = y + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
  cairo_move_to(cr, ax - T, ay);
  cairo_line_to(cr, ax + T, ay);
  cairo_line_to(cr, bx + T, by);
  cairo_line_to(cr, bx - T, by);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_move_to(cr, ax, ay + T);
  cairo_line_to(cr, ax, ay - T);
  cairo_line_to(cr, bx, by - T);
  cairo_line_to(cr, bx, by + T);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The premultiplied layer pixel L over the pixel D. A transparent L leaves D exactly as it
// was (each channel v becomes (v * 255 + 128) / 255 rounded the same way, which is v).
inline TColor32 Over(TColor32 L, TColor32 D) {
  const uint32_t na = 255 - (L >> 24);
  uint32_t rb = (D & 0x00FF00FFu) * na + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((D >> 8) & 0x00FF00FFu) * na + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return L + (rb | ag);
}

// n layer pixels over n pixels. Most of a clock's layer is transparent, and a
// transparent pixel changes nothing: blocks of eight wholly transparent pixels are
// passed over, the others blended whole.
void CompositeRun(const TColor32* s, TColor32* d, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    if ((s[i] | s[i + 1] | s[i + 2] | s[i + 3] | s[i + 4] | s[i + 5] | s[i + 6] | s[i + 7]) == 0) continue;
    for (int k = i; k < i + 8; ++k) d[k] = Over(s[k], d[k]);
  }
  for (; i < n; ++i) d[i] = Over(s[i], d[i]);
}

// The premultiplied layer over the bitmap, pixel for pixel.
void CompositeLayer(const TBitmap32& layer, TBitmap32& bmp) {
  for (int y = 0; y < bmp.Height(); ++y) CompositeRun(layer.ScanLine(y), bmp.ScanLine(y), bmp.Width());
}

}  // namespace

TClock::TClock() { Init(100, 100); }

void TClock::Init(int32_t Width, int32_t Height) {
  FWidth = std::max(Width, 0);
  FHeight = std::max(Height, 0);
  FBmp.SetSize(FWidth, FHeight);
  ComputeGeometry();
  FDialOk = FLayerOk = false;
}

void TClock::ComputeGeometry() {
  const int cx = FWidth / 2, cy = FHeight / 2;
  const int R = cy - 10;  // the dial's radius follows the height
  const int r95 = Round(R * 19 / 20.0), r85 = Round(R * 8.5 / 10);
  FNumber.fill({});
  FNumber2.fill({});
  if (FNumberStyle == ntLine) {
    // Ticks run inward from the rim, the long ones every five minutes.
    for (int i = 1; i <= 60; ++i) {
      FNumber[static_cast<size_t>(i)] = AtAngle(cx, cy, 6.0 * i, R);
      FNumber2[static_cast<size_t>(i)] = AtAngle(cx, cy, 6.0 * i, i % 5 == 0 ? r85 : r95);
    }
  } else {
    for (int i = 1; i <= 12; ++i) {
      const TPoint p = AtAngle(cx, cy, 30.0 * i, R), q = AtAngle(cx, cy, 30.0 * i, r95);
      FNumber[static_cast<size_t>(i)] = {p.X - 5, p.Y - 5};
      FNumber2[static_cast<size_t>(i)] = {q.X - 5, q.Y - 5};
    }
  }
}

void TClock::SetTransparency(int32_t v) {
  FTransparency = v;
  FDialOk = FLayerOk = false;
}

void TClock::SetColor(uint32_t v) {
  FColor = v;
  FDialOk = FLayerOk = false;
}

void TClock::SetNumberStyle(TNumberStyle v) {
  FNumberStyle = v;
  ComputeGeometry();
  FDialOk = FLayerOk = false;
}

void TClock::SetFont(const std::string& name, int32_t points, bool bold) {
  FFontName = name;
  FFontSize = points;
  FFontBold = bold;
  FDialOk = FLayerOk = false;
}

TColor32 TClock::MarkColor() const {
  return (static_cast<uint32_t>(FTransparency) << 24) + (FColor & 0x00FFFFFFu);
}

TPoint TClock::GetPosition(int32_t ScrWidth, int32_t ScrHeight) const {
  switch (FPosition) {
    case cpTopLeft: return {10, 10};
    case cpBottomLeft: return {10, ScrHeight - FHeight - 10};
    case cpBottomRight: return {ScrWidth - FWidth - 10, ScrHeight - FHeight - 10};
    case cpTopRight:
    default: return {ScrWidth - FWidth - 10, 10};
  }
}

void TClock::GetBackground(const TBitmap32& frame, int32_t x, int32_t y) {
  const int x0 = std::max(x, 0), x1 = std::min(x + FBmp.Width(), frame.Width());
  const int y0 = std::max(y, 0), y1 = std::min(y + FBmp.Height(), frame.Height());
  for (int fy = y0; fy < y1 && x0 < x1; ++fy)
    std::memcpy(FBmp.ScanLine(fy - y) + (x0 - x), frame.ScanLine(fy) + x0,
                static_cast<size_t>(x1 - x0) * sizeof(TColor32));
}

TBitmap32& TClock::result() {
  Prepare(GetLocalTimeOfDay());
  CompositeLayer(FLayer, FBmp);
  return FBmp;
}

void TClock::Prepare(const TTimeOfDay& time) {
  if (FLayerOk && time == FLayerTime) return;
  if (!FDialOk) {
    FDial.SetSize(FBmp.Width(), FBmp.Height());
    FDial.Clear(0);
    DrawNumbersOn(FDial, true);
    FDialOk = true;
    FHandsBox = TRect{0, 0, FDial.Width(), FDial.Height()};
    FLayer.SetSize(0, 0);
  }
  if (FLayer.Width() != FDial.Width() || FLayer.Height() != FDial.Height()) {
    FLayer.Assign(FDial);
  } else {
    // Only where the last hands were differs from the dial.
    const size_t bytes = static_cast<size_t>(FHandsBox.Right - FHandsBox.Left) * sizeof(TColor32);
    for (int y = FHandsBox.Top; y < FHandsBox.Bottom && bytes > 0; ++y)
      std::memcpy(FLayer.ScanLine(y) + FHandsBox.Left, FDial.ScanLine(y) + FHandsBox.Left, bytes);
  }
  DrawHandsOn(FLayer, true, time);
  FHandsBox = HandsBox(FLayer.Width(), FLayer.Height(), time);
  FLayerTime = time;
  FLayerOk = true;
}

TRect TClock::HandsBox(int32_t Width, int32_t Height, const TTimeOfDay& time) {
  const int cx = Width / 2, cy = Height / 2;
  const TClockHands hd = Hands(Width, Height, time);
  // The hands run from the centre to their ends, a thick one reaching a pixel to each
  // side and its shadow one further, anti-aliased edges one more; the cap spans 4 around
  // the centre. Three pixels beyond all of that are to spare.
  constexpr int kMargin = 3 + 4;
  const int x0 = std::min({cx, hd.Hour.X, hd.Minute.X, hd.Second.X}) - kMargin;
  const int y0 = std::min({cy, hd.Hour.Y, hd.Minute.Y, hd.Second.Y}) - kMargin;
  const int x1 = std::max({cx, hd.Hour.X, hd.Minute.X, hd.Second.X}) + kMargin + 1;
  const int y1 = std::max({cy, hd.Hour.Y, hd.Minute.Y, hd.Second.Y}) + kMargin + 1;
  return TRect{std::clamp(x0, 0, Width), std::clamp(y0, 0, Height), std::clamp(x1, 0, Width), std::clamp(y1, 0, Height)};
}

void TClock::DrawOnto(TBitmap32& frame) {
  if (FBmp.Empty()) return;
  const TPoint p = GetPosition(frame.Width(), frame.Height());
  Prepare(GetLocalTimeOfDay());
  // The layer goes straight over the frame: the same bytes as blending it over a copy of
  // the frame's pixels and copying them back.
  const int x0 = std::max(p.X, 0), x1 = std::min(p.X + FLayer.Width(), frame.Width());
  const int y0 = std::max(p.Y, 0), y1 = std::min(p.Y + FLayer.Height(), frame.Height());
  for (int fy = y0; fy < y1 && x0 < x1; ++fy)
    CompositeRun(FLayer.ScanLine(fy - p.Y) + (x0 - p.X), frame.ScanLine(fy) + x0, x1 - x0);
}

void TClock::DrawNumbers() { DrawNumbersOn(FBmp, false); }

void TClock::DrawHands() { DrawHandsOn(FBmp, false, GetLocalTimeOfDay()); }

void TClock::DrawNumbersOn(TBitmap32& target, bool layer) {
  if (target.Empty()) return;
  const TColor32 c = MarkColor(), shadow = WithAlpha(kBlack, 100);
  TCairo cc(target, layer);
  if (FNumberStyle == ntLine) {
    for (int i = 1; i <= 60; ++i) {
      const TPoint P = FNumber[static_cast<size_t>(i)], Q = FNumber2[static_cast<size_t>(i)];
      if (i % 5 == 0) {
        ThickLineOn(cc.Cr, P.X + 1, P.Y + 1, Q.X + 1, Q.Y + 1, shadow, 1);
        ThickLineOn(cc.Cr, P.X, P.Y, Q.X, Q.Y, c, 1);
      } else {
        // Drawn straight into the pixels: cairo must see them afterwards.
        cairo_surface_flush(cc.Surface);
        LineAA(target, P.X + 1, P.Y + 1, Q.X + 1, Q.Y + 1, shadow);
        LineAA(target, P.X, P.Y, Q.X, Q.Y, c);
        cairo_surface_mark_dirty(cc.Surface);
      }
    }
    return;
  }
  cairo_select_font_face(cc.Cr, FFontName.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         FFontBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cc.Cr, FFontSize * 96.0 / 72.0);  // points at 96 pixels per inch
  cairo_font_extents_t fe;
  cairo_font_extents(cc.Cr, &fe);
  for (int i = 1; i <= 12; ++i) {
    const TPoint P = FNumber[static_cast<size_t>(i)];
    const std::string text = std::to_string(i);
    // The point is the numeral's top-left; cairo places text by its baseline.
    for (const auto& [dx, col] : {std::pair{1, shadow}, std::pair{0, c}}) {
      SetSource(cc.Cr, col);
      cairo_move_to(cc.Cr, P.X + dx, P.Y + dx + fe.ascent);
      cairo_show_text(cc.Cr, text.c_str());
    }
  }
}

TClockHands TClock::Hands(int32_t Width, int32_t Height, const TTimeOfDay& time) {
  const int cx = Width / 2, cy = Height / 2;
  const int lng = Round(cy * 8 / 10.0), shrt = Round(cy * 5 / 10.0);
  const int h = time.Hour % 12 == 0 ? 12 : time.Hour % 12;  // the hour as a 12-hour clock shows it
  TClockHands r;
  r.SecondAngle = 6.0 * time.Second;
  r.MinuteAngle = 6.0 * time.Minute;
  r.HourAngle = 30.0 * h + time.Minute / 2.0;
  r.Second = AtAngle(cx, cy, r.SecondAngle, lng);
  r.Minute = AtAngle(cx, cy, r.MinuteAngle, lng);
  r.Hour = AtAngle(cx, cy, r.HourAngle, shrt);
  return r;
}

void TClock::DrawHandsOn(TBitmap32& target, bool layer, const TTimeOfDay& time) {
  if (target.Empty()) return;
  const TColor32 c = MarkColor();
  const int cx = target.Width() / 2, cy = target.Height() / 2;
  const TClockHands hd = Hands(target.Width(), target.Height(), time);
  {
    TCairo cc(target, layer);
    ThickLineOn(cc.Cr, cx + 1, cy + 1, hd.Minute.X + 1, hd.Minute.Y + 1, WithAlpha(kBlack, 80), 1);
    ThickLineOn(cc.Cr, cx, cy, hd.Minute.X, hd.Minute.Y, c, 1);
    ThickLineOn(cc.Cr, cx + 1, cy + 1, hd.Hour.X + 1, hd.Hour.Y + 1, WithAlpha(kBlack, 100), 1);
    ThickLineOn(cc.Cr, cx, cy, hd.Hour.X, hd.Hour.Y, c, 1);
  }
  LineAA(target, cx + 1, cy + 1, hd.Second.X + 1, hd.Second.Y + 1, WithAlpha(kBlack, 80));
  LineAA(target, cx, cy, hd.Second.X, hd.Second.Y, c);
  // The centre cap: a disc of radius 4 around the centre, its outermost pixel ring grey,
  // written as it is, without blending.
  const TColor32 fill = 0xFF000000u | (FColor & 0x00FFFFFFu);
  for (int py = cy - 4; py < cy + 4; ++py)
    for (int px = cx - 4; px < cx + 4; ++px) {
      const double dx = px + 0.5 - cx, dy = py + 0.5 - cy, d2 = dx * dx + dy * dy;
      if (d2 > 16.0 || static_cast<unsigned>(px) >= static_cast<unsigned>(target.Width()) ||
          static_cast<unsigned>(py) >= static_cast<unsigned>(target.Height()))
        continue;
      target.ScanLine(py)[px] = d2 > 9.0 ? kCapOutline : fill;
    }
}

void TClock::ThickLine(TBitmap32& bitmap, int x, int y, int x2, int y2, TColor32 color, int Thickness) {
  if (bitmap.Empty()) return;
  TCairo cc(bitmap, false);
  ThickLineOn(cc.Cr, x, y, x2, y2, color, Thickness);
}

}  // namespace lumi
