#pragma once
// Helpers for the project tests: byte-built project files, object lists, caught messages.
// The shared helpers (temporary folders, files, bundles) come from tests/support.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "project/uWaveParams.h"
#include "project/uZQProject.h"
#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"

namespace lumi::test {

// Builds a file field by field; every integer little-endian.
struct TBytes {
  std::string Data;
  TBytes& Int(int32_t v);
  TBytes& Raw(const std::string& s);
  TBytes& Text(const std::string& s) { return Int(static_cast<int32_t>(s.size())).Raw(s); }
  TBytes& Wave(const TWaveParamRec& r);
  TBytes& Weather(const TWeatherParamRec& r);
  TBytes& Sound(const TSoundRec& r);
  size_t Size() const { return Data.size(); }
};

// A small 4 x 3 picture (distinct colours) and its JPEG.
TBitmap32 SmallPicture();
std::string SmallJpeg();
std::string ThumbJpeg();

// The fixed part of a file up to and including the weather record: a 4 x 3 picture, a
// mask of one blue run (12 pixels), wave group 1 holding waves[0..3].
struct TFixedPart {
  std::string Title = "T", Description = "D", LegacySound;
  int32_t WaveGroup1Count = 4;
  TWaveParamRec Waves[4];
  std::vector<int32_t> MaskWords{4, 3, 121};
  std::string PictureJpeg = SmallJpeg();  // the picture block as stored
  TWeatherParamRec Weather;
  TBytes Build() const;
};

struct ObjSpec {
  std::string Type;      // "IMG", "GIF", "TXT"
  std::string Filename;  // empty for a caption
};
// Replaces the project's objects with ones of the given kinds and files.
void SetObjects(TProject& project, const std::vector<ObjSpec>& objects);

// Collects what ShowMessage shows while it lives.
class TMessages {
public:
  TMessages();
  ~TMessages();
  std::vector<std::string> Texts;
};

}  // namespace lumi::test
