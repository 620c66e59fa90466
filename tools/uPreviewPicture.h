#pragma once
// What the preview draws over a frame, without any display: the mask view (each water
// area tinted by its wave set's mask colour, dry land dimmed) and a notice (the error of
// a scene that did not load, or its warnings) in a dark band along the bottom, wrapped to
// the width. Any thread; they touch only the bitmaps given.
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi::tool {

// frame and mask of one size (a mask of another size, or none, leaves all land).
void DrawMaskView(TBitmap32& frame, const TBitmap32& mask);

// lines (UTF-8) over the frame's bottom, or its top when the band would cover one of
// keepClear (the scene's captions); error: in the colour of a fault, else a warning's.
void DrawNotice(TBitmap32& frame, const std::vector<std::string>& lines, bool error,
                const std::vector<TRect>& keepClear = {});

}  // namespace lumi::tool
