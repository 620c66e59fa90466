// Image objects: a picture file through the picture codecs, with a key colour
// or, for PNG files, the file's own alpha channel.
#include "objects/uImgObject.h"

#include "codecs/uPictureLoader.h"
#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uPixelBlend.h"
#include "objects/uObjectFileBase.h"

namespace lumi {

TImgObject::TImgObject() = default;

TImgObject::~TImgObject() { EndMotion(); }

void TImgObject::Init() {
  FFilename = ExpandObjectFileName(FFilename);
  if (!FileExists(FFilename)) return;  // keeps what it has; nothing new to draw
  try {
    LoadImage(FFilename);
  } catch (const std::exception& e) {
    // One bad picture must not stop the scene: the object plays without pixels.
    WarnObjectFile(FFilename, e.what());
    FBmp.SetSize(0, 0);
    FFlipBmp.SetSize(0, 0);
    FPngImg = FPngHasAlpha = false;
    FPngAlpha.clear();
    FFlipAlpha.clear();
    FAlphaSpans.clear();
    FObjWidth = FObjHeight = 0;
  }
  SetMasterAlpha(OpacityToAlpha(FOpacity));
  FBmp.MasterAlpha = FFlipBmp.MasterAlpha = static_cast<uint8_t>(MasterAlpha());
  TAnimObject::Init();
}

void TImgObject::LoadImage(const std::string& fileName) {
  if (!FileExists(fileName)) return;
  TLoadedPicture pic = LoadPictureFromFile(fileName);
  FBmp = std::move(pic.Bitmap);
  FBmp.DrawMode = dmCustom;
  FBmp.OnPixelCombine = [this](TColor32 F, TColor32& B, TColor32 M) { PixelCombine(F, B, M); };
  FPngImg = false;
  FPngHasAlpha = false;
  FPngAlpha.clear();
  FFlipAlpha.clear();
  FAlphaSpans.clear();
  const int w = FBmp.Width(), h = FBmp.Height();
  if (UpperCaseAscii(ExtractFileExt(fileName)) == ".PNG") {
    FPngAlpha.resize(static_cast<size_t>(w) * h);
    FFlipAlpha.resize(FPngAlpha.size());
    for (int y = 0; y < h; ++y) {
      const TColor32* row = FBmp.ScanLine(y);
      uint8_t* a = FPngAlpha.data() + static_cast<size_t>(y) * w;
      uint8_t* fa = FFlipAlpha.data() + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; ++x) {
        a[x] = static_cast<uint8_t>(row[x] >> 24);
        fa[w - 1 - x] = a[x];
      }
    }
    FindAlphaSpans();
    FPngHasAlpha = pic.HasAlpha;
    FPngImg = true;
  }
  if (FTransparentType == ttManual)
    FBackgroundColor = 0xFF000000u | WinColorToColor32(ResolveWinColor(FTransparentColor));
  else
    FBackgroundColor = FBmp.Empty() ? 0 : FBmp.Pixel(0, h - 1);
  FFlipBmp = TBitmap32();
  FFlipBmp.SetSize(w, h);
  FFlipBmp.DrawMode = dmCustom;
  FFlipBmp.OnPixelCombine = FBmp.OnPixelCombine;
  FObjWidth = w;
  FObjHeight = h;
}

void TImgObject::FindAlphaSpans() {
  const int w = FBmp.Width(), h = FBmp.Height();
  FAlphaSpans.clear();
  if (FPngAlpha.size() != static_cast<size_t>(w) * h) return;
  FAlphaSpans.resize(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = FPngAlpha.data() + static_cast<size_t>(y) * w;
    int x0 = 0, x1 = w;
    while (x0 < w && a[x0] == 0) ++x0;
    while (x1 > x0 && a[x1 - 1] == 0) --x1;
    FAlphaSpans[static_cast<size_t>(y)] = TColumnSpan{x0, x1};
  }
}

void TImgObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M) const {
  if (SkipsKeyColor() && F == FBackgroundColor) return;
  B = BlendPixel(F, B, M & 0xFFu);
}

void TImgObject::PixelGetAlpha(int32_t X, int32_t Y, TColor32& alpha) const {
  const uint32_t master = static_cast<uint32_t>(MasterAlpha());
  if (!UsesPixelAlpha()) {
    alpha = master;
    return;
  }
  // The drawn part starts at the frame's edge when the object reaches beyond it; at its
  // own size one picture pixel covers one frame pixel, so the skipped columns are -Left.
  int64_t x = X, y = Y;
  if (IntLeft() < 0) x -= IntLeft();
  if (IntTop() < 0) y -= IntTop();
  if (Flip()) x = FObjWidth - 1 - x;
  const int64_t i = x + y * FBmp.Width();
  if (i < 0 || i > static_cast<int64_t>(FObjWidth) * FObjHeight - 1 || i >= static_cast<int64_t>(FPngAlpha.size()))
    alpha = 0;
  else
    alpha = FPngAlpha[static_cast<size_t>(i)] * master / 255;
}

}  // namespace lumi
