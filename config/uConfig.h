#pragma once
// The studio's configuration store, shared between the studio and the player.
//
// TConfig: the catalogue of projects and the display options, "Driftmere.ini" in the
// common folder (GetCommonDir). The file is read once when the object is made (a missing
// file is an empty document; one that is there but cannot be read throws ELumiError with
// the reason, so that it is never rewritten from nothing); changes stay in memory until Save writes the
// whole document back; destroying the object discards unsaved changes. ReadCatalog is the
// exception: it reads the catalogue's names from the file as Save last wrote it.
//
// TVXConfig: the video export, language and skin settings, "VXStudio.ini" in the user data
// folder (GetUserDataDir). Direct access: every read looks at the file, every write
// replaces it at once; a file that is there but cannot be read throws on reads and
// writes alike.
//
// Both: section and key names match without regard to case; Booleans are written 1/0 and
// read true for any integer other than 0; a missing or non-integer value reads as the
// default. Files are written whole (a failure leaves the old file) and the folder is made
// when missing; a failed write throws ELumiError naming the file and the reason.
//
// One thread at a time per object. Used by the studio tool and by TProject's catalogue
// operations; the player's own settings file is not here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/uIniFiles.h"

namespace lumi {

class TConfig {
public:
  TConfig();  // the studio catalogue, CatalogFileName()
  explicit TConfig(const std::string& fileName);
  TConfig(const TConfig&) = delete;
  TConfig& operator=(const TConfig&) = delete;

  // Where the studio's catalogue lives: the common folder ("Driftmere.ini").
  static std::string CatalogFileName();
  const std::string& FileName() const { return FIniFile.FileName(); }

  void Save();

  // Catalogue section "CATALOG": one key per project file.
  // Why a file name cannot be a catalogue key (a control character would split or spoil
  // its line), or empty when it can.
  static std::string CatalogNameFault(const std::string& fileName);
  // An empty name writes nothing; a name CatalogNameFault refuses throws ELumiError.
  void AddToCatalog(const std::string& fileName);
  void RemoveFromCatalog(const std::string& fileName);
  void ClearCatalog();
  void UpdateActive(const std::string& fileName, const std::string& value);
  // Appends "name=value" for every catalogue line of the file on disk, in file order; the
  // name is the text before the line's last '=', the value the document's, or "1" when
  // the document no longer holds that name.
  void ReadCatalog(std::vector<std::string>& list) const;

  // Section "MUSICLIST": key names, values empty.
  void GetMusicList(std::vector<std::string>& list) const;
  void SetMusicList(const std::vector<std::string>& list);

  bool GetStretch() const;                  void SetStretch(bool v);
  bool GetRandom() const;                   void SetRandom(bool v);
  // Empty while the catalogue on disk is empty, whatever "RUN" holds; else "RUN", and
  // when that is missing the first ReadCatalog item.
  std::string GetFileNameSelected() const;  void SetFileNameSelected(const std::string& v);
  int32_t GetDuration() const;              void SetDuration(int32_t v);
  int32_t GetSpeed() const;                 void SetSpeed(int32_t v);
  bool GetProportional() const;             void SetProportional(bool v);
  bool GetTransitionEffect() const;         void SetTransitionEffect(bool v);
  int32_t GetTransitionTime() const;        void SetTransitionTime(int32_t v);
  // "nil" (also the default for a missing key) stands for every effect, "1,2,...,169".
  std::string GetTransitionEffects() const; void SetTransitionEffects(const std::string& v);
  bool GetSound() const;                    void SetSound(bool v);
  int32_t GetSoundVolume() const;           void SetSoundVolume(int32_t v);
  bool GetZoom() const;                     void SetZoom(bool v);
  bool GetLivingZoom() const;               void SetLivingZoom(bool v);
  int32_t GetZoomDuration() const;          void SetZoomDuration(int32_t v);
  bool GetAutoWallpaper() const;            void SetAutoWallpaper(bool v);
  bool GetMusic() const;                    void SetMusic(bool v);
  bool GetMusicRandom() const;              void SetMusicRandom(bool v);
  bool GetSequential() const;               void SetSequential(bool v);
  bool GetDirectX() const;                  void SetDirectX(bool v);
  int32_t GetImageQuality() const;          void SetImageQuality(int32_t v);
  int32_t GetMusicVolume() const;           void SetMusicVolume(int32_t v);
  bool GetShowClock() const;                void SetShowClock(bool v);
  int32_t GetClockPos() const;              void SetClockPos(int32_t v);
  std::string GetCommonFolder() const;

private:
  TMemIniFile FIniFile;
};

class TVXConfig {
public:
  TVXConfig();  // VXFileName()
  explicit TVXConfig(std::string fileName);

  static std::string VXFileName();
  const std::string& FileName() const { return FFileName; }

  std::string GetCodec() const;   void SetCodec(const std::string& v);
  int32_t GetAVIWidth() const;    void SetAVIWidth(int32_t v);
  int32_t GetAVIHeight() const;   void SetAVIHeight(int32_t v);
  bool GetAVIAutoView() const;    void SetAVIAutoView(bool v);
  int32_t GetAVISizeIdx() const;  void SetAVISizeIdx(int32_t v);
  int32_t GetAVISpeed() const;    void SetAVISpeed(int32_t v);
  int32_t GetAVIFps() const;      void SetAVIFps(int32_t v);
  bool GetAVIWeather() const;     void SetAVIWeather(bool v);
  int32_t GetAVILength() const;   void SetAVILength(int32_t v);
  bool GetAVIProportional() const; void SetAVIProportional(bool v);
  std::string GetSkin() const;    void SetSkin(const std::string& v);
  int32_t GetLang() const;        void SetLang(int32_t v);

private:
  std::string ReadString(const char* section, const char* key, const std::string& def) const;
  int32_t ReadInteger(const char* section, const char* key, int32_t def) const;
  bool ReadBool(const char* section, const char* key, bool def) const;
  void WriteString(const char* section, const char* key, const std::string& value);
  void WriteInteger(const char* section, const char* key, int32_t value);
  void WriteBool(const char* section, const char* key, bool value);

  std::string FFileName;
};

}  // namespace lumi
