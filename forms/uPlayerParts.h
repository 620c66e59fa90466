#pragma once
// The pieces of the core the player window drives, seen through the few calls it makes:
// the bundle inside a program file and the water engine. Keeping them behind this seam
// lets the window, the preview and their tests stay unaware of the engine's and the
// bundle reader's inner types.
#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi {

class TProject;

// What LoadBundle leaves behind for the window.
struct TBundleFiles {
  std::string TempPath;               // the run's private folder, ending with "/"
  std::vector<std::string> Resfile;   // every extracted file, in bundle order
  std::string Filename;               // the extracted project file
  bool Music = false;
  std::string MusicFile;
  int MusicVol = 100;
  int SoundVol = 100;
};

// Extracts the bundle of source into the run's temporary folder (tempPath, or the folder
// named after the program when empty) and loads the project. Throws ELumiError with a
// reason a person can read (no bundle, bad project file, ...).
void LoadBundleInto(const std::string& source, TProject& project, TBundleFiles& files,
                    const std::string& tempPath = std::string());
// Deletes the extracted files and the folder; never throws. Answers false when the folder
// could not be removed.
bool ClearBundleFiles(TBundleFiles& files);
// Copies the bundle's project file (file 1) of source to target; false when there is no
// bundle or it holds no project file.
bool ExtractBundleProject(const std::string& source, const std::string& target);
// The run's folder: empty (LoadBundle's own, named after the program) or, when several
// copies may run at once (xscreensaver starts one per screen), a new unique folder.
std::string RunTempFolder(bool unique);
// A new private folder for the preview's project file, ending with "/".
std::string PreviewTempFolder();
// Removes the files in dir and dir itself; errors are ignored.
void RemoveTempFolder(const std::string& dir);

// The water engine as the window uses it.
class TEngineLink {
public:
  virtual ~TEngineLink() = default;
  // SetProject, ShowClock, Clock.Position, InitRender, SetWeatherActive, in that order.
  virtual void Start(TProject& project, bool showClock, int clockPos, bool weatherActive) = 0;
  virtual void RenderNext() = 0;
  // The process was stopped and continued: a long pause plays as one short step.
  virtual void ResumeAfterPause() = 0;
  // Stops the objects' motion threads (Start plays them again).
  virtual void Stop() = 0;
  virtual const TBitmap32& RenderResult() = 0;
  // After Start: when the frames are the water alone (no weather, objects or clock), the
  // rows that hold water; every other row keeps what the first frame showed. False when
  // anything else may change.
  virtual bool WaterRows(std::vector<TRowSpan>& rows) = 0;
};
std::unique_ptr<TEngineLink> CreateEngineLink();

}  // namespace lumi
