/*
 * Moves finished frames into a software surface, then tells the window or the sink which parts to
 * show. The drawing calls go through Acquire, which fetches the surface when there is none and
 * blackens it, then write by row copy, blit or stretch, and push last. FFullPush makes the first
 * push after a fetch cover the whole surface, so the black around the frame is shown too.
 * FViewKept says whether pixels written through View are still there; whatever paints over them
 * must reset it.
 */
#include "platform/uPresenter.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace lumi {

// Window surfaces whose pixel words are laid out like TBitmap32's 0xAARRGGBB (the alpha
// byte is ignored on screen).
static bool SameLayout(Uint32 format) {
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

TPresenter::~TPresenter() {
  if (FWrap) SDL_FreeSurface(FWrap);
}

bool TPresenter::Acquire() {
  if (FSurface) return true;
  FSurface = FSink ? FSink->Surface() : SDL_GetWindowSurface(FWindow);
  if (!FSurface) return false;
  SDL_FillRect(FSurface, nullptr, SDL_MapRGB(FSurface->format, 0, 0, 0));
  FFullPush = true;
  FViewKept = false;
  return true;
}

TBitmap32* TPresenter::View(int x, int y, int w, int h, bool& kept) {
  kept = false;
  if (w <= 0 || h <= 0 || !Acquire()) return nullptr;
  // TBitmap32 counts its stride in whole pixels, so the pitch must divide by 4: 7680 bytes become
  // a stride of 1920.
  if (!SameLayout(FSurface->format->format) || SDL_MUSTLOCK(FSurface) || FSurface->pitch % 4 != 0 || x < 0 ||
      y < 0 || x + w > FSurface->w || y + h > FSurface->h)
    return nullptr;
  auto* bits = reinterpret_cast<TColor32*>(static_cast<uint8_t*>(FSurface->pixels) +
                                           static_cast<size_t>(y) * FSurface->pitch + static_cast<size_t>(x) * 4);
  // The address is compared as well as the size, so a moved view is not kept: going from x = 0 to
  // x = 10 starts it 40 bytes later.
  kept = FViewKept && FView.IsView() && FView.Bits() == bits && FView.Width() == w && FView.Height() == h;
  if (!kept) FView.Attach(bits, w, h, FSurface->pitch / 4);
  // Set even when kept is false: the caller is expected to fill the view now, and the next call
  // for the same rectangle then reports it as kept.
  FViewKept = true;
  return &FView;
}

int TPresenter::Width() { return Acquire() ? FSurface->w : 0; }
int TPresenter::Height() { return Acquire() ? FSurface->h : 0; }

SDL_Surface* TPresenter::Wrap(const TBitmap32& frame) {
  // Taking the surface's own format when the layouts agree lets SDL copy without converting, and
  // lets the stretches pass their equal-format test.
  const Uint32 format = SameLayout(FSurface->format->format) ? FSurface->format->format
                                                              : Uint32{SDL_PIXELFORMAT_ARGB8888};
  // The wrapper points at the frame's pixels, so new contents in the same buffer show through it;
  // only another address, size, stride or format calls for a new one.
  if (FWrap && FWrapBits == frame.Bits() && FWrapW == frame.Width() && FWrapH == frame.Height() &&
      FWrapStride == frame.Stride() && FWrapFormat == format)
    return FWrap;
  if (FWrap) SDL_FreeSurface(FWrap);
  FWrap = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor32*>(frame.Bits()), frame.Width(),
                                             frame.Height(), 32, frame.Stride() * 4, format);
  // SDL starts a surface that has an alpha channel in blend mode, which would mix the frame with
  // the old window pixels.
  if (FWrap) SDL_SetSurfaceBlendMode(FWrap, SDL_BLENDMODE_NONE);
  FWrapBits = frame.Bits();
  FWrapW = frame.Width();
  FWrapH = frame.Height();
  FWrapStride = frame.Stride();
  FWrapFormat = format;
  return FWrap;
}

void TPresenter::Push(const SDL_Rect& r) {
  // The whole surface goes out even when r is empty, so a fresh black fill is shown although the
  // frame lies outside. FFullPush is spent here, while FAlwaysFull stays.
  if (FFullPush || FAlwaysFull) {
    if (FSink) FSink->UpdateAll();
    else SDL_UpdateWindowSurface(FWindow);
    FFullPush = false;
  } else if (r.w > 0 && r.h > 0) {
    PushRects(&r, 1);
  }
}

void TPresenter::PushRects(const SDL_Rect* rects, int count) {
  if (count <= 0) return;
  if (FSink) FSink->Update(rects, count);
  else SDL_UpdateWindowSurfaceRects(FWindow, rects, count);
}

void TPresenter::CopyRect(const TBitmap32& frame, int x, int y, const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  if (SameLayout(FSurface->format->format) && !SDL_MUSTLOCK(FSurface)) {
    const size_t bytes = static_cast<size_t>(r.w) * 4;
    auto* dst = static_cast<uint8_t*>(FSurface->pixels) + static_cast<size_t>(r.y) * FSurface->pitch +
                static_cast<size_t>(r.x) * 4;
    // A frame written in the surface itself (View) is where it is shown already.
    if (static_cast<const void*>(frame.ScanLine(r.y - y) + (r.x - x)) == dst &&
        static_cast<int64_t>(frame.Stride()) * 4 == FSurface->pitch)
      return;
    FViewKept = false;
    // The frame's row is the surface's row less y: with the frame at y = -20, surface row 0 takes
    // frame row 20.
    for (int row = r.y; row < r.y + r.h; ++row, dst += FSurface->pitch)
      std::memcpy(dst, frame.ScanLine(row - y) + (r.x - x), bytes);
  } else if (SDL_Surface* src = Wrap(frame)) {
    FViewKept = false;
    SDL_Rect s{r.x - x, r.y - y, r.w, r.h};
    SDL_Rect d = r;
    SDL_BlitSurface(src, &s, FSurface, &d);
  }
}

void TPresenter::Copy(const TBitmap32& frame, int x, int y, const std::vector<TRowSpan>* changedRows) {
  if (frame.Empty() || !Acquire()) return;
  // Clip once; the row loops then only copy.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(FSurface->w, x + frame.Width());
  const int y1 = std::min(FSurface->h, y + frame.Height());
  // An 800 wide frame at x = -100 on a 640 wide surface gives x0 = 0, x1 = 640. A frame wholly
  // outside would give a negative size, which becomes 0.
  const SDL_Rect all{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (!changedRows || FFullPush || FAlwaysFull) {
    CopyRect(frame, x, y, all);
    Push(all);
    return;
  }
  FRects.clear();
  for (const TRowSpan& span : *changedRows) {
    // Spans are in frame rows, with Y1 exclusive: 10 to 20 with y = 5 becomes surface rows 15 to
    // 25.
    const int a = std::max(y0, y + span.Y0), b = std::min(y1, y + span.Y1);
    if (a >= b || all.w <= 0) continue;
    const SDL_Rect r{x0, a, all.w, b - a};
    CopyRect(frame, x, y, r);
    FRects.push_back(r);
  }
  PushRects(FRects.data(), static_cast<int>(FRects.size()));
}

// Marks where rectangles start and end, then sweeps down with a count of the open ones; a band
// ends where the count falls to 0. Rows 2 to 5 at x 0 to 10 and rows 4 to 8 at x 30 to 40 give
// counts 1, 2, 1, 0 at rows 2, 4, 5, 8, hence one band at (0, 2), 40 wide and 6 high.
void TBandMerger::Merge(const std::vector<TRect>& changed, int dx, int dy, const SDL_Rect& clip,
                        std::vector<SDL_Rect>& out) {
  out.clear();
  if (clip.w <= 0 || clip.h <= 0) return;
  // Rows counted from the clip's top.
  const size_t rows = static_cast<size_t>(clip.h) + 1;
  FStarts.assign(rows, 0);
  FEnds.assign(rows, 0);
  FLeft.assign(rows, INT_MAX);
  FRight.assign(rows, INT_MIN);
  for (const TRect& c : changed) {
    // The sums are made in 64 bits so that an offset plus a far edge cannot overflow before
    // clipping.
    const int64_t l = std::max<int64_t>(clip.x, int64_t{dx} + c.Left);
    const int64_t r = std::min<int64_t>(int64_t{clip.x} + clip.w, int64_t{dx} + c.Right);
    const int64_t t = std::max<int64_t>(clip.y, int64_t{dy} + c.Top);
    const int64_t b = std::min<int64_t>(int64_t{clip.y} + clip.h, int64_t{dy} + c.Bottom);
    if (l >= r || t >= b) continue;
    const size_t top = static_cast<size_t>(t - clip.y);
    ++FStarts[top];
    ++FEnds[static_cast<size_t>(b - clip.y)];
    FLeft[top] = std::min(FLeft[top], static_cast<int>(l));
    FRight[top] = std::max(FRight[top], static_cast<int>(r));
  }
  // open: the rectangles over this row. A row where one starts never ends a band, so
  // rectangles that touch stay in one.
  int open = 0, bandTop = 0, bandL = INT_MAX, bandR = INT_MIN;
  for (size_t row = 0; row < rows; ++row) {
    const int before = open;
    open += FStarts[row] - FEnds[row];
    const int here = clip.y + static_cast<int>(row);
    if (before > 0 && open == 0) out.push_back(SDL_Rect{bandL, bandTop, bandR - bandL, here - bandTop});
    if (FStarts[row] == 0) continue;
    if (before == 0) {
      bandTop = here;
      bandL = INT_MAX;
      bandR = INT_MIN;
    }
    bandL = std::min(bandL, FLeft[row]);
    bandR = std::max(bandR, FRight[row]);
  }
}

void TPresenter::CopyRects(const TBitmap32& frame, int x, int y, const std::vector<TRect>& changed) {
  if (frame.Empty() || !Acquire()) return;
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(FSurface->w, x + frame.Width());
  const int y1 = std::min(FSurface->h, y + frame.Height());
  const SDL_Rect all{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (FFullPush || FAlwaysFull) {
    CopyRect(frame, x, y, all);
    Push(all);
    return;
  }
  // A band also takes in pixels between the changed rectangles, so the frame must be right across
  // the whole band.
  FBands.Merge(changed, x, y, all, FRects);
  for (const SDL_Rect& r : FRects) CopyRect(frame, x, y, r);
  PushRects(FRects.data(), static_cast<int>(FRects.size()));
}

void TPresenter::Stretch(const TBitmap32& frame, const std::vector<TRowSpan>* changedRows) {
  if (frame.Empty() || !Acquire()) return;
  if (frame.Width() == FSurface->w && frame.Height() == FSurface->h) {
    Copy(frame, 0, 0, changedRows);
    return;
  }
  SDL_Surface* src = Wrap(frame);
  if (!src) return;
  SDL_Rect d{0, 0, FSurface->w, FSurface->h};
  FViewKept = false;
  // SDL's linear stretch takes only surfaces of the same format; the scaled blit converts.
  if (src->format->format == FSurface->format->format) {
    SDL_SoftStretchLinear(src, nullptr, FSurface, &d);
  } else {
    SDL_BlitScaled(src, nullptr, FSurface, &d);
  }
  Push(d);
}

void TPresenter::StretchTo(const TBitmap32& frame, int x, int y, int w, int h) {
  if (frame.Empty() || w <= 0 || h <= 0 || !Acquire()) return;
  SDL_Rect d{x, y, w, h};
  const SDL_Rect all{0, 0, FSurface->w, FSurface->h};
  SDL_Rect clipped{};
  if (!SDL_IntersectRect(&d, &all, &clipped)) return;
  SDL_Surface* src = Wrap(frame);
  if (!src) return;
  FViewKept = false;
  // The linear stretch takes no clipping: a target outside the window goes through the
  // clipping blit.
  if (src->format->format == FSurface->format->format && SDL_RectEquals(&d, &clipped)) {
    SDL_SoftStretchLinear(src, nullptr, FSurface, &d);
  } else {
    SDL_BlitScaled(src, nullptr, FSurface, &d);
  }
  Push(clipped);
}

void TPresenter::Clear() {
  if (!Acquire()) return;
  SDL_FillRect(FSurface, nullptr, SDL_MapRGB(FSurface->format, 0, 0, 0));
  FFullPush = true;
  FViewKept = false;
  Push(SDL_Rect{0, 0, FSurface->w, FSurface->h});
}

}  // namespace lumi
