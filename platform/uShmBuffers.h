#pragma once
// Two wl_shm buffers of one size over one memfd, for one surface: the caller writes the
// free one in place and presents it while the compositor reads the other. A buffer handed
// out holds the last presented frame (the rectangles that frame changed are copied over
// from the buffer that showed it, or all of it when the buffer has never shown one), so
// the caller writes only what changes, as into any play target. Main thread only, with
// the Wayland connection's dispatching.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/uTypes.h"

struct wl_shm;
struct wl_buffer;

namespace lumi {

class TShmBuffers {
public:
  TShmBuffers() = default;
  ~TShmBuffers() { Release(); }
  TShmBuffers(const TShmBuffers&) = delete;
  TShmBuffers& operator=(const TShmBuffers&) = delete;

  // Makes the pair at width x height (XRGB8888), dropping an older pair. False (and no
  // buffers) when the memory cannot be had.
  bool Make(wl_shm* shm, int width, int height);
  void Release();
  bool Made() const { return FMem != nullptr; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int StridePixels() const { return FWidth; }

  // The buffer to draw the next frame into, or -1 when the compositor holds both. The
  // buffer already shows the last presented frame. *fresh is true while no frame has been
  // presented since Make: the caller draws all of it.
  int Acquire(bool* fresh);
  uint32_t* Pixels(int index) const;
  wl_buffer* Buffer(int index) const { return FBuf[index].Buffer; }
  // The caller presented buffer index with these changed rectangles (clipped already).
  void Presented(int index, const std::vector<TRect>& changed);
  bool AnyFree() const { return !FBuf[0].Busy || !FBuf[1].Busy; }

private:
  struct TBuf {
    wl_buffer* Buffer = nullptr;
    bool Busy = false;  // attached and not yet released by the compositor
    // What this buffer lacks of the last presented frame: the rectangles presented from
    // the other buffer since this one was last brought up to date, or all of it.
    std::vector<TRect> Missing;
    bool AllMissing = true;
  };

  void* FMem = nullptr;
  size_t FBytes = 0;
  int FWidth = 0, FHeight = 0;
  TBuf FBuf[2];
  int FLast = -1;  // the buffer presented last
};

}  // namespace lumi
