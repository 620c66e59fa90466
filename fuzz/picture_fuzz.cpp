// libFuzzer harness: arbitrary bytes through the picture loader (JPEG, PNG, GIF and the
// general loader for BMP and the rest, chosen by the first bytes), and through the GIF
// reader of GIF objects. A picture that loads has a size within the cap. Build with
// -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codecs/uPictureLoader.h"
#include "core/uErrors.h"
#include "fuzz/uFuzzSupport.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzz::ScratchDir() + "picture";
  if (!fuzz::WriteBytes(file, data, size)) return 0;
  try {
    const TLoadedPicture p = LoadPictureFromFile(file);
    if (static_cast<int64_t>(p.Bitmap.Width()) * p.Bitmap.Height() > kMaxBitmapPixels) std::abort();
  } catch (const ELumiError&) {
  }
  return 0;
}
