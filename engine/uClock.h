#pragma once
// TClock: the small translucent analog clock placed in a corner of the frame.
//
// Contract. The engine owns one. At InitRender it sets Color and Transparency and, when
// the clock is shown, calls Init with the clock's size; the window sets Position before
// that. Every frame the engine (DrawOnto, or the steps one by one) asks GetPosition for
// the corner, copies the frame under the clock into the clock bitmap (GetBackground),
// lets result() draw the dial and hands over it and copies the bitmap back at the same
// point. One thread (the renderer's). The local time is read once per result() through
// GetLocalTimeOfDay (core/uLocalTime.h), which tests and offline rendering fix.
//
// Drawing: marks and hands are Color's low 24 bits as RGB with alpha Transparency, each
// over a black shadow one pixel down and right; the long ticks and the hands are
// ThickLines (two anti-aliased quadrilaterals, cairo), the short ticks and the second
// hand one-pixel anti-aliased lines, the numerals cairo text in the named font as
// fontconfig resolves it. The dial and the hands depend only on the style, colours, size
// and the time shown, so the dial is drawn into a transparent layer once, the hour and
// minute hands onto a copy of it once a minute, the second hand and the cap onto a copy
// of that once a second (each time only the box the last hands covered is taken back
// first), and that last copy is blended over the background every frame.
//
// Choices: a Position outside 0..3 is drawn top right. A clock under 22 pixels high has a
// dial radius of 0 or less: it is drawn as its geometry gives it (the ticks collapse onto
// the centre or turn inside out, the hands and the cap stay), clipped to its own square
// and to the frame.
#include <array>
#include <cstdint>
#include <string>

#include "core/uBitmap32.h"
#include "core/uLocalTime.h"
#include "core/uTypes.h"

typedef struct _cairo cairo_t;

namespace lumi {

enum TNumberStyle : int32_t { ntNumber, ntLine };
enum TClockPosition : int32_t { cpTopLeft, cpTopRight, cpBottomLeft, cpBottomRight };

// Where the three hands point (degrees clockwise from twelve) and end.
struct TClockHands {
  double HourAngle = 0, MinuteAngle = 0, SecondAngle = 0;
  TPoint Hour, Minute, Second;
};

class TClock {
public:
  TClock();  // Create: a 100 x 100 clock
  TClock(const TClock&) = delete;
  TClock& operator=(const TClock&) = delete;

  // Sizes the bitmap, keeps the size and computes the dial geometry.
  void Init(int32_t Width, int32_t Height);
  // The clock's top-left point in a frame of that size, 10 pixels from the corner's edges.
  TPoint GetPosition(int32_t ScrWidth, int32_t ScrHeight) const;
  // Copies the frame's pixels under the clock at (x, y) into the clock bitmap; pixels off
  // the frame keep what they had.
  void GetBackground(const TBitmap32& frame, int32_t x, int32_t y);
  // Draws the dial and the hands over the background and answers the clock bitmap.
  TBitmap32& result();
  // The whole per-frame sequence on one frame, giving the frame the bytes that position,
  // background, result and a copy back would give; the clock bitmap is left alone.
  void DrawOnto(TBitmap32& frame);

  // The two drawing steps of result(), straight onto the clock bitmap.
  void DrawNumbers();
  void DrawHands();
  void DrawDate() {}

  // Two anti-aliased quadrilaterals in color, blended one after the other: the line
  // widened by Thickness sideways, then up and down.
  static void ThickLine(TBitmap32& bitmap, int x, int y, int x2, int y2, TColor32 color, int Thickness);
  // The hands for a time of day on a clock of that size.
  static TClockHands Hands(int32_t Width, int32_t Height, const TTimeOfDay& time);

  int32_t Transparency() const { return FTransparency; }
  void SetTransparency(int32_t v);
  uint32_t Color() const { return FColor; }  // 0x00RRGGBB
  void SetColor(uint32_t v);
  TNumberStyle NumberStyle() const { return FNumberStyle; }
  void SetNumberStyle(TNumberStyle v);
  TClockPosition Position() const { return FPosition; }
  void SetPosition(TClockPosition p) { FPosition = p; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TBitmap32& Bmp() { return FBmp; }
  // Line style: outer (Number) and inner (Number2) end of tick i, 1..60. Number style:
  // the top-left of numeral i, 1..12, in Number.
  TPoint Number(int i) const { return FNumber[static_cast<size_t>(i)]; }
  TPoint Number2(int i) const { return FNumber2[static_cast<size_t>(i)]; }

  // The numerals' font: a family name for fontconfig, a size in points, bold or not.
  void SetFont(const std::string& name, int32_t points, bool bold);
  const std::string& FontName() const { return FFontName; }

private:
  TColor32 MarkColor() const;
  void ComputeGeometry();
  void DrawNumbersOn(TBitmap32& target, bool layer);
  // The hands: the hour and minute hands (cairo), then the second hand and the cap.
  void DrawHandsOn(TBitmap32& target, bool layer, const TTimeOfDay& time);
  void DrawThickHandsOn(TBitmap32& target, bool layer, const TTimeOfDay& time);
  void DrawSecondHandOn(TBitmap32& target, const TTimeOfDay& time);
  // Makes the layer show the time (the hands drawn again only when it changed).
  void Prepare(const TTimeOfDay& time);

  TBitmap32 FBmp;
  std::array<TPoint, 61> FNumber{}, FNumber2{};
  int32_t FTransparency = 0;
  uint32_t FColor = 0;
  TNumberStyle FNumberStyle = ntLine;
  TClockPosition FPosition = cpTopLeft;
  int32_t FHeight = 100, FWidth = 100;
  std::string FFontName = "Tahoma";
  int32_t FFontSize = 10;
  bool FFontBold = true;

  // Over transparent, premultiplied: the dial alone (valid while FDialOk); the dial with
  // the hour and minute hands of FMinuteTime (while FMinuteOk), equal to the dial outside
  // FMinuteBox; and that with the second hand and cap of FLayerTime (while FLayerOk),
  // equal to FMinuteLayer outside FSecondBox.
  TBitmap32 FDial, FMinuteLayer, FLayer;
  TTimeOfDay FMinuteTime, FLayerTime;
  TRect FMinuteBox, FSecondBox;
  bool FDialOk = false, FMinuteOk = false, FLayerOk = false;
};

}  // namespace lumi
