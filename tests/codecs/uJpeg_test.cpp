// JPEG decoding of hostile streams: a progressive stream's scans each pass over all the
// picture's coefficients, so their number is capped by the picture's size before decoding.
#include <gtest/gtest.h>

#include "codecs/uJpeg.h"
#include "core/uErrors.h"
#include "support/uTestProject.h"

namespace lumi {
namespace {

TEST(Jpeg, ScanCountIsCappedByThePicturesSize) {
  struct Case {
    const char* Name;
    int W, H, ExtraScans;
    bool Refused;
  } cases[] = {
      {"an encoder's progression at the largest size", 8192, 8192, 0, false},
      {"40 scans at the largest size", 8192, 8192, 30, true},
      {"300 scans at 4096 x 4096", 4096, 4096, 290, true},
      {"120 scans at 4096 x 4096", 4096, 4096, 110, false},
      {"300 scans at 64 x 48", 64, 48, 290, false},
      {"600 scans at 64 x 48", 64, 48, 590, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string j = test::JpegClaiming(c.W, c.H, true, c.ExtraScans);
    TBitmap32 bmp;
    if (!c.Refused) {
      // Decoded shrunk: what matters is that it is not refused.
      EXPECT_NO_THROW(DecodeJpegAtLeast(reinterpret_cast<const uint8_t*>(j.data()), j.size(), 8, 8, bmp));
      continue;
    }
    try {
      DecodeJpeg(reinterpret_cast<const uint8_t*>(j.data()), j.size(), bmp);
      ADD_FAILURE() << "decoded";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find("scans, more than the"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(bmp.Empty());
  }
}

}  // namespace
}  // namespace lumi
