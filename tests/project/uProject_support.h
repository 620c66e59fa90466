#pragma once
// Helpers for the project tests: byte-built project files, temporary folders, fixtures.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "project/uWaveParams.h"
#include "project/uZQProject.h"

namespace lumi::test {

// A fresh folder under the system's temporary folder, removed when it goes.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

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
  TWeatherParamRec Weather;
  TBytes Build() const;
};

void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);

// A project with a 16 x 12 picture, a two-area mask, changed wave sets, rain, two sound
// entries, build options and non-ASCII title text.
void MakeFixtureProject(TProject& p);

}  // namespace lumi::test
