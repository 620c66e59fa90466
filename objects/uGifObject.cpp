// GIF objects: the file decoded with giflib, its frames adjusted to the object's
// transparency settings, and a frame painter that plays them while the object plays.
#include "objects/uGifObject.h"

#include <algorithm>

#include "codecs/uGifImage.h"
#include "core/uPaths.h"
#include "core/uPixelBlend.h"
#include "objects/uGifPainter.h"
#include "objects/uObjectFileBase.h"

namespace lumi {

TGifObject::TGifObject() : FGif(std::make_unique<TGifImage>()), FGifPainter(std::make_unique<TGifPainter>()) {}

TGifObject::~TGifObject() {
  StopThread();
  EndMotion();
}

void TGifObject::Stop() {
  StopThread();
  TAnimObject::Stop();
}

void TGifObject::StopThread() {
  if (FThreadRunning.load(std::memory_order_relaxed)) FGifPainter->Stop();
  FThreadRunning.store(false, std::memory_order_relaxed);
}

int32_t TGifObject::AnimSpeedPercent(int32_t animSpeed) {
  const int64_t p = animSpeed <= 10 ? int64_t{animSpeed} * 10 : (int64_t{animSpeed} - 10) * 50 + 100;
  return static_cast<int32_t>(std::clamp<int64_t>(p, 0, 1000));
}

void TGifObject::Init() {
  FFilename = ExpandObjectFileName(FFilename);
  if (!FileExists(FFilename)) return;  // keeps what it has; nothing new to draw
  LoadGif(FFilename);
  SetMasterAlpha(OpacityToAlpha(FOpacity));
  FBmp.MasterAlpha = FFlipBmp.MasterAlpha = static_cast<uint8_t>(MasterAlpha());
  TAnimObject::Init();
  // The first frame shows at once, also when no painter runs (a single frame).
  if (!FGif->Frames.empty() && FBmp.Width() == FGif->Width && FBmp.Height() == FGif->Height) {
    TGifAnimator first;
    first.Reset(*FGif, 0, kKeyColor);
    FBmp.Assign(first.Canvas());
  }
}

void TGifObject::LoadGif(const std::string& fileName) {
  if (!FileExists(fileName)) return;
  StopThread();
  auto gif = std::make_unique<TGifImage>();
  try {
    gif->LoadFromFile(fileName);
  } catch (const std::exception& e) {
    // Shown as nothing, with a warning; the scene plays on.
    WarnObjectFile(fileName, e.what());
    FGif = std::move(gif);
    FGif->Frames.clear();
    FBmp.SetSize(0, 0);
    FFlipBmp.SetSize(0, 0);
    FObjWidth = FObjHeight = 0;
    return;
  }
  // The key colour of ttAuto: the still picture's (the first frame's) pixel at column 0
  // of the last row of the frame whose key it is; outside the first frame's rectangle the
  // background colour.
  const TGifFrame& f0 = gif->Frames.front();
  const std::vector<TGifColor>& stillColors = f0.LocalColors.empty() ? gif->GlobalColors : f0.LocalColors;
  auto autoColorAt = [&](int y) {
    int32_t idx = gif->BackgroundIndex;
    if (f0.Left <= 0 && 0 < f0.Left + f0.Width && y >= f0.Top && y < f0.Top + f0.Height)
      idx = f0.Indices[static_cast<size_t>(y - f0.Top) * f0.Width - f0.Left];
    if (idx < 0 || static_cast<size_t>(idx) >= stillColors.size()) return 0u;
    const TGifColor& c = stillColors[static_cast<size_t>(idx)];
    return (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B;
  };
  const uint32_t manualColor = WinColorToColor32(ResolveWinColor(FTransparentColor));
  for (TGifFrame& f : gif->Frames) {
    if (!f.HasControl) continue;
    if (FTransparentType == ttAuto || FTransparentType == ttManual) {
      const uint32_t key = FTransparentType == ttAuto ? autoColorAt(f.Height - 1) : manualColor;
      const int32_t idx = IndexOfColor(gif->GlobalColors, key);
      f.TransparentIndex = idx;
      f.Transparent = FTransparent && idx >= 0;
    } else {
      // The file's own index; a frame that names none stays opaque.
      f.Transparent = FTransparent && f.TransparentIndex >= 0;
    }
    if (FRefreshFrame) f.Disposal = 2;
  }
  FGif = std::move(gif);

  FBackgroundColor = kKeyColor;
  for (TBitmap32* b : {&FBmp, &FFlipBmp}) {
    *b = TBitmap32();
    b->SetSize(FGif->Width, FGif->Height);
    b->Clear(kKeyColor);
    b->DrawMode = dmCustom;
    b->OnPixelCombine = [this](TColor32 F, TColor32& B, TColor32 M) { PixelCombine(F, B, M); };
  }
  if (FGif->Frames.size() > 1) FGifPainter->Start(*FGif, AnimSpeedPercent(FAnimSpeed), kKeyColor, FThreaded);
  FThreadRunning.store(true, std::memory_order_relaxed);
  FObjWidth = FGif->Width;
  FObjHeight = FGif->Height;
}

void TGifObject::LatchFrame() {
  if (FThreadRunning.load(std::memory_order_relaxed) && FGif->Frames.size() > 1) FGifPainter->Latch(FBmp);
}

void TGifObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M) const {
  if (F == kKeyColor) return;
  B = BlendPixel(F, B, M & 0xFFu);
}

}  // namespace lumi
