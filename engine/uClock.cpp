#include "engine/uClock.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/uDraw32.h"
#include "core/uIniFiles.h"
#include "core/uMath.h"
#include "core/uPixelBlend.h"

namespace lumi {

std::optional<int32_t> ParseClockCorner(const std::string& text) {
  static const char* const kCorners[] = {"TOP-LEFT", "TOP-RIGHT", "BOTTOM-LEFT", "BOTTOM-RIGHT"};
  const std::string up = UpperCaseAscii(text);
  for (int32_t i = 0; i < 4; ++i)
    if (up == kCorners[i] || up == std::to_string(i)) return i;
  return std::nullopt;
}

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

// The premultiplied layer over the bitmap, pixel for pixel.
void CompositeLayer(const TBitmap32& layer, TBitmap32& bmp) {
  for (int y = 0; y < bmp.Height(); ++y) PremulOverRow(layer.ScanLine(y), bmp.ScanLine(y), bmp.Width());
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

namespace {

// dst := src inside box (the two of one size).
void CopyBox(const TBitmap32& src, TBitmap32& dst, const TRect& box) {
  if (box.Right <= box.Left) return;
  const size_t bytes = static_cast<size_t>(box.Right - box.Left) * sizeof(TColor32);
  for (int y = box.Top; y < box.Bottom; ++y) std::memcpy(dst.ScanLine(y) + box.Left, src.ScanLine(y) + box.Left, bytes);
}

// The box around the centre and the given hand ends holding every pixel those hands touch:
// a thick hand reaches a pixel to each side and its shadow one further, anti-aliased
// edges one more, a thin one's pixel pairs one past its line; the cap spans 4 around the
// centre. Three pixels beyond all of that are to spare.
TRect BoxAround(int32_t Width, int32_t Height, std::initializer_list<TPoint> points) {
  constexpr int kMargin = 3 + 4;
  int x0 = Width / 2, y0 = Height / 2, x1 = x0, y1 = y0;
  for (const TPoint& p : points) {
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  }
  return TRect{std::clamp(x0 - kMargin, 0, Width), std::clamp(y0 - kMargin, 0, Height),
               std::clamp(x1 + kMargin + 1, 0, Width), std::clamp(y1 + kMargin + 1, 0, Height)};
}

}  // namespace

void TClock::Prepare(const TTimeOfDay& time) {
  if (FLayerOk && time == FLayerTime) return;
  const int W = FBmp.Width(), H = FBmp.Height();
  if (!FDialOk) {
    FDial.SetSize(W, H);
    FDial.Clear(0);
    DrawNumbersOn(FDial, true);
    FDialOk = true;
    FMinuteOk = false;
    FMinuteLayer.Assign(FDial);
    FMinuteBox = TRect{};
  }
  const TClockHands hd = Hands(W, H, time);
  // The hour and minute hands move once a minute: they are drawn over the dial then, and
  // only where they were is the dial taken back first.
  if (!FMinuteOk || time.Hour != FMinuteTime.Hour || time.Minute != FMinuteTime.Minute) {
    CopyBox(FDial, FMinuteLayer, FMinuteBox);
    DrawThickHandsOn(FMinuteLayer, true, time);
    FMinuteBox = BoxAround(W, H, {hd.Hour, hd.Minute});
    FMinuteTime = time;
    FMinuteOk = true;
    FLayer.Assign(FMinuteLayer);
  } else {
    CopyBox(FMinuteLayer, FLayer, FSecondBox);
  }
  // The second hand and the cap go over them every second.
  DrawSecondHandOn(FLayer, time);
  FSecondBox = BoxAround(W, H, {hd.Second});
  FLayerTime = time;
  FLayerOk = true;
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
    PremulOverRow(FLayer.ScanLine(fy - p.Y) + (x0 - p.X), frame.ScanLine(fy) + x0, x1 - x0);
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
  DrawThickHandsOn(target, layer, time);
  DrawSecondHandOn(target, time);
}

void TClock::DrawThickHandsOn(TBitmap32& target, bool layer, const TTimeOfDay& time) {
  if (target.Empty()) return;
  const TColor32 c = MarkColor();
  const int cx = target.Width() / 2, cy = target.Height() / 2;
  const TClockHands hd = Hands(target.Width(), target.Height(), time);
  TCairo cc(target, layer);
  ThickLineOn(cc.Cr, cx + 1, cy + 1, hd.Minute.X + 1, hd.Minute.Y + 1, WithAlpha(kBlack, 80), 1);
  ThickLineOn(cc.Cr, cx, cy, hd.Minute.X, hd.Minute.Y, c, 1);
  ThickLineOn(cc.Cr, cx + 1, cy + 1, hd.Hour.X + 1, hd.Hour.Y + 1, WithAlpha(kBlack, 100), 1);
  ThickLineOn(cc.Cr, cx, cy, hd.Hour.X, hd.Hour.Y, c, 1);
}

void TClock::DrawSecondHandOn(TBitmap32& target, const TTimeOfDay& time) {
  if (target.Empty()) return;
  const TColor32 c = MarkColor();
  const int cx = target.Width() / 2, cy = target.Height() / 2;
  const TClockHands hd = Hands(target.Width(), target.Height(), time);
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
