#include "platform/uShmBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumi {

namespace {
const wl_buffer_listener kBufferListener = {
    .release = [](void* data, wl_buffer*) { static_cast<bool*>(data)[0] = false; },
};
}  // namespace

bool TShmBuffers::Make(wl_shm* shm, int width, int height) {
  Release();
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  const size_t one = size_t(width) * size_t(height) * 4;
  // A pool's size is a 32-bit signed number on the wire.
  if (one * 2 > size_t(INT32_MAX)) return false;
  const int fd = ::memfd_create("lumivale-wallpaper", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  if (::ftruncate(fd, off_t(one * 2)) != 0) {
    ::close(fd);
    return false;
  }
  // No one else may shrink the file under the compositor's mapping.
  ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  void* mem = ::mmap(nullptr, one * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(one * 2));
  ::close(fd);
  FMem = mem;
  FBytes = one * 2;
  FWidth = width;
  FHeight = height;
  for (int i = 0; i < 2; ++i) {
    FBuf[i] = TBuf{};
    FBuf[i].Buffer = wl_shm_pool_create_buffer(pool, int32_t(one * i), width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(FBuf[i].Buffer, &kBufferListener, &FBuf[i].Busy);
  }
  wl_shm_pool_destroy(pool);
  FLast = -1;
  return true;
}

void TShmBuffers::Release() {
  for (TBuf& b : FBuf) {
    if (b.Buffer) wl_buffer_destroy(b.Buffer);
    b = TBuf{};
  }
  if (FMem) ::munmap(FMem, FBytes);
  FMem = nullptr;
  FBytes = 0;
  FWidth = FHeight = 0;
  FLast = -1;
}

uint32_t* TShmBuffers::Pixels(int index) const {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(FMem) + size_t(index) * (FBytes / 2));
}

int TShmBuffers::Acquire(bool* fresh) {
  if (!FMem) return -1;
  // Rather the buffer that did not show the last frame, so that the compositor may go on
  // reading that one; the last one itself only while the other is still held.
  const int other = FLast < 0 ? 0 : 1 - FLast;
  int pick = -1;
  if (!FBuf[other].Busy)
    pick = other;
  else if (FLast >= 0 && !FBuf[FLast].Busy)
    pick = FLast;
  if (pick < 0) return -1;
  TBuf& b = FBuf[pick];
  if (FLast >= 0 && pick != FLast) {
    const uint32_t* src = Pixels(FLast);
    uint32_t* dst = Pixels(pick);
    if (b.AllMissing) {
      std::memcpy(dst, src, FBytes / 2);
    } else {
      for (const TRect& r : b.Missing)
        for (int y = r.Top; y < r.Bottom; ++y)
          std::memcpy(dst + size_t(y) * FWidth + r.Left, src + size_t(y) * FWidth + r.Left,
                      size_t(r.Right - r.Left) * 4);
    }
  }
  b.Missing.clear();
  b.AllMissing = false;
  *fresh = FLast < 0;
  return pick;
}

void TShmBuffers::Presented(int index, const std::vector<TRect>& changed) {
  FBuf[index].Busy = true;
  FLast = index;
  TBuf& o = FBuf[1 - index];
  if (o.AllMissing) return;
  // A long list costs more to walk than the whole copy it stands for.
  if (o.Missing.size() + changed.size() > 256) {
    o.Missing.clear();
    o.AllMissing = true;
    return;
  }
  o.Missing.insert(o.Missing.end(), changed.begin(), changed.end());
}

}  // namespace lumi
