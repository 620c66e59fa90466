#pragma once
// Scenes for the engine's tests, made in code: a project whose picture is one colour or
// tells its pixels apart, with an all-dry mask of the same size (the tests paint their
// water into it), its original size the picture's, and every wave set's Remainder 360;
// and such a project with an engine that plays it. Single-threaded use.
#include <functional>

#include "core/uBitmap32.h"
#include "engine/uAnimEngine.h"
#include "project/uZQProject.h"

namespace lumi::test {

// The picture w x h of pixel(x, y), or of one colour.
void MakeDryProject(TProject& p, int w, int h, const std::function<TColor32(int x, int y)>& pixel);
void MakeDryProject(TProject& p, int w, int h, TColor32 ground);

struct TTestScene {
  TProject project;
  TAnimEngine engine;
  TTestScene(int w, int h, TColor32 ground) { MakeDryProject(project, w, h, ground); }
  // The project started (SetProject, InitRender), and its first frame.
  const TBitmap32& Frame() {
    engine.SetProject(&project);
    engine.InitRender();
    return engine.GetRenderResult();
  }
  const TBitmap32& Next() {
    engine.RenderNext();
    return engine.GetRenderResult();
  }
};

}  // namespace lumi::test
