#pragma once
// Writes a bitmap as an 8-bit RGB PNG (the alpha byte is dropped). Used by the studio
// tool's offline rendering. The file is replaced in one step (TAtomicFile): a failure
// leaves an earlier file as it was. Throws ELumiError naming the file when it cannot be
// written.
#include <string>

#include "core/uBitmap32.h"

namespace lumi {

void SavePngRGB(const TBitmap32& bmp, const std::string& fileName);

}  // namespace lumi
