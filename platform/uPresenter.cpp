#include "platform/uPresenter.h"

#include <algorithm>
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
  FSurface = SDL_GetWindowSurface(FWindow);
  if (!FSurface) return false;
  SDL_FillRect(FSurface, nullptr, SDL_MapRGB(FSurface->format, 0, 0, 0));
  FFullPush = true;
  FViewKept = false;
  return true;
}

TBitmap32* TPresenter::View(int x, int y, int w, int h, bool& kept) {
  kept = false;
  if (w <= 0 || h <= 0 || !Acquire()) return nullptr;
  if (!SameLayout(FSurface->format->format) || SDL_MUSTLOCK(FSurface) || FSurface->pitch % 4 != 0 || x < 0 ||
      y < 0 || x + w > FSurface->w || y + h > FSurface->h)
    return nullptr;
  auto* bits = reinterpret_cast<TColor32*>(static_cast<uint8_t*>(FSurface->pixels) +
                                           static_cast<size_t>(y) * FSurface->pitch + static_cast<size_t>(x) * 4);
  kept = FViewKept && FView.IsView() && FView.Bits() == bits && FView.Width() == w && FView.Height() == h;
  if (!kept) FView.Attach(bits, w, h, FSurface->pitch / 4);
  FViewKept = true;
  return &FView;
}

int TPresenter::Width() { return Acquire() ? FSurface->w : 0; }
int TPresenter::Height() { return Acquire() ? FSurface->h : 0; }

SDL_Surface* TPresenter::Wrap(const TBitmap32& frame) {
  const Uint32 format = SameLayout(FSurface->format->format) ? FSurface->format->format
                                                              : Uint32{SDL_PIXELFORMAT_ARGB8888};
  if (FWrap && FWrapBits == frame.Bits() && FWrapW == frame.Width() && FWrapH == frame.Height() &&
      FWrapStride == frame.Stride() && FWrapFormat == format)
    return FWrap;
  if (FWrap) SDL_FreeSurface(FWrap);
  FWrap = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor32*>(frame.Bits()), frame.Width(),
                                             frame.Height(), 32, frame.Stride() * 4, format);
  if (FWrap) SDL_SetSurfaceBlendMode(FWrap, SDL_BLENDMODE_NONE);
  FWrapBits = frame.Bits();
  FWrapW = frame.Width();
  FWrapH = frame.Height();
  FWrapStride = frame.Stride();
  FWrapFormat = format;
  return FWrap;
}

void TPresenter::Push(const SDL_Rect& r) {
  if (FFullPush || FAlwaysFull) {
    SDL_UpdateWindowSurface(FWindow);
    FFullPush = false;
  } else if (r.w > 0 && r.h > 0) {
    SDL_UpdateWindowSurfaceRects(FWindow, &r, 1);
  }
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
  const SDL_Rect all{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (!changedRows || FFullPush || FAlwaysFull) {
    CopyRect(frame, x, y, all);
    Push(all);
    return;
  }
  FRects.clear();
  for (const TRowSpan& span : *changedRows) {
    const int a = std::max(y0, y + span.Y0), b = std::min(y1, y + span.Y1);
    if (a >= b || all.w <= 0) continue;
    const SDL_Rect r{x0, a, all.w, b - a};
    CopyRect(frame, x, y, r);
    FRects.push_back(r);
  }
  if (!FRects.empty()) SDL_UpdateWindowSurfaceRects(FWindow, FRects.data(), static_cast<int>(FRects.size()));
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
  // On the window, clipped; then sorted by top and merged where rows meet.
  FBands.clear();
  for (const TRect& c : changed) {
    const int l = std::max(x0, x + c.Left), r = std::min(x1, x + c.Right);
    const int t = std::max(y0, y + c.Top), b = std::min(y1, y + c.Bottom);
    if (l < r && t < b) FBands.push_back(SDL_Rect{l, t, r - l, b - t});
  }
  std::sort(FBands.begin(), FBands.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
  FRects.clear();
  for (const SDL_Rect& b : FBands) {
    if (!FRects.empty()) {
      SDL_Rect& u = FRects.back();
      if (b.y <= u.y + u.h) {
        const int l = std::min(u.x, b.x), r = std::max(u.x + u.w, b.x + b.w);
        u.h = std::max(u.y + u.h, b.y + b.h) - u.y;
        u.x = l;
        u.w = r - l;
        continue;
      }
    }
    FRects.push_back(b);
  }
  for (const SDL_Rect& r : FRects) CopyRect(frame, x, y, r);
  if (!FRects.empty()) SDL_UpdateWindowSurfaceRects(FWindow, FRects.data(), static_cast<int>(FRects.size()));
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
