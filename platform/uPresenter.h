#pragma once
// Puts frames on an SDL window through its software surface (SDL_GetWindowSurface +
// SDL_UpdateWindowSurfaceRects). On machines without a GPU this is about ten times
// cheaper than SDL's OpenGL renderer: a 1:1 copy is a row-wise memcpy into the surface
// and an XShm put. Scaling uses SDL's bilinear software stretch straight into the surface.
// Nothing is allocated per frame: the wrapper surface over the frame's pixels is made
// again only when the frame's buffer or size changes. A frame may also be written straight
// into the surface (View); presenting it then only pushes. The same works over pixels
// that are not an SDL window's (a TPresentSink: the wallpaper's shared-memory images).
// GUI thread only.
#include <SDL.h>

#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi {

// Changed rectangles merged into bands for the X server: rectangles whose rows meet or
// touch become one band as wide as all of them; bands come top to bottom. One sweep down
// the rows, no sort (a frame may change hundreds of small rectangles); nothing is
// allocated once the height has been seen.
class TBandMerger {
public:
  // The rectangles moved by (dx, dy) and clipped to clip, as bands into out.
  void Merge(const std::vector<TRect>& changed, int dx, int dy, const SDL_Rect& clip, std::vector<SDL_Rect>& out);

private:
  // Per row of the clip: how many rectangles start and end there, and the leftmost and
  // rightmost edge of those that start there.
  std::vector<int> FStarts, FEnds, FLeft, FRight;
};

// Pixels that are not an SDL window's (a desktop window's shared-memory image): the
// surface to draw into, and the push of what changed.
class TPresentSink {
public:
  virtual ~TPresentSink() = default;
  // Null when there are no pixels now.
  virtual SDL_Surface* Surface() = 0;
  virtual void Update(const SDL_Rect* rects, int count) = 0;
  virtual void UpdateAll() = 0;
};

class TPresenter {
public:
  explicit TPresenter(SDL_Window* window) : FWindow(window) { FRects.reserve(64); }
  // Presents into sink's pixels instead; the sink outlives the presenter.
  explicit TPresenter(TPresentSink* sink) : FWindow(nullptr), FSink(sink) { FRects.reserve(64); }
  ~TPresenter();
  TPresenter(const TPresenter&) = delete;
  TPresenter& operator=(const TPresenter&) = delete;

  // After a resize or an expose: fetch the surface again, paint it black and push all of it
  // with the next frame.
  void Invalidate() {
    FSurface = nullptr;
    FViewKept = false;
  }
  // Every frame pushes the whole surface (a foreign window whose exposures SDL never
  // hears of).
  void SetAlwaysFullPush(bool on) { FAlwaysFull = on; }
  // The surface size (0 x 0 when none can be had).
  int Width();
  int Height();
  // Copies frame at (x, y) pixel for pixel, clipped; the rest of the window stays black.
  // With changedRows, only those rows of the frame are copied and pushed (the others are
  // known to be as the last frame left them); a fresh surface still gets all of it.
  void Copy(const TBitmap32& frame, int x, int y, const std::vector<TRowSpan>* changedRows = nullptr);
  // The same with the changed rectangles of the frame (in frame coordinates): they are
  // merged into a few bands first (rectangles whose rows meet or touch become one band as
  // wide as all of them), so that the X server gets a handful of puts however many small
  // rectangles changed.
  void CopyRects(const TBitmap32& frame, int x, int y, const std::vector<TRect>& changed);
  // Scales the whole frame onto the whole window (a plain copy when the sizes agree, with
  // changedRows as in Copy).
  void Stretch(const TBitmap32& frame, const std::vector<TRowSpan>* changedRows = nullptr);
  // Scales the whole frame into (x, y, w, h) of the window, clipped; the rest stays black.
  void StretchTo(const TBitmap32& frame, int x, int y, int w, int h);
  // The surface's pixels at (x, y, w, h) as a view, for a frame to be written where it is
  // shown; null when the surface cannot be written that way (another pixel layout, a
  // surface that must be locked, a frame not wholly inside). kept: the same pixels as the
  // last View gave, holding what was written into them (nothing fetched the surface again
  // or painted over them since). Valid until the next Invalidate or the presenter's end;
  // presenting the view copies nothing.
  TBitmap32* View(int x, int y, int w, int h, bool& kept);
  // Paints the window black (a window without a frame yet, or after a failed load).
  void Clear();
  // The surface was invalidated since the last paint (a resize or an expose).
  bool NeedsRepaint() const { return !FSurface; }
  // Clear, but only when the surface was invalidated since the last paint.
  void ClearIfInvalid() {
    if (!FSurface) Clear();
  }

private:
  bool Acquire();
  SDL_Surface* Wrap(const TBitmap32& frame);
  void Push(const SDL_Rect& r);
  void PushRects(const SDL_Rect* rects, int count);
  void CopyRect(const TBitmap32& frame, int x, int y, const SDL_Rect& r);

  SDL_Window* FWindow;
  TPresentSink* FSink = nullptr;
  SDL_Surface* FSurface = nullptr;  // owned by the window
  bool FFullPush = true;
  bool FAlwaysFull = false;
  SDL_Surface* FWrap = nullptr;     // over the frame's pixels, no copy
  const void* FWrapBits = nullptr;
  int FWrapW = 0, FWrapH = 0, FWrapStride = 0;
  Uint32 FWrapFormat = 0;
  std::vector<SDL_Rect> FRects;  // pushed rectangles, kept to allocate nothing per frame
  TBandMerger FBands;
  TBitmap32 FView;          // over the surface's pixels (View)
  bool FViewKept = false;   // FView's pixels hold what was written into them
};

}  // namespace lumi
