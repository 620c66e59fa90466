/*
 * Paints a project's picture from a function or in one colour, then has one helper match the mask,
 * original size and wave sets to it.
 */
#include "support/uTestScene.h"

#include "project/uWaveParams.h"

namespace lumi::test {

static void DryMask(TProject& p, int w, int h) {
  p.Mask().SetSize(w, h);
  p.OrgWidth = w;
  p.OrgHeight = h;
  for (int i = 0; i < kWaveSetCount; ++i) p.WaveParam(i).SetRemainder(360);
}

void MakeDryProject(TProject& p, int w, int h, const std::function<TColor32(int x, int y)>& pixel) {
  p.Image().SetSize(w, h);
  // Goes row by row, so a function that keeps state sees x change fastest.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Image().SetPixel(x, y, pixel(x, y));
  DryMask(p, w, h);
}

void MakeDryProject(TProject& p, int w, int h, TColor32 ground) {
  p.Image().SetSize(w, h);
  p.Image().Clear(ground);
  DryMask(p, w, h);
}

}  // namespace lumi::test
