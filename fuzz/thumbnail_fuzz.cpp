// libFuzzer harness: arbitrary bytes as a project file, read the way the thumbnailer reads
// it (the picture alone, decoded shrunk to the size asked, never the mask or the stored
// thumbnail), at a size the input's last byte picks. Build with -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <string>

#include "core/uErrors.h"
#include "fuzz/uFuzzSupport.h"
#include "project/uZQProject.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzz::ScratchDir() + "in.zqp";
  if (!fuzz::WriteBytes(in, data, size)) return 0;
  TProject p;
  p.DeferPicture = true;
  p.DecodeMaskAndThumbnail = false;
  if (!p.LoadFromFile(in)) return 0;
  TBitmap32 picture;
  try {
    FittedPicture(p, size > 0 ? 16 + data[size - 1] : 256, picture);
  } catch (const ELumiError&) {
  }
  return 0;
}
