#pragma once
// The project file ("zqp"): TMyStream (one open binary file), TFileSaver (writer) and
// TFileLoader (reader). The project model is their only client: it creates one for one
// save or load, hands its parts over or takes them back, and frees it at once.
//
// Layout: magic "ZQ060697"; counted title, description, thumbnail JPEG; wave group 1
// (count, four 32-byte records); mask words (count, width, height, run codes); counted
// picture JPEG; counted legacy sound name; 24-byte weather record; then an optional tail
// that older files lack: eight 268-byte sound entries, counted objects text, counted
// build-options text, wave group 2 (count, records of sets 4..7). Integers are 32-bit
// little-endian; texts are 8-bit bytes after an int32 count.
//
// Counts and lengths are checked against what is left of the file before anything is
// allocated: a corrupt or hostile file is refused with a message naming the field, never
// read past its end. The picture and the thumbnail are read up to the end of their JPEG
// stream and the rest of their field is skipped unread, so that a sparse file claiming
// gigabytes costs what its streams hold, not what it claims.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/uAtomicFile.h"

#include "codecs/uMaskCodec.h"
#include "core/uBitmap32.h"
#include "objects/uAnimObjects.h"
#include "project/uWaveParams.h"

namespace lumi {

// One sound effect entry (268 bytes in the file). SoundFile holds at most 255 bytes.
struct TSoundRec {
  std::string SoundFile;
  int32_t SoundOption = 0;  // 0 loop, 1 random pause MinDelay..MaxDelay s, 2 fixed pause MinDelay s
  int32_t MinDelay = 0;
  int32_t MaxDelay = 0;
  bool operator==(const TSoundRec&) const = default;
};
constexpr int kSoundSlots = 8;
using TArrSound = std::array<TSoundRec, kSoundSlots>;
constexpr int kSoundRecSize = 268;

inline constexpr char kProjectMagic[] = "ZQ060697";
inline constexpr char kIncorrectProjectFile[] = "Incorrect Project File!";

// One open binary file. Mode 0 writes a new content for the file, which replaces the old
// one only at Close (a stream destroyed before, or a failed write, leaves the file as it
// was); mode 1 opens an existing file for reading. Failures throw ELumiError carrying the
// system's reason.
class TMyStream {
public:
  TMyStream(const std::string& fileName, uint16_t mode);
  // Reads `length` bytes of fileName from `offset` as if they were the whole file: a
  // project inside a bundle is read in place. The window ends at the file's end at the
  // latest.
  TMyStream(const std::string& fileName, int64_t offset, int64_t length);
  ~TMyStream();
  TMyStream(const TMyStream&) = delete;
  TMyStream& operator=(const TMyStream&) = delete;

  void WriteBuffer(const void* buffer, size_t size);
  void ReadBuffer(void* buffer, size_t size);  // exactly size bytes, else throws
  void WriteInt(int32_t v);
  int32_t ReadInt();  // 0 when four bytes cannot be read; never throws
  void WriteString(const std::string& s);  // the bytes, no count
  std::string ReadString(int length);      // at most 8 bytes (the magic)
  void WriteFromStream(const std::string& mem, size_t size);
  void ReadToStream(std::string& mem, size_t size);
  void Skip(int64_t size);  // at most to the end; throws when the file cannot seek

  int64_t Position() const { return FPos; }
  int64_t Size() const { return FSize; }
  int64_t Remaining() const { return FSize > FPos ? FSize - FPos : 0; }
  bool Eof() const { return FPos >= FSize; }
  // Flushes and closes (for writing: replaces the file), reporting a failed write; the
  // destructor closes silently and, for writing, leaves the old file in place.
  void Close();

private:
  void OpenForReading(int64_t offset, int64_t length);

  std::string FFileName;
  FILE* FFile = nullptr;                // reading
  int64_t FStart = 0;                   // where the window begins in the file
  std::unique_ptr<TAtomicFile> FOut;    // writing
  int64_t FPos = 0;   // from the start of the window
  int64_t FSize = 0;  // the window's length
};

// Calling order: the setters in any order, SaveToFile. The wave sets and the objects are
// read at SaveToFile, so they must live until then; the rest are copies.
class TFileSaver {
public:
  void SetMask(const TBitmap32& mask);    // encodes at once
  void SetImage(const TBitmap32& image);  // encodes the picture and an 80 x 60 thumbnail at once
  // Takes ready JPEG streams for the picture and the thumbnail instead of SetImage.
  void SetEncodedImage(std::string pictureJpeg, std::string thumbnailJpeg);
  void SetParam(const TArrWaveParam& params) { FParam = params; }
  void SetWeather(const TWeatherParam& w) { FWeatherParam = w.WeatherParamRec; }
  void SetSoundEffect(const TArrSound& s) { FSoundEffect = s; }
  void SetObjects(TAnimObjects* objects) { FObjects = objects; }
  void SetOtherInfo(const std::string& text) { FExtraInfo = text; }
  void SaveToFile(const std::string& fileName);

  std::string Title, Description, SoundFileName;

private:
  TDynIntArray FMaskData{0, 0};
  std::string FJPEGImage;   // the picture as a JFIF stream ("" for an empty picture)
  std::string FThumbnail;   // the thumbnail as a JFIF stream
  TArrWaveParam FParam{};   // not owned
  TWeatherParamRec FWeatherParam;
  TArrSound FSoundEffect{};
  TAnimObjects* FObjects = nullptr;  // not owned
  std::string FExtraInfo;
};

// Calling order: LoadFromFile or LoadHeader, then the getters. Throws ELumiError on any
// fault of the fixed part; faults in the optional tail end the reading quietly, keeping
// what was read.
class TFileLoader {
public:
  TFileLoader();
  // The project stored in fileName from `offset` for `length` bytes (-1: to the end).
  void LoadFromFile(const std::string& fileName, int64_t offset = 0, int64_t length = -1);
  void LoadHeader(const std::string& fileName);  // magic (not compared), title, description, thumbnail

  void GetMask(TBitmap32& mask) const;
  void GetMaskSize(int& width, int& height) const;  // as stored, before decoding
  const TDynIntArray& MaskData() const { return FMaskData; }
  void GetImage(TBitmap32& image) const;          // 0 x 0 when the file holds no picture
  void GetImageSize(int& width, int& height) const;  // from the stream's header; 0 x 0 likewise
  void GetThumbnail(TBitmap32& thumbnail) const;
  void GetParam(const TArrWaveParam& params) const;
  void GetWeather(TWeatherParam& w) const { w.WeatherParamRec = FWeatherParam; }
  void GetSoundEffect(TArrSound& s) const { s = FSoundEffect; }

  const std::string& Title() const { return FTitle; }
  const std::string& Description() const { return FDescription; }
  const std::string& SoundFileName() const { return FSoundFile; }
  const std::string& ObjData() const { return FObjData; }
  const std::string& ExtraInfo() const { return FExtraInfo; }
  // The JPEG streams as stored, so that an unchanged picture can be written back as is.
  const std::string& ImageJpeg() const { return FJPEGImage; }
  const std::string& ThumbnailJpeg() const { return FThumbnail; }

private:
  void ReadHead(TMyStream& s);

  TDynIntArray FMaskData;
  std::string FJPEGImage;
  std::string FThumbnail;
  TWeatherParamRec FWeatherParam;
  std::array<TWaveParam, kWaveSetCount> FParam;
  TArrSound FSoundEffect{};
  std::string FObjData, FTitle, FDescription, FSoundFile, FExtraInfo;
};

// The thumbnail of a picture: the whole picture scaled to exactly 80 x 60 (aspect not
// kept) with a fast resampling.
constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 60;
void MakeThumbnail(const TBitmap32& image, TBitmap32& thumbnail);

// One sound entry as its 268 bytes, and back.
void WriteSoundRec(const TSoundRec& r, uint8_t* out);
TSoundRec ReadSoundRec(const uint8_t* in);

}  // namespace lumi
