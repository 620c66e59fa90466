#pragma once
// TObjectOverlay: draws the project's moving pictures, GIFs and captions onto the composed
// frame, first of the overlays. The engine owns it and calls it as TOverlay says; it is
// active while the project has objects (even when ObjectEnabled hides them, so the frame
// the window presents does not switch bitmaps when objects are toggled), and draws only
// while ObjectEnabled is on.
//
// Drawing (DrawObjects): every enabled, visible object in list order, a later one over an
// earlier one. A picture or GIF goes into the rectangle from (Left, Top) to its scaled
// size (halves rounded to even), mirrored when Flip is set, clipped to the frame, with its
// own combine rule and master alpha; a caption is drawn by DrawText at its place.
//
// A caption is laid out and drawn through cairo only when its text, font, size, colour,
// place or fade changes (into a transparent image of its own, lines wholly outside the
// frame left out, with each row's ink found); every frame lays that image's ink over the
// frame with cairo's own rule for it (PremulOverRow, core/uPixelBlend.h), reported in
// bands like a picture with alpha.
//
// The objects' motion threads write their positions, flags and alphas as std::atomic
// values; Prepare reads each of them once on the engine's thread (a GIF's painter hands
// over a whole frame there, LatchFrame), and Damage and Draw use what it read, so that
// the rectangles reported are the ones drawn however the objects move meanwhile. The engine starts and stops the objects themselves (InitRender,
// RenderStop).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/uObjectBlend.h"
#include "engine/uOverlay.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace lumi {

class TAnimObject;
class TTextObject;

class TObjectOverlay final : public TOverlay {
public:
  TObjectOverlay();
  ~TObjectOverlay() override;
  TObjectOverlay(const TObjectOverlay&) = delete;
  TObjectOverlay& operator=(const TObjectOverlay&) = delete;

  void Init(const TOverlayInputs& in, int32_t width, int32_t height) override;
  bool Active(const TOverlayInputs& in) const override;
  void Prepare(const TOverlayInputs& in, uint32_t elapsedMs) override;
  // Each picture's rectangle (in bands of its ink when it has its own alpha) and each
  // caption's ink in bands, as Prepare placed them.
  void Damage(std::vector<TRect>& rects) const override;
  void Draw(TBitmap32& frame, const TOverlayInputs& in) override;

  // Every enabled, visible object of objects, in list order (Prepare and Draw at once,
  // captions laid out for the frame's size).
  void DrawObjects(TBitmap32& frame, TAnimObjects& objects);

  // Each row with clean pixels is taken by the first object in drawing order that draws
  // on it, with the object's span of the row (a picture's, or a caption's ink); nothing is
  // taken while ObjectEnabled is off. Prepare forgets what was taken.
  bool TakeCleanRows(const std::vector<const TColor32*>& clean, const TOverlayInputs& in) override;
  TColumnSpan Taken(int32_t y) const override;

private:
  // One object as Prepare found it: a picture's rectangle, mirroring and alpha, or a
  // caption's drawn form (an index into FCaptions).
  struct TShot {
    TAnimObject* Obj = nullptr;
    size_t Index = 0;           // list position (the picture's scratch) or caption
    bool Caption = false;
    int32_t L = 0, T = 0, R = 0, B = 0;
    bool Flip = false;
    uint32_t Master = 255;
    // A picture's drawn part of each row of its clipped rectangle (rows ClipTop to
    // ClipBottom, from FRows[RowsAt]): for one with its own alpha the part that can change
    // the frame, else the whole row; -1: nothing lies in the frame. A caption's rows are
    // ClipTop to ClipBottom, each drawn over its ink.
    int64_t RowsAt = -1;
    int32_t ClipTop = 0, ClipBottom = 0;
  };
  // A row taken by an object (TakeCleanRows): its span, the shot (-1: none, -2: the row has
  // no clean pixels) and the row's clean pixels.
  struct TTake {
    TColumnSpan Span;
    int32_t Shot = -1;
    const TColor32* Clean = nullptr;
  };
  void PrepareObjects(TAnimObjects& objects, int32_t width, int32_t height);
  void DrawShots(TBitmap32& frame);
  void PreparePicture(TAnimObject& obj, size_t index, int32_t width, int32_t height);
  // The caption laid out for a frame of width x height, its glyphs' alpha its CurrOpacity.
  void PrepareText(const TTextObject& obj, int32_t width, int32_t height);
  void DrawPicture(TBitmap32& frame, const TShot& shot, size_t shotIndex);
  void DrawText(TBitmap32& frame, const TShot& shot, size_t shotIndex);

  // A caption's lines and font name as UTF-8 (the texts are Windows-1252 bytes), kept
  // while they do not change.
  // and its drawn form: what it looks like at the frame's size, with the look it was drawn
  // with (Key), and where it goes in the frame.
  struct TCaptionLook {
    int32_t FrameW = -1, FrameH = -1, Alpha = -1, Color = 0, Position = 0, FontSize = 0;
    bool operator==(const TCaptionLook&) const = default;
  };
  struct TCaptionText {
    const TTextObject* Obj = nullptr;
    std::vector<std::string> Lines, Utf8;
    std::string Font, FontUtf8;
    bool Drawn = false;  // Image holds the caption with Look
    TCaptionLook Look;
    TBitmap32 Image;     // premultiplied ARGB, transparent around the glyphs
    std::vector<TColumnSpan> Ink;  // per row of Image: its glyphs' columns, in the frame
    cairo_surface_t* Surface = nullptr;  // over Image
    int32_t X = 0, Y = 0;  // Image's place in the frame
    TCaptionText() = default;
    TCaptionText(TCaptionText&& o) noexcept;
    TCaptionText& operator=(TCaptionText&& o) noexcept;
    ~TCaptionText();
    void Drop();  // forgets the drawn form
  };
  TCaptionText& CaptionText(const TTextObject& obj);
  void DrawCaptionImage(TCaptionText& text, const TTextObject& obj, const TCaptionLook& look);

  int32_t FWidth = 0, FHeight = 0;
  std::vector<TBlendScratch> FScratch;  // one per list position
  std::vector<TCaptionText> FCaptions;
  std::vector<TShot> FShots;  // what the coming Draw draws, in order
  std::vector<TRect> FDrawn;  // the rectangles of FShots
  std::vector<TColumnSpan> FRows;  // the drawn spans of the shots that have them
  std::vector<TColumnSpan> FShotRows;
  std::vector<TTake> FTaken;  // one per frame row while FTakenValid
  bool FTakenValid = false;
  std::vector<const TColor32*> FShotClean;  // a shot's clean rows, for the blend
};

}  // namespace lumi
