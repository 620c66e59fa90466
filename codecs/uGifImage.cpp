/*
 * Reads a GIF through giflib into colour tables, control values and index rasters, and throws
 * ELumiError for a file that is corrupt or too large. LoadFromFile wraps Decode, which walks the
 * records until the terminator and charges canvases and frame rasters before they are allocated. A
 * charge counts against the limit of one image and then reserves from an atomic total shared by
 * the images of the process. FReserved remembers this image's share, so that a failed load, a
 * reload or the destructor gives back exactly that much.
 */
#include "codecs/uGifImage.h"

#include <gif_lib.h>

#include <atomic>
#include <cstring>

#include "core/uErrors.h"

namespace lumi {
namespace {

[[noreturn]] void Fail(const std::string& fileName, const std::string& why) {
  throw ELumiError(fileName + ": " + why);
}

// GifErrorString returns null for a code it does not know, and a std::string must not be built
// from null, so the number is shown instead.
std::string GifError(int code) {
  const char* s = GifErrorString(code);
  return s ? s : "GIF error " + std::to_string(code);
}

std::vector<TGifColor> Colors(const ColorMapObject* map) {
  std::vector<TGifColor> out;
  if (!map) return out;
  out.reserve(static_cast<size_t>(map->ColorCount));
  for (int i = 0; i < map->ColorCount; ++i) out.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return out;
}

// Closes the file on every way out of Decode, including the exceptions thrown by Fail.
struct TGifCloser {
  GifFileType* Gif;
  ~TGifCloser() {
    int err = 0;
    DGifCloseFile(Gif, &err);
  }
};

// The file's lines are read in the order they are stored, but each is written straight to its
// final row, so Indices never needs reordering.
void ReadRaster(GifFileType* gif, TGifFrame& f, const std::string& fileName) {
  auto line = [&](int y) {
    if (DGifGetLine(gif, f.Indices.data() + static_cast<size_t>(y) * f.Width, f.Width) == GIF_ERROR)
      Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
  };
  if (!gif->Image.Interlace) {
    for (int y = 0; y < f.Height; ++y) line(y);
    return;
  }
  // For a height of 10 the passes fill rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: every row
  // once.
  static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < f.Height; y += kStep[pass]) line(y);
}

// NETSCAPE2.0 / ANIMEXTS1.0: sub-block 1 carries the loop count.
bool IsLoopExtension(const GifByteType* ext) {
  // The first byte is the sub-block's length. Testing it for 11 first keeps memcmp inside the
  // block.
  return ext && ext[0] == 11 &&
         (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0);
}

// Relaxed ordering is enough because the counter publishes no other data; only its own value must
// be exact.
std::atomic<int64_t> gProcessGifBytes{0};

std::string Megabytes(int64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

TGifImage::~TGifImage() { ReleaseAll(); }

int64_t TGifImage::ProcessReservedBytes() { return gProcessGifBytes.load(std::memory_order_relaxed); }

// When another thread changes the total in between, the failed exchange reloads now and the limit
// is tested again, so two images cannot both take the last free bytes. FReserved grows only after
// success.
bool TGifImage::Reserve(int64_t bytes) {
  int64_t now = gProcessGifBytes.load(std::memory_order_relaxed);
  do {
    if (now + bytes > kMaxProcessBytes) return false;
  } while (!gProcessGifBytes.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  FReserved += bytes;
  return true;
}

// Zeroing FReserved makes a repeated call harmless, as when the destructor follows a failed load.
void TGifImage::ReleaseAll() {
  gProcessGifBytes.fetch_sub(FReserved, std::memory_order_relaxed);
  FReserved = 0;
}

// The top byte of rgb is ignored: 0xFF102030 matches the entry with R 0x10, G 0x20, B 0x30.
int32_t IndexOfColor(const std::vector<TGifColor>& table, uint32_t rgb) {
  for (size_t i = 0; i < table.size(); ++i) {
    const TGifColor& c = table[i];
    if (((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B) == (rgb & 0xFFFFFFu)) return static_cast<int32_t>(i);
  }
  return -1;
}

void TGifImage::LoadFromFile(const std::string& fileName) {
  try {
    Decode(fileName);
  } catch (...) {
    // A refused file holds nothing: its reservation goes back at once.
    Frames.clear();
    ReleaseAll();
    throw;
  }
}

void TGifImage::Decode(const std::string& fileName) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(fileName.c_str(), &err);
  if (!gif) Fail(fileName, "cannot read the GIF: " + GifError(err));
  TGifCloser closer{gif};
  // On a reload the old frames and their reservation go first, so the image is not counted twice
  // against the process budget.
  Frames.clear();
  ReleaseAll();
  if (gif->SWidth <= 0 || gif->SHeight <= 0)
    Fail(fileName, "GIF size " + std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) + " is out of range");
  if (gif->SWidth > kMaxSide || gif->SHeight > kMaxSide)
    Fail(fileName, "GIF size " + std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) +
                       " is larger than the " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) +
                       " that can be shown");
  Width = gif->SWidth;
  Height = gif->SHeight;
  GlobalColors = Colors(gif->SColorMap);
  BackgroundIndex = gif->SBackGroundColor;
  LoopCount = -1;
  // Everything the object will hold is counted before it is allocated (see the header).
  const int64_t canvasBytes = int64_t{Width} * Height * 4;
  int64_t charged = 0;
  // The image's own limit is tested before Reserve, and bytes that Reserve refuses never enter
  // FReserved, so the cleanup in LoadFromFile returns only what was obtained.
  const auto charge = [&](int64_t bytes, const char* what) {
    charged += bytes;
    if (charged > kMaxDecodedBytes)
      Fail(fileName, std::string("the GIF would take more than ") + Megabytes(kMaxDecodedBytes) + " (" + what + ")");
    if (!Reserve(bytes))
      Fail(fileName, "the GIFs of the scene would take more than " + Megabytes(kMaxProcessBytes) +
                         " together; this one is left out");
  };
  // At 4096 x 4096 a canvas is 64 MB, so a still is charged 192 MB plus its 16 MB raster and fits
  // in 256 MB. A second frame adds two canvases, 128 MB, and is refused.
  charge(kStillCanvases * canvasBytes, "its canvases");
  bool savesArea = false;
  GraphicsControlBlock gcb{};
  bool haveGcb = false;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
      const GifImageDesc& d = gif->Image;
      if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxSide || d.Height > kMaxSide)
        Fail(fileName, "GIF frame size " + std::to_string(d.Width) + " x " + std::to_string(d.Height) + " is out of range");
      // One stored frame means the second is now being read: the file is an animation, and the
      // extra canvases are charged just this once.
      if (Frames.size() == 1) charge((kAnimatedCanvases - kStillCanvases) * canvasBytes, "the painter's canvases");
      if (haveGcb && gcb.DisposalMode == DISPOSE_PREVIOUS && !savesArea) {
        savesArea = true;
        charge(canvasBytes, "the area a frame restores");
      }
      // Each frame also costs bookkeeping here and in giflib; count it so that a file of
      // countless tiny frames is bounded too.
      charge(int64_t{d.Width} * d.Height + 1024, "its frames");
      TGifFrame f;
      f.Left = d.Left;
      f.Top = d.Top;
      f.Width = d.Width;
      f.Height = d.Height;
      f.LocalColors = Colors(d.ColorMap);
      f.Indices.resize(static_cast<size_t>(d.Width) * d.Height);
      ReadRaster(gif, f, fileName);
      if (haveGcb) {
        f.HasControl = true;
        f.TransparentIndex = gcb.TransparentColor;
        f.Transparent = gcb.TransparentColor >= 0;
        f.Disposal = gcb.DisposalMode;
        f.DelayCs = gcb.DelayTime;
      }
      // A control block applies only to the next image, so a later frame without its own must not
      // inherit it.
      haveGcb = false;
      Frames.push_back(std::move(f));
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
      // ext[0] is the length and the values start at ext + 1; a block shorter than four bytes is
      // ignored.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        haveGcb = DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK;
      } else if (code == APPLICATION_EXT_FUNC_CODE && IsLoopExtension(ext)) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
        // The count is stored low byte first: bytes 0x2C, 0x01 give 300.
        if (ext && ext[0] >= 3 && ext[1] == 1) LoopCount = ext[2] | (ext[3] << 8);
      }
      // The remaining sub-blocks must be read up to the null that ends them, or the next record
      // type would be taken from the middle of the extension.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
      }
    } else {
      Fail(fileName, "corrupt GIF: unknown record");
    }
  }
  if (Frames.empty()) Fail(fileName, "the GIF has no frames");
}

}  // namespace lumi
