#include "forms/uPlayerParts.h"

#include <cstdio>
#include <exception>

#include "core/uErrors.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "engine/uAnimEngine.h"
#include "project/uMaskCodec.h"
#include "project/uProjectExtractor.h"
#include "project/uZQProject.h"

namespace lumi {

void LoadBundleInto(const std::string& source, TProject& project, TBundleFiles& files,
                    const std::string& tempPath) {
  TBundleLoad load;
  try {
    LoadBundle(source, project, load, TBundleLoadForm::blWindow, tempPath);
  } catch (...) {
    if (!tempPath.empty()) RemoveTempDir(tempPath);  // a folder made for this run alone
    throw;
  }
  files.TempPath = load.TempPath;
  files.Resfile = load.Resfile;
  files.Filename = load.Filename;
  files.Music = load.Music;
  files.MusicFile = load.MusicFile;
  files.MusicVol = load.MusicVol;
  files.SoundVol = load.SoundVol;
  // An empty project would only show a black screen: say why instead.
  if (!load.ProjectLoaded)
    throw ELumiError(source + ": the project cannot be loaded" +
                     (load.ProjectError.empty() ? std::string() : ": " + load.ProjectError));
}

bool ClearBundleFiles(TBundleFiles& files) {
  bool ok = true;
  try {
    ClearTempFiles(files.Resfile, files.TempPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    ok = false;
  }
  // The folder is ours alone: what an earlier, interrupted run left in it goes too.
  if (!ok && !files.TempPath.empty()) {
    RemoveTempDir(files.TempPath);
    ok = !DirectoryExists(files.TempPath);
  }
  files.Resfile.clear();
  files.TempPath.clear();
  return ok;
}

bool ExtractBundleProject(const std::string& source, const std::string& target) {
  return ExtractBundleFile(source, 1, target);
}

std::string RunTempFolder(bool unique) {
  return unique ? UniqueTempDir(ExtractFileName(ProgramPath())) : std::string();
}

std::string PreviewTempFolder() { return UniqueTempDir("lumivale-preview"); }

void RemoveTempFolder(const std::string& dir) { RemoveTempDir(dir); }

namespace {
class TAnimEngineLink final : public TEngineLink {
public:
  void Start(TProject& project, bool showClock, int clockPos, bool weatherActive) override {
    FProject = &project;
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
    const TBitmap32& pic = *FEngine.Image();
    const TBitmap32& mask = FProject->Mask();
    if (mask.Empty()) return true;
    // The engine fits a mask of another size to the picture by nearest pixel.
    for (int y = 0; y < pic.Height(); ++y) {
      const TColor32* m = mask.ScanLine(static_cast<int>(int64_t{y} * mask.Height() / pic.Height()));
      bool water = false;
      for (int x = 0; x < mask.Width() && !water; ++x)
        water = MaskColorToIndex(m[x]) != 0 || MaskColorToIndex(m[x] & 0x00FFFFFFu) != 0;
      if (!water) continue;
      if (!rows.empty() && rows.back().Y1 == y) rows.back().Y1 = y + 1;
      else rows.push_back(TRowSpan{y, y + 1});
    }
    return true;
  }

private:
  TAnimEngine FEngine;
  TProject* FProject = nullptr;
};
}  // namespace

std::unique_ptr<TEngineLink> CreateEngineLink() { return std::make_unique<TAnimEngineLink>(); }

}  // namespace lumi
