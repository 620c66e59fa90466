#pragma once
// A project fixture shared by the project and tool tests.
#include <cstdint>
#include <string>
#include <vector>

namespace lumi {
class TProject;
}

namespace lumi::test {

// A project with a 16 x 12 picture, a two-area mask, changed wave sets, rain, two sound
// entries, build options, a picture and a caption, and non-ASCII title text.
void MakeFixtureProject(TProject& p);
// The fixture's project file as bytes.
std::string FixtureProjectBytes();

// A JPEG of 8 x 8 pixels whose frame header claims w x h (progressive when asked, with its
// last scan repeated `extraScans` more times): a few hundred bytes that decode to w x h.
std::string JpegClaiming(int w, int h, bool progressive = false, int extraScans = 0);

// A project file built from its stored parts, zero wave and weather records, no tail.
struct TProjectBytes {
  std::string Title = "T", Description = "D", Thumbnail, Picture;
  std::vector<int32_t> MaskWords{0, 0};
  std::string Build() const;
};
// A few KB that claim 8192 x 8192 for the picture, the stored thumbnail and the mask.
std::string BombProjectBytes();

}  // namespace lumi::test
