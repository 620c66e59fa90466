#pragma once
// TGifObject: an animated GIF; its frames are painted by a painter thread of its own while
// it plays (objects/uGifPainter.h). The file is decoded with giflib and its frames are
// adjusted to the object's transparency settings.
//
// Threads and calls: those of every object (objects/uAnimObject.h): Init, LoadGif, Stop
// and StopThread run on the main thread while the motion thread is paused; the renderer
// calls LatchFrame before it reads Bmp in a frame. In offline rendering the GIF picks its
// frame from the renderer's clock when it is latched. The object owns its decoded GIF
// and its painter; destroying it stops the painter and ends its motion thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/uBitmap32.h"
#include "objects/uAnimImgObject.h"

namespace lumi {

class TGifImage;
class TGifPainter;

class TGifObject : public TAnimImgObject {
public:
  TGifObject();
  ~TGifObject() override;
  std::string ObjType() const override { return "GIF"; }
  // Loads the GIF, sets the alpha from Opacity, runs the base Init and shows the first
  // frame. A missing file leaves everything as it is; a GIF that cannot be read (or is too
  // big) leaves the object without a picture, with a warning on stderr.
  void Init() override;
  void LoadGif(const std::string& fileName);
  void Stop() override;
  // Stops the frame painter when it runs.
  void StopThread();
  void LatchFrame() override;
  void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const;

  // AnimSpeed -> percent of the file's own speed, held to 0..1000.
  static int32_t AnimSpeedPercent(int32_t animSpeed);
  static constexpr TColor32 kKeyColor = 0x00FFFF00;
  const TGifImage* Gif() const { return FGif.get(); }

  int32_t AnimSpeed() const { return FAnimSpeed; }
  void SetAnimSpeed(int32_t v) { FAnimSpeed = v; }
  bool RefreshFrame() const { return FRefreshFrame; }
  void SetRefreshFrame(bool v) { FRefreshFrame = v; }
  bool ThreadRunning() const { return FThreadRunning.load(std::memory_order_relaxed); }

protected:
  friend struct TObjectKeyTable;

  std::unique_ptr<TGifImage> FGif;
  std::unique_ptr<TGifPainter> FGifPainter;
  int32_t FAnimSpeed = 0;
  std::atomic<bool> FThreadRunning{false};
  bool FRefreshFrame = false;
};

}  // namespace lumi
