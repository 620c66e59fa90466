#pragma once
// Writing rendered frames as a video file, the format taken from the file's extension:
// H.264 in MP4 or VP9 in WebM (tools/uFfmpegEncoder.h), or an animated GIF whose one
// palette is made for the whole clip (tools/uGifEncoder.h).
//
// Contract. One thread. MakeVideoEncoder opens the encoder and makes the output's
// temporary file, so a missing codec or a folder that cannot be written fails before any
// frame is rendered. Encode then has the caller's player play the clip, as often as the
// format needs (a GIF twice: its palette from every frame first, then the frames), and
// puts the file in place in one step (core/uAtomicFile.h). An encoder destroyed before
// Encode is over leaves nothing behind, and a file already at the target stays as it was.
// Errors throw ELumiError naming the file and the reason; the player's own pass through.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi::tool {

enum class TVideoFormat { vfNone, vfMp4, vfWebm, vfGif };

// The format of a file name's extension (letter case ignored); vfNone for any other.
TVideoFormat VideoFormatOf(const std::string& fileName);

// What a play of the clip is for: the colours of a palette, or the frames written.
enum class TVideoPass { vpStudy, vpFrames };

// Takes one frame of the clip. changed: where it differs from the frame before (null:
// anywhere); an encoder that keeps its converted frame converts only those rectangles.
using TFrameTaker = std::function<void(const TBitmap32& frame, const std::vector<TRect>* changed)>;
// Plays the clip from its first frame to its last, each frame of the encoder's size, to
// `take` in order; every play gives the same frames.
using TClipPlayer = std::function<void(TVideoPass pass, const TFrameTaker& take)>;

class TVideoEncoder {
public:
  virtual ~TVideoEncoder() = default;
  // The whole clip, played by `play`, into the file; the file is in place on return.
  virtual void Encode(const TClipPlayer& play) = 0;
};

// width and height are the frames' size; H.264 and VP9 need even sizes and encode frames
// of an odd size one pixel narrower or lower. fps: frames per second.
std::unique_ptr<TVideoEncoder> MakeVideoEncoder(const std::string& fileName, TVideoFormat format, int width,
                                                int height, int fps);

// For the encoders: throws naming fileName unless the frame is width x height.
void CheckFrameSize(const std::string& fileName, const TBitmap32& frame, int width, int height);

}  // namespace lumi::tool
