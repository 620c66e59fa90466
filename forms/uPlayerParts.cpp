#include "forms/uPlayerParts.h"

#include <cstdio>
#include <exception>

#include "core/uErrors.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "engine/uAnimEngine.h"
#include "project/uProjectExtractor.h"
#include "project/uZQProject.h"

namespace lumi {

void LoadBundleInto(const std::string& source, TProject& project, TBundleFiles& files) {
  int64_t pos = 0;
  int32_t count = 0;
  if (!LocateBundle(source, pos, count)) {
    // A project file of its own plays too: its pictures and sounds are where it names them.
    if (project.LoadFromFile(source)) return;
    throw ELumiError("no bundle found in " + source +
                     (project.LastError().empty() ? std::string() : " (nor a project: " + project.LastError() + ")"));
  }
  TBundleLoad load;
  LoadBundle(source, project, load, TBundleLoadForm::blWindow);
  // The show goes on without what could not be written; the user learns what is missing.
  for (const auto& w : load.Warnings) std::fprintf(stderr, "%s\n", w.c_str());
  files.Folder = std::move(load.Folder);
  files.TempPath = load.TempPath;
  files.Resfile = load.Resfile;
  files.Filename = load.Filename;
  files.Music = load.Music;
  files.MusicFile = load.MusicFile;
  files.MusicVol = load.MusicVol;
  files.SoundVol = load.SoundVol;
  // An empty project would only show a black screen: say why instead.
  if (!load.ProjectLoaded) {
    ClearBundleFiles(files);
    throw ELumiError(source + ": the project cannot be loaded" +
                     (load.ProjectError.empty() ? std::string() : ": " + load.ProjectError));
  }
}

bool ClearBundleFiles(TBundleFiles& files) {
  bool ok = true;
  if (files.Folder && !files.Folder->Remove()) {
    std::fprintf(stderr, "cannot remove the temporary folder '%s': it holds files this run did not write\n",
                 files.TempPath.c_str());
    ok = false;
  }
  files.Folder.reset();
  files.Resfile.clear();
  files.TempPath.clear();
  return ok;
}

bool LoadBundleProject(const std::string& source, TProject& project) {
  try {
    TRunFolder folder("preview");
    if (!ExtractBundleFile(source, 1, folder, "~ZQTemp.ZQP")) return false;
    if (project.LoadFromFile(folder.Path() + "~ZQTemp.ZQP")) return true;
    std::fprintf(stderr, "%s: %s\n", source.c_str(), project.LastError().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return false;
}

namespace {
class TAnimEngineLink final : public TEngineLink {
public:
  void Start(TProject& project, bool showClock, int clockPos, bool weatherActive) override {
    FEngine.SetProject(&project);
    FEngine.ShowClock = showClock;
    FEngine.Clock().SetPosition(static_cast<TClockPosition>(clockPos));
    FEngine.InitRender();
    FEngine.SetWeatherActive(weatherActive);
  }
  void RenderNext() override { FEngine.RenderNext(); }
  void ResumeAfterPause() override { FEngine.ResumeAfterPause(); }
  void Stop() override { FEngine.RenderStop(); }
  const TBitmap32& RenderResult() override { return FEngine.GetRenderResult(); }

  bool WaterRows(std::vector<TRowSpan>& rows) override {
    rows.clear();
    // Overlays are composed into a second bitmap: then anything may change.
    if (&FEngine.GetRenderResult() != &FEngine.Result() || !FEngine.Image()) return false;
    // The rows the water pass writes are those with a run of water in the engine's own
    // table.
    const int h = FEngine.Image()->Height();
    for (int y = 0; y < h; ++y) {
      if (FEngine.Runs().Row(y).empty()) continue;
      if (!rows.empty() && rows.back().Y1 == y) rows.back().Y1 = y + 1;
      else rows.push_back(TRowSpan{y, y + 1});
    }
    return true;
  }

private:
  TAnimEngine FEngine;
};
}  // namespace

std::unique_ptr<TEngineLink> CreateEngineLink() { return std::make_unique<TAnimEngineLink>(); }

}  // namespace lumi
