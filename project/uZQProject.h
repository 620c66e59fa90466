#pragma once
// TProject: one project in memory — picture, water mask, eight wave sets, weather, sound
// table, animated objects, texts and build options. Used on the main thread only; the
// engine keeps references to the picture, mask, wave sets and objects, so the project is
// loaded and fitted before it is handed over and outlives the engine.
//
// Texts (title, description, file names) are 8-bit strings kept as their bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/uBitmap32.h"
#include "objects/uAnimObjects.h"
#include "project/uFileIO.h"
#include "project/uWaveParams.h"

namespace lumi {

class TExtraInfo {
public:
  std::string BuildExeFile;
  bool BuildExeSound = false;
  std::string BuildExeMusicFile;
  bool BuildExeMusic = false;
  std::string BuildScrFile;
  std::string BuildScrMusicFile;
  bool BuildScrMusic = false;
  bool BuildScrSound = false;

  // The build-options text (an INI document as one line of comma text) both ways.
  std::string ToText() const;
  void FromText(const std::string& text);
};

class TProject {
public:
  TProject();
  ~TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  void New();
  // False on any error; the reason is kept in LastError() (the player shows it when a
  // bundle's project cannot be loaded).
  bool LoadFromFile(const std::string& fileName);
  // The same for a project stored inside another file (a bundle's file 1), read in place:
  // `length` bytes from `offset`. FileName becomes fileName.
  bool LoadFromPart(const std::string& fileName, int64_t offset, int64_t length);
  // A player that knows the picture's shown size only later: while set, LoadFromFile
  // leaves the picture undecoded (Image() empty; OrgWidth and OrgHeight are its stored
  // size, which the mask must have) until DecodePicture.
  bool DeferPicture = false;
  // A command that shows no water and no stored thumbnail (info, register, thumbnail):
  // while cleared, LoadFromFile decodes neither; Mask() and Thumbnail() stay empty and
  // MaskRuns() and ThumbnailJpeg() hold them as stored. A mask whose size is not the
  // picture's is refused either way, before it is decoded.
  bool DecodeMaskAndThumbnail = true;
  // Decodes the loaded picture, shrunk while decoding as far as still gives at least
  // minWidth x minHeight (0 x 0: the whole size). Throws ELumiError "picture: ...".
  void DecodePicture(int minWidth, int minHeight);
  bool LoadHeaderFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);  // throws ELumiError
  // Saves to FileName, marks the project saved and, when AddedToCatalog, enters it into the
  // studio catalogue. An empty FileName does nothing. Throws ELumiError.
  void Save();
  // Enters FileName into the studio catalogue (TConfig) and writes the catalogue file.
  // Throws ELumiError "Not saved yet" while the project is tied to no file.
  void AddToCatalog();
  void InsertImageFromFile(const std::string& fileName, bool resetMask);  // throws ELumiError
  void ClearSound();
  static std::string GetSoundFile(const std::string& fileName);
  int32_t SoundEffectCount() const;
  void SetMasterSpeed(int32_t percent) { FMasterSpeed = percent; }
  // Copies the player beside the running program ("VXScr.dat") to fileName and appends
  // the bundle. Shows its message and answers false on failure. (Implemented with the
  // bundle code, project/uBundleBuilder.cpp.)
  bool SaveAsScreenSaver(const std::string& fileName, bool includeSound, bool includeMusic,
                         const std::string& musicFile, int32_t musicVolume, int32_t soundVolume);

  TBitmap32& Image() { return FImage; }
  TBitmap32& Thumbnail() { return FThumbnail; }
  TBitmap32& Mask() { return FMask; }
  const TBitmap32& Image() const { return FImage; }
  const TBitmap32& Thumbnail() const { return FThumbnail; }
  const TBitmap32& Mask() const { return FMask; }
  const TDynIntArray& MaskRuns() const { return FMaskRuns; }
  const std::string& ThumbnailJpeg() const { return FLoadedThumbnailJpeg; }
  const TArrWaveParam& WaveParams() const { return FWaveParamRefs; }
  TWaveParam& WaveParam(int i) { return *FWaveParamRefs[static_cast<size_t>(i)]; }
  TWeatherParam& Weather() { return *FWeatherParam; }
  void SetWeather(std::unique_ptr<TWeatherParam> w) { FWeatherParam = std::move(w); }
  TAnimObjects& Objects() { return *FObjects; }
  void SetObjects(std::unique_ptr<TAnimObjects> o) { FObjects = std::move(o); }
  TExtraInfo& ExtraInfo() { return *FExtraInfo; }
  bool Active() const { return FActive; }
  bool Saved() const { return FSaved; }
  int32_t MasterSpeed() const { return FMasterSpeed; }

  std::string Title, Description, FileName, SoundFileName;
  bool AddedToCatalog = false;
  int32_t OrgWidth = 0, OrgHeight = 0;
  TArrSound SoundEffect{};
  const std::string& LastError() const { return FLastError; }

private:
  bool Load(const std::string& fileName, int64_t offset, int64_t length);
  void MakeParts();
  void FreshParts();
  // The picture is still the one the loaded JPEG stream decodes to.
  bool PictureAsLoaded() const;

  bool FActive = false;
  bool FSaved = false;
  int32_t FMasterSpeed = 100;
  TBitmap32 FImage, FThumbnail, FMask;
  std::array<std::unique_ptr<TWaveParam>, kWaveSetCount> FWaveParams;
  TArrWaveParam FWaveParamRefs{};
  std::unique_ptr<TWeatherParam> FWeatherParam;
  std::unique_ptr<TAnimObjects> FObjects;
  std::unique_ptr<TExtraInfo> FExtraInfo;
  std::string FLastError;
  // The picture's and thumbnail's JPEG streams as last loaded (see SaveToFile).
  std::string FLoadedImageJpeg, FLoadedThumbnailJpeg;
  TDynIntArray FMaskRuns;  // only while the mask is not decoded
};

// Fits the project's picture and mask to W x H (keeping the aspect ratio inside it when
// proportional), rescaling Amp and Distortion.
// W or H below 1 (or an empty picture) leave the project as it is.
void ResizeProject(bool proportional, TProject& project, int32_t W, int32_t H);
// The same for a picture decoded smaller than its stored size pw x ph (DecodePicture): the
// fitted size and the wave values are reckoned from the stored size, and a picture that
// has the fitted size already is not resampled again.
void ResizeProjectFrom(bool proportional, TProject& project, int32_t W, int32_t H, int32_t pw, int32_t ph);
// The picture of a project loaded with DeferPicture, at most `size` pixels on its longer
// side with its proportions (a smaller one is not enlarged): decoded shrunk as far as the
// decoder can, then resampled. What a thumbnail shows. Throws ELumiError "picture: ...";
// an empty out for a project without a picture.
void FittedPicture(TProject& project, int32_t size, TBitmap32& out);
// The size ResizeProject makes for a target W x H (changed in place) from a picture of
// pw x ph.
void FitProjectSize(bool proportional, int32_t pw, int32_t ph, int32_t& W, int32_t& H);

}  // namespace lumi
