#pragma once
// Writes rendered frames as a video file through FFmpeg's libraries: H.264 in MP4, VP9 in
// WebM, or an animated GIF whose one palette is made for the whole clip. The format is
// taken from the file's extension.
//
// Contract. One thread. Create the writer (the encoder is opened and the output's
// temporary file made, so a missing codec or a folder that cannot be written fails
// before any frame is rendered); a GIF then wants every frame once through Study, for its
// palette, before the first Add; Add the frames in order, each of the writer's size;
// Finish flushes the encoder and puts the file in place in one step (core/uAtomicFile.h).
// A writer destroyed without Finish leaves nothing behind, and a file already at the
// target stays as it was. Errors throw ELumiError naming the file and the reason.
#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi::tool {

enum class TVideoFormat { vfNone, vfMp4, vfWebm, vfGif };

// The format of a file name's extension (letter case ignored); vfNone for any other.
TVideoFormat VideoFormatOf(const std::string& fileName);

class TVideoWriter {
public:
  // width and height are the frames' size; H.264 and VP9 need even sizes and encode
  // frames of an odd size one pixel narrower or lower.
  TVideoWriter(const std::string& fileName, TVideoFormat format, int width, int height, int fps);
  ~TVideoWriter();
  TVideoWriter(const TVideoWriter&) = delete;
  TVideoWriter& operator=(const TVideoWriter&) = delete;

  // A GIF's palette is made from every frame of the clip: those want a first pass.
  bool NeedsStudy() const;
  void Study(const TBitmap32& frame);
  // changed: where the frame differs from the one of the previous Add (null: anywhere);
  // the writer then converts only those rectangles.
  void Add(const TBitmap32& frame, const std::vector<TRect>* changed = nullptr);
  void Finish();

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace lumi::tool
