#pragma once
// An animated GIF with one palette for the whole clip: libimagequant makes the palette
// from every frame (a first play of the clip), then maps each frame of a second play to
// it; FFmpeg's GIF encoder writes the file (tools/uFfmpegEncoder.h).
//
// Contract. As tools/uVideoEncoder.h: made by MakeVideoEncoder for a .gif, Encode plays
// the clip twice (vpStudy, then vpFrames). One thread; errors throw ELumiError naming the
// file and the reason.
#include <memory>
#include <string>

#include "tools/uVideoEncoder.h"

namespace lumi::tool {

class TGifEncoder : public TVideoEncoder {
public:
  TGifEncoder(const std::string& fileName, int width, int height, int fps);
  ~TGifEncoder() override;
  TGifEncoder(const TGifEncoder&) = delete;
  TGifEncoder& operator=(const TGifEncoder&) = delete;

  void Encode(const TClipPlayer& play) override;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace lumi::tool
