/*
 * Picks the encoder for an output file and holds the frame size check the encoders share. The
 * format found from the extension is passed back in by the caller, not worked out again.
 */
#include "tools/uVideoEncoder.h"

#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "tools/uFfmpegEncoder.h"
#include "tools/uGifEncoder.h"

namespace lumi::tool {

TVideoFormat VideoFormatOf(const std::string& fileName) {
  const std::string ext = ExtractFileExt(fileName);
  if (SameText(ext, ".mp4")) return TVideoFormat::vfMp4;
  if (SameText(ext, ".webm")) return TVideoFormat::vfWebm;
  if (SameText(ext, ".gif")) return TVideoFormat::vfGif;
  return TVideoFormat::vfNone;
}

std::unique_ptr<TVideoEncoder> MakeVideoEncoder(const std::string& fileName, TVideoFormat format, int width,
                                                int height, int fps) {
  // Only GIF is singled out; any other value, vfNone included, goes to the FFmpeg encoder.
  if (format == TVideoFormat::vfGif) return std::make_unique<TGifEncoder>(fileName, width, height, fps);
  return std::make_unique<TFfmpegEncoder>(fileName, format, width, height, fps);
}

// Both sides must match exactly, with no scaling: 320x240 in a 640x480 video throws.
void CheckFrameSize(const std::string& fileName, const TBitmap32& frame, int width, int height) {
  if (frame.Width() != width || frame.Height() != height)
    throw ELumiError(fileName + ": a frame of " + std::to_string(frame.Width()) + "x" +
                     std::to_string(frame.Height()) + " in a video of " + std::to_string(width) + "x" +
                     std::to_string(height));
}

}  // namespace lumi::tool
