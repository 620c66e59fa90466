#pragma once
// TConfigModel: the settings dialog without its widgets. It holds what the dialog's
// controls show, carries the dialog's event handlers (each named after the control event
// it serves) and owns what the dialog owns: the project loaded from the program's bundle,
// its temporary folder, the water engine of the live preview and the preview's back
// buffer. The GTK view (dialog/uSettingsDialog) forwards every control event here and then shows
// the model's state again, so the rules are tested without a display.
//
// Life: FormShow (bundle, settings file) -> events ... -> Accept (settings
// written, or the reason it failed and the dialog stays) or Cancel or the window's
// close (nothing written) -> FormClose (engine, project and temporary files go; errors are
// swallowed). FormClose also runs from the destructor.
//
// The preview runs while Auto Preview is ticked and a project is loaded: the view calls
// PreviewFrame for one frame (rendered at the picture's size, scaled into PreviewBitmap)
// and PreviewDelay for the wait before the next, so that frames come at most every 32 ms;
// with the preview stopped the view keeps no timer and the objects' motion is stopped. The
// preview plays no sound; it shows the clock when Show Clock is ticked.
//
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "core/uBitmap32.h"
#include "player/uBundleFiles.h"
#include "config/uScrSettings.h"
#include "project/uWaveParams.h"

namespace lumi {

class TAnimEngine;
class TProject;

constexpr int kPreviewWidth = 243;
constexpr int kPreviewHeight = 180;
constexpr int kSpeedPositions = static_cast<int>(SpeedTable.size());  // slider positions over SpeedTable
constexpr int kSpeedResetPosition = 10;  // speed 100

class TConfigModel {
public:
  // bundleSource: the file whose bundle is shown (the program itself); iniFileName: the
  // settings file (SettingsFilePath of the program).
  TConfigModel(std::string bundleSource, std::string iniFileName);
  ~TConfigModel();
  TConfigModel(const TConfigModel&) = delete;
  TConfigModel& operator=(const TConfigModel&) = delete;

  // Loads the bundle into a private temporary folder and reads the settings file. A
  // bundle that cannot be loaded leaves the title, description and picture empty and
  // answers the reason (the settings are read all the same); empty on success.
  std::string FormShow();

  // Control events.
  void AutoPreviewChanged(bool checked);  // Auto Preview
  void SpeedChanged(int position);   // the slider moved
  void ResetSpeed();           // Reset
  void SetStretch(bool checked);      // Proportional is enabled with it
  void SetProportional(bool checked);
  void SetSound(bool checked);
  void SetMusic(bool checked);
  void SetShowClock(bool checked);
  void SetClockPos(int index);        // -1: none selected
  // OK: writes the settings; empty when written (the dialog closes), else the reason.
  std::string Accept();
  void Cancel();
  void FormClose();

  // The preview's timer.
  bool PreviewFrame();                 // one frame into PreviewBitmap; false when stopped
  uint32_t PreviewDelay(uint32_t now);  // ms to wait before the next frame (at least 1)

  // What the controls show.
  const std::string& TitleText() const { return FTitle; }        // UTF-8
  const std::string& DescriptionText() const { return FDesc; }   // UTF-8
  bool DescriptionGreyed() const { return FDescGreyed; }
  int SpeedPosition() const { return FSpeedPosition; }
  bool Stretch() const { return FSettings.Stretch; }
  bool Proportional() const { return FSettings.Proportional; }
  bool ProportionalEnabled() const { return FSettings.Stretch; }
  bool Sound() const { return FSettings.Sound; }
  // The Music box is enabled only for a build that carries music (or one whose bundle did
  // not load, where nothing is known); disabled it shows no tick and OK leaves the key.
  bool MusicEnabled() const { return !FLoaded || !FBundle.MusicFile.empty(); }
  bool Music() const { return FSettings.Music && MusicEnabled(); }
  bool ShowClock() const { return FSettings.ShowClock; }
  int ClockPos() const { return FSettings.ClockPos; }
  bool AutoPreview() const { return FAutoPreview; }
  bool PreviewRunning() const { return FPreviewRunning; }
  bool Closed() const { return FClosed; }
  const TBitmap32& PreviewBitmap() const { return BmpPreview; }

  // What OK writes.
  TScrSettings Settings() const;
  const std::string& IniFileName() const { return FIniFileName; }
  const std::string& TempPath() const { return FBundle.TempPath; }
  // The preview project's speed (0 before FormShow loaded one).
  int32_t PreviewSpeed() const;

private:
  void RestartPreview(bool run);
  void SetAutoPreview(bool checked);  // the box changes: AutoPreviewChanged follows

  std::string FBundleSource, FIniFileName;
  std::unique_ptr<TProject> FProject;
  std::unique_ptr<TAnimEngine> FEngine;
  TBitmap32 BmpPreview;
  TBundleLoad FBundle;
  bool FLoaded = false;

  std::string FTitle = "Title", FDesc = "Description";
  bool FDescGreyed = false;
  int FSpeedPosition = 0;
  TScrSettings FSettings;
  bool FAutoPreview = false;
  bool FPreviewRunning = false;
  bool FClosed = false;
  uint32_t LastPreviewTick = 0;
};

}  // namespace lumi
