#pragma once
// A video file through FFmpeg's libraries: H.264 in MP4 or VP9 in WebM from the frames as
// they come, and the muxing of a GIF's paletted frames for the GIF encoder
// (tools/uGifEncoder.h), which makes their palette and indexes itself.
//
// Contract. One thread. The constructor opens the encoder and makes the output's temporary
// file (see tools/uVideoEncoder.h). Either Encode, or Add the frames in order (AddPaletted
// for a GIF), each of the encoder's size, then Finish: it flushes the encoder and puts the
// file in place in one step. Destroyed without Finish, it leaves nothing behind. Errors
// throw ELumiError naming the file and the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "tools/uVideoEncoder.h"

namespace lumi::tool {

class TFfmpegEncoder : public TVideoEncoder {
public:
  TFfmpegEncoder(const std::string& fileName, TVideoFormat format, int width, int height, int fps);
  ~TFfmpegEncoder() override;
  TFfmpegEncoder(const TFfmpegEncoder&) = delete;
  TFfmpegEncoder& operator=(const TFfmpegEncoder&) = delete;

  // One play of the clip (vpFrames), every frame Added, then Finish.
  void Encode(const TClipPlayer& play) override;

  // changed: where the frame differs from the one of the previous Add (null: anywhere);
  // the encoder then converts only those rectangles. MP4 and WebM only.
  void Add(const TBitmap32& frame, const std::vector<TRect>* changed = nullptr);
  // GIF only: one frame as palette indexes, width bytes a row, and its 256 colours as
  // 0xAARRGGBB words.
  void AddPaletted(const unsigned char* indexes, const uint32_t* colours);
  void Finish();

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace lumi::tool
