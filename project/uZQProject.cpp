#include "project/uZQProject.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "codecs/uJpeg.h"
#include "codecs/uMaskCodec.h"
#include "codecs/uPictureLoader.h"
#include "config/uConfig.h"
#include "config/uFolders.h"
#include "core/uAnsiText.h"
#include "core/uCommaText.h"
#include "core/uErrors.h"
#include "core/uFileLock.h"
#include "core/uFileWrite.h"
#include "core/uIniFiles.h"
#include "core/uMath.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "objects/uObjectFileBase.h"

namespace lumi {


TProject::TProject() { MakeParts(); }
TProject::~TProject() = default;

void TProject::MakeParts() {
  FreshParts();
  FExtraInfo = std::make_unique<TExtraInfo>();
}

// New bitmaps, wave sets, weather and object list before a load; the build options stay
// until the file's replace them.
void TProject::FreshParts() {
  FImage.SetSize(0, 0);
  FThumbnail.SetSize(0, 0);
  FMask.SetSize(0, 0);
  for (size_t i = 0; i < FWaveParams.size(); ++i) {
    FWaveParams[i] = std::make_unique<TWaveParam>();
    FWaveParamRefs[i] = FWaveParams[i].get();
  }
  FWeatherParam = std::make_unique<TWeatherParam>();
  FObjects = std::make_unique<TAnimObjects>();
  FActive = false;
  FLoadedImageJpeg.clear();
  FLoadedThumbnailJpeg.clear();
  FMaskRuns = TDynIntArray();
}

void TProject::New() {
  MakeParts();
  FActive = false;
  FSaved = false;
  FMasterSpeed = 100;
  Title.clear();
  Description.clear();
  FileName.clear();
  SoundFileName.clear();
  AddedToCatalog = false;
  OrgWidth = OrgHeight = 0;
  SoundEffect = TArrSound{};
  FLastError.clear();
  FLoadedImageJpeg.clear();
  FLoadedThumbnailJpeg.clear();
}

bool TProject::LoadFromFile(const std::string& fileName) { return Load(fileName, 0, -1); }

bool TProject::LoadFromPart(const std::string& fileName, int64_t offset, int64_t length) {
  return Load(fileName, offset, length);
}

bool TProject::Load(const std::string& fileName, int64_t offset, int64_t length) {
  FLastError.clear();
  FreshParts();
  // The part being read, for the message: a hostile file must end in a reason, never in a
  // bare "std::bad_alloc".
  const char* part = nullptr;
  try {
    TFileLoader reader;
    reader.LoadFromFile(fileName, offset, length);
    FSaved = true;
    // The sizes come from the stored headers, so that a mask that does not fit the
    // picture is refused before either is decoded.
    part = "picture";
    int storedW = 0, storedH = 0;
    reader.GetImageSize(storedW, storedH);
    part = "mask";
    int maskW = 0, maskH = 0;
    reader.GetMaskSize(maskW, maskH);
    // The engine reads the mask under every picture pixel. An absent mask (0 x 0) is no
    // water; any other size than the picture's is a corrupt or hostile file.
    if ((maskW != 0 || maskH != 0) && (maskW != storedW || maskH != storedH))
      throw ELumiError("mask size " + std::to_string(maskW) + " x " + std::to_string(maskH) +
                       " is not the picture's " + std::to_string(storedW) + " x " + std::to_string(storedH));
    if (DecodeMaskAndThumbnail) {
      reader.GetMask(FMask);
    } else {
      FMaskRuns = reader.MaskData();
      MaskAreas(FMaskRuns);  // checks the runs as decoding would
    }
    part = "picture";
    if (!DeferPicture) reader.GetImage(FImage);
    // The thumbnail is only a preview of the picture: one that does not decode loses the
    // preview, not the project, and the next save makes it anew.
    if (DecodeMaskAndThumbnail) {
      try {
        reader.GetThumbnail(FThumbnail);
      } catch (const ELumiError&) {
        FThumbnail.SetSize(0, 0);
      }
    }
    part = nullptr;
    reader.GetParam(FWaveParamRefs);
    reader.GetWeather(*FWeatherParam);
    reader.GetSoundEffect(SoundEffect);
    FileName = fileName;
    Title = reader.Title();
    Description = reader.Description();
    SoundFileName = reader.SoundFileName();

    if (DecodeMaskAndThumbnail && FMask.Empty() && storedW > 0 && storedH > 0) {
      FMask.SetSize(storedW, storedH);
      FMask.Clear(0);
    }

    OrgWidth = storedW;
    OrgHeight = storedH;

    // Older files leave these weather values 0.
    TWeatherParam& w = *FWeatherParam;
    if (w.Param5() == 0 && w.WeatherType() == 1) w.SetParam5(9);
    if (w.Param5() == 0 && w.WeatherType() == 2) w.SetParam5(6);
    if (w.Param3() == 0 && w.WeatherType() == 1) w.SetParam3(4);

    // Older projects had one sound; it moves into the first free entry of the table. With
    // all eight entries in use there is no room: the table is kept as it is.
    if (!SoundFileName.empty() && UpperCaseAscii(SoundFileName) != "<NO SOUND>") {
      const int32_t n = SoundEffectCount();
      if (n < kSoundSlots) {
        TSoundRec& r = SoundEffect[static_cast<size_t>(n)];
        r.SoundFile = SoundFileName.substr(0, 255);
        r.SoundOption = 0;
      }
    }
    SoundFileName.clear();

    FActive = true;
    part = "objects";
    {
      // Pictures of a scene folder that was moved are found beside the project file.
      TObjectFileBase base(fileName);
      FObjects->CreateObjectsFromData(reader.ObjData());
    }
    part = "build options";
    FExtraInfo->FromText(reader.ExtraInfo());

    FLoadedImageJpeg = reader.ImageJpeg();
    if (!FThumbnail.Empty() || !DecodeMaskAndThumbnail) FLoadedThumbnailJpeg = reader.ThumbnailJpeg();
    return true;
  } catch (const std::bad_alloc&) {
    FLastError = "out of memory reading the " + std::string(part ? part : "project") + " of " + fileName;
  } catch (const std::exception& e) {
    FLastError = part ? std::string(part) + ": " + e.what() : e.what();
  }
  // Nothing of a refused file stays in memory.
  FreshParts();
  return false;
}

void TProject::DecodePicture(int minWidth, int minHeight) {
  if (FLoadedImageJpeg.empty()) return;
  try {
    DecodeJpegAtLeast(reinterpret_cast<const uint8_t*>(FLoadedImageJpeg.data()), FLoadedImageJpeg.size(), minWidth,
                      minHeight, FImage);
  } catch (const ELumiError& e) {
    FImage.SetSize(0, 0);
    throw ELumiError(std::string("picture: ") + e.what());
  }
}

bool TProject::LoadHeaderFromFile(const std::string& fileName) {
  FLastError.clear();
  FreshParts();
  try {
    TFileLoader reader;
    reader.LoadHeader(fileName);
    FSaved = true;
    reader.GetThumbnail(FThumbnail);
    FileName = fileName;
    Title = reader.Title();
    Description = reader.Description();
    FActive = true;
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    ShowMessage("File: " + AnsiToUtf8(fileName) + "\r\n" + e.what());
    return false;
  }
}

void TProject::SaveToFile(const std::string& fileName) {
  TFileSaver saver;
  saver.SetMask(FMask);
  // JPEG is lossy: encoding the decoded picture again would change the file at every
  // save. While the picture is still the one loaded, its stored streams (picture and the
  // thumbnail made from it) are written back unchanged, so a file this program wrote
  // comes back byte for byte after a load and a save. A thumbnail that was missing or
  // did not decode is made from the picture.
  if (PictureAsLoaded()) {
    std::string thumbnail = FLoadedThumbnailJpeg;
    if (thumbnail.empty()) {
      TBitmap32 thumb;
      MakeThumbnail(FImage, thumb);
      thumbnail = EncodeJpeg(thumb, kThumbnailJpegQuality);
    }
    saver.SetEncodedImage(FLoadedImageJpeg, thumbnail);
  } else {
    saver.SetImage(FImage);
  }
  saver.SetParam(FWaveParamRefs);
  saver.SetWeather(*FWeatherParam);
  saver.SetSoundEffect(SoundEffect);
  saver.SetObjects(FObjects.get());
  saver.SetOtherInfo(FExtraInfo->ToText());
  saver.Title = Title;
  saver.Description = Description;
  saver.SoundFileName = SoundFileName;
  saver.SaveToFile(fileName);
}

bool TProject::PictureAsLoaded() const {
  // Decoded again here rather than fingerprinted at every load: a load is on the way to
  // a player's first frame, a save is not.
  if (FLoadedImageJpeg.empty() || FImage.Empty()) return false;
  TBitmap32 loaded;
  try {
    DecodeJpeg(reinterpret_cast<const uint8_t*>(FLoadedImageJpeg.data()), FLoadedImageJpeg.size(), loaded);
  } catch (const ELumiError&) {
    return false;
  }
  return loaded.Width() == FImage.Width() && loaded.Height() == FImage.Height() &&
         std::memcmp(loaded.Bits(), FImage.Bits(), FImage.ByteSize()) == 0;
}

void TProject::Save() {
  if (FileName.empty()) return;
  SaveToFile(FileName);
  FSaved = true;
  if (AddedToCatalog) AddToCatalog();
}

void TProject::AddToCatalog() {
  if (!FSaved) throw ELumiError("Not saved yet");
  // Read, changed and written back under the catalogue's lock: runs that catalogue at
  // the same time keep each other's entries.
  const std::string file = TConfig::CatalogFileName();
  ForceDirectories(ExtractFilePath(file));
  const TFileLock lock(file);
  TConfig config;
  config.AddToCatalog(FileName);
  config.Save();
}

void TProject::InsertImageFromFile(const std::string& fileName, bool resetMask) {
  FSaved = false;
  TLoadedPicture pic = LoadPictureFromFile(fileName);
  // The picture is opaque: transparent parts are drawn over black.
  TBitmap32& src = pic.Bitmap;
  if (pic.HasAlpha) {
    for (int y = 0; y < src.Height(); ++y) {
      TColor32* row = src.ScanLine(y);
      for (int x = 0; x < src.Width(); ++x) {
        const TColor32 c = row[x];
        const uint32_t a = c >> 24;
        const uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  } else {
    for (int y = 0; y < src.Height(); ++y) {
      TColor32* row = src.ScanLine(y);
      for (int x = 0; x < src.Width(); ++x) row[x] |= 0xFF000000u;
    }
  }
  FImage.Assign(src);
  OrgWidth = FImage.Width();
  OrgHeight = FImage.Height();
  if (resetMask) {
    FMask.SetSize(FImage.Width(), FImage.Height());
    FMask.Clear(0);
  }
  FActive = true;
}

void TProject::ClearSound() {
  const int32_t n = SoundEffectCount();
  for (int32_t i = 0; i < n; ++i) SoundEffect[static_cast<size_t>(i)].SoundFile.clear();
}

int32_t TProject::SoundEffectCount() const {
  for (int32_t i = 0; i < kSoundSlots; ++i)
    if (SoundEffect[static_cast<size_t>(i)].SoundFile.empty()) return i;
  return kSoundSlots;
}

std::string TProject::GetSoundFile(const std::string& fileName) {
  // A name with a folder part is a path already.
  for (char c : fileName)
    if (IsPathDelimiter(c)) return fileName;
  return GetCommonDir() + "Sounds/" + fileName;
}

// ---------------------------------------------------------------- TExtraInfo

std::string TExtraInfo::ToText() const {
  TMemIniFile ini;
  ini.WriteString("BuildScr", "Filename", BuildScrFile);
  ini.WriteString("BuildScr", "MusicFile", BuildScrMusicFile);
  ini.WriteBool("BuildScr", "Music", BuildScrMusic);
  ini.WriteBool("BuildScr", "Sound", BuildScrSound);
  ini.WriteString("BuildExe", "Filename", BuildExeFile);
  ini.WriteString("BuildExe", "MusicFile", BuildExeMusicFile);
  ini.WriteBool("BuildExe", "Music", BuildExeMusic);
  ini.WriteBool("BuildExe", "Sound", BuildExeSound);
  return ToCommaText(ini.GetStrings());
}

void TExtraInfo::FromText(const std::string& text) {
  TMemIniFile ini;
  ini.SetStrings(FromCommaText(text));
  BuildScrFile = ini.ReadString("BuildScr", "Filename", "");
  BuildScrMusicFile = ini.ReadString("BuildScr", "MusicFile", "");
  BuildScrMusic = ini.ReadBool("BuildScr", "Music", false);
  BuildScrSound = ini.ReadBool("BuildScr", "Sound", true);
  BuildExeFile = ini.ReadString("BuildExe", "Filename", "");
  BuildExeMusicFile = ini.ReadString("BuildExe", "MusicFile", "");
  BuildExeMusic = ini.ReadBool("BuildExe", "Music", false);
  BuildExeSound = ini.ReadBool("BuildExe", "Sound", true);
}

// ---------------------------------------------------------------- ResizeProject

void FitProjectSize(bool proportional, int32_t pw, int32_t ph, int32_t& W, int32_t& H) {
  if (proportional && pw > 0 && ph > 0) {
    const double ratio = static_cast<double>(pw) / ph;
    // Integer division decides which side is bound; 64 bits so that large sizes cannot
    // overflow (the results equal 32-bit arithmetic wherever that does not).
    if (pw > static_cast<int64_t>(ph) * W / H)
      H = Round(W / ratio);
    else
      W = Round(H * ratio);
    // A very thin picture would round a side to 0.
    if (W < 1) W = 1;
    if (H < 1) H = 1;
  }
}

void FittedPicture(TProject& project, int32_t size, TBitmap32& out) {
  const int32_t pw = project.OrgWidth, ph = project.OrgHeight;
  out.SetSize(0, 0);
  if (pw < 1 || ph < 1) return;
  int32_t w = pw, h = ph;
  if (pw > size || ph > size) {
    w = h = size;
    FitProjectSize(true, pw, ph, w, h);
  }
  project.DecodePicture(w, h);
  if (project.Image().Width() == w && project.Image().Height() == h) {
    out.SwapPixels(project.Image());
    return;
  }
  out.SetSize(w, h);
  StretchSmooth(project.Image(), out);
}

void ResizeProject(bool proportional, TProject& project, int32_t W, int32_t H) {
  ResizeProjectFrom(proportional, project, W, H, project.Image().Width(), project.Image().Height());
}

void ResizeProjectFrom(bool proportional, TProject& project, int32_t W, int32_t H, int32_t pw, int32_t ph) {
  TBitmap32& img = project.Image();
  if (W < 1 || H < 1 || img.Empty() || pw < 1 || ph < 1) return;
  FitProjectSize(proportional, pw, ph, W, H);
  for (int i = 0; i < kWaveSetCount; ++i) {
    TWaveParam& p = project.WaveParam(i);
    p.SetAmp(Round((static_cast<double>(W) / pw) * p.Amp()));
    p.SetDistortion(Round((static_cast<double>(H) / ph) * p.Distortion()));
  }
  // A picture decoded shrunk to the very size it is shown needs no second resampling.
  const bool decodedToSize = (img.Width() != pw || img.Height() != ph) && img.Width() == W && img.Height() == H;
  if (!decodedToSize) {
    TBitmap32 pic(W, H);
    StretchSmooth(img, pic);
    img.SwapPixels(pic);
  }
  TBitmap32 mask(W, H);
  StretchNearest(project.Mask(), mask);
  project.Mask().SwapPixels(mask);
}

}  // namespace lumi
