#include "project/uFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "codecs/uJpeg.h"
#include "core/uAtomicFile.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"

namespace lumi {

// ---------------------------------------------------------------- TMyStream

TMyStream::TMyStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
  if (mode != 0 && mode != 1) throw ELumiError(fileName + ": unknown open mode " + std::to_string(mode));
  if (mode == 0) {
    // Written beside the target and renamed over it at Close: a failed save leaves the
    // earlier file as it was.
    FOut = std::make_unique<TAtomicFile>(fileName);
    return;
  }
  OpenForReading(0, -1);
}

TMyStream::TMyStream(const std::string& fileName, int64_t offset, int64_t length) : FFileName(fileName) {
  OpenForReading(offset, length);
}

void TMyStream::OpenForReading(int64_t offset, int64_t length) {
  // Opened without blocking so that a named pipe in place of a file cannot stall the
  // load; only regular files are read.
  const int fd = open(FFileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ELumiError(std::string("cannot open: ") + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw ELumiError("not a regular file");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  offset = std::clamp<int64_t>(offset, 0, st.st_size);
  if (offset > 0 && lseek(fd, offset, SEEK_SET) != offset) {
    const int e = errno;
    close(fd);
    throw ELumiError(std::string("cannot seek: ") + std::strerror(e));
  }
  FFile = fdopen(fd, "rb");
  if (!FFile) {
    const int e = errno;
    close(fd);
    throw ELumiError(std::string("cannot open: ") + std::strerror(e));
  }
  FStart = offset;
  FSize = st.st_size - offset;
  if (length >= 0) FSize = std::min(FSize, length);
}

TMyStream::~TMyStream() {
  if (FFile) std::fclose(FFile);
}

void TMyStream::Close() {
  if (FOut) {
    FOut->Commit();
    FOut.reset();
    return;
  }
  if (!FFile) return;
  FILE* f = FFile;
  FFile = nullptr;
  if (std::fclose(f) != 0) throw ELumiError(std::string("write error: ") + std::strerror(errno));
}

void TMyStream::WriteBuffer(const void* buffer, size_t size) {
  if (size == 0) return;
  if (!FOut) throw ELumiError(FFileName + ": not open for writing");
  FOut->Write(buffer, size);
  FPos += static_cast<int64_t>(size);
  FSize = std::max(FSize, FPos);
}

void TMyStream::ReadBuffer(void* buffer, size_t size) {
  if (size == 0) return;
  if (!FFile) throw ELumiError(FFileName + ": not open for reading");
  // The window ends the reading as the file's end would.
  const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), Remaining()));
  const size_t got = want ? std::fread(buffer, 1, want, FFile) : 0;
  FPos += static_cast<int64_t>(got);
  if (got != size) {
    if (std::ferror(FFile)) throw ELumiError(std::string("read error: ") + std::strerror(errno));
    throw ELumiError("unexpected end of file at byte " + std::to_string(FPos));
  }
}

void TMyStream::WriteInt(int32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  WriteBuffer(b, 4);
}

int32_t TMyStream::ReadInt() {
  uint8_t b[4];
  if (!FFile) return 0;
  const size_t want = static_cast<size_t>(std::min<int64_t>(4, Remaining()));
  const size_t got = want ? std::fread(b, 1, want, FFile) : 0;
  FPos += static_cast<int64_t>(got);
  return got == 4 ? GetLE32(b) : 0;
}

void TMyStream::WriteString(const std::string& s) { WriteBuffer(s.data(), s.size()); }

std::string TMyStream::ReadString(int length) {
  length = std::clamp(length, 0, 8);
  std::string s(static_cast<size_t>(length), '\0');
  ReadBuffer(s.data(), s.size());
  return s;
}

void TMyStream::WriteFromStream(const std::string& mem, size_t size) {
  WriteBuffer(mem.data(), std::min(size, mem.size()));
}

void TMyStream::ReadToStream(std::string& mem, size_t size) {
  mem.resize(size);
  ReadBuffer(mem.data(), size);
}

void TMyStream::Skip(int64_t size) {
  if (!FFile) throw ELumiError(FFileName + ": not open for reading");
  size = std::clamp<int64_t>(size, 0, Remaining());
  if (size == 0) return;
  if (fseeko(FFile, static_cast<off_t>(FStart + FPos + size), SEEK_SET) != 0)
    throw ELumiError(std::string("cannot seek: ") + std::strerror(errno));
  FPos += size;
}

// ---------------------------------------------------------------- helpers

namespace {

void WriteCounted(TMyStream& s, const std::string& text) {
  s.WriteInt(static_cast<int32_t>(text.size()));
  s.WriteFromStream(text, text.size());
}

// A count as stored, checked against the bytes left before anything is allocated.
size_t ReadCount(TMyStream& s, const char* what, int64_t itemSize = 1) {
  const int32_t n = s.ReadInt();
  if (n < 0) throw ELumiError(std::string(what) + " count " + std::to_string(n) + " is negative");
  if (static_cast<int64_t>(n) * itemSize > s.Remaining())
    throw ELumiError(std::string(what) + " count " + std::to_string(n) + " exceeds the remaining " +
                     std::to_string(s.Remaining()) + " bytes");
  return static_cast<size_t>(n);
}

std::string ReadCounted(TMyStream& s, const char* what) {
  std::string text;
  s.ReadToStream(text, ReadCount(s, what));
  return text;
}

// The bytes of one counted field, read on demand in chunks, never past the field.
class TFieldBytes {
public:
  TFieldBytes(TMyStream& s, int64_t size, std::string& out) : FS(s), FLeft(size), FOut(out) { FOut.clear(); }
  // Makes the first n bytes of the field available in the output; false when it is shorter.
  bool Need(size_t n) {
    while (FOut.size() < n) {
      if (FLeft == 0) return false;
      const size_t chunk = static_cast<size_t>(std::min<int64_t>(FLeft, std::max<size_t>(n - FOut.size(), 64 << 10)));
      const size_t at = FOut.size();
      FOut.resize(at + chunk);
      FS.ReadBuffer(&FOut[at], chunk);
      FLeft -= static_cast<int64_t>(chunk);
    }
    return true;
  }
  uint8_t At(size_t i) const { return static_cast<uint8_t>(FOut[i]); }
  // Keeps the first n bytes (n at most what was read) and skips the rest of the field.
  void End(size_t n) {
    if (n < FOut.size()) FOut.resize(n);
    FS.Skip(FLeft);
    FLeft = 0;
  }
  size_t Read() const { return FOut.size(); }

private:
  TMyStream& FS;
  int64_t FLeft;
  std::string& FOut;
};

// Where the stream's end lies: just past its end marker, or the field's end when the
// stream is cut short. Follows the markers as a decoder meets them: segment lengths,
// and entropy-coded data up to the next marker that is neither stuffing nor a restart.
size_t JpegStreamEnd(TFieldBytes& in) {
  size_t pos = 2;
  for (;;) {
    // Bytes before a marker are passed over, as the decoder does.
    while (in.Need(pos + 1) && in.At(pos) != 0xFF) ++pos;
    while (in.Need(pos + 2) && in.At(pos + 1) == 0xFF) ++pos;  // fill bytes
    if (!in.Need(pos + 2)) return in.Read();
    const uint8_t m = in.At(pos + 1);
    pos += 2;
    if (m == 0xD9) return pos;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (!in.Need(pos + 2)) return in.Read();
    const size_t length = (static_cast<size_t>(in.At(pos)) << 8) | in.At(pos + 1);
    if (length < 2) return in.Read();  // the decoder refuses it
    pos += length;
    if (m != 0xDA) continue;
    // Entropy-coded data: a 0xFF followed by 0 is a data byte, by a restart marker part of
    // the scan.
    for (;;) {
      while (in.Need(pos + 1) && in.At(pos) != 0xFF) ++pos;
      if (!in.Need(pos + 2)) return in.Read();
      const uint8_t next = in.At(pos + 1);
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) pos += 2;
      else if (next == 0xFF) pos += 1;
      else break;
    }
  }
}

// A counted field holding a JPEG stream: its bytes up to the stream's end, the rest of the
// field skipped unread. A field that is no JPEG stream keeps its first bytes only, which
// the decoder refuses as it would the whole.
std::string ReadJpegField(TMyStream& s, const char* what) {
  std::string out;
  TFieldBytes in(s, static_cast<int64_t>(ReadCount(s, what)), out);
  const bool jpeg = in.Need(2) && in.At(0) == 0xFF && in.At(1) == 0xD8;
  in.End(jpeg ? JpegStreamEnd(in) : in.Read());
  return out;
}

// The mask's words, read in chunks. Runs of no pixels are dropped (a hole in a sparse
// file reads as millions of them), and the reading stops at the first word that the mask
// checks refuse (a negative run, one past the stored size, or a size out of range), the
// rest skipped: a field claiming gigabytes costs at most the runs its size can hold.
void ReadMaskWords(TMyStream& s, size_t count, TDynIntArray& out) {
  out.clear();
  uint8_t b[8];
  s.ReadBuffer(b, sizeof b);
  const int32_t w = GetLE32(b), h = GetLE32(b + 4);
  out = {w, h};
  size_t left = count - 2;
  if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > kMaxBitmapPixels) {
    s.Skip(static_cast<int64_t>(left) * 4);
    return;
  }
  const int64_t total = static_cast<int64_t>(w) * h;
  int64_t sum = 0;
  std::vector<uint8_t> chunk;
  while (left > 0) {
    const size_t n = std::min<size_t>(left, 16384);
    chunk.resize(n * 4);
    s.ReadBuffer(chunk.data(), chunk.size());
    left -= n;
    for (size_t i = 0; i < n; ++i) {
      const int32_t code = GetLE32(&chunk[i * 4]);
      if (code >= 0 && code < 10) continue;
      out.push_back(code);
      sum += code / 10;
      if (code < 0 || sum > total) {
        s.Skip(static_cast<int64_t>(left) * 4);
        return;
      }
    }
  }
}

void ReadWaveRec(TMyStream& s, TWaveParam& p) {
  uint8_t b[TWaveParamRec::kSize];
  s.ReadBuffer(b, sizeof b);
  p.WaveParamRec = TWaveParamRec::ReadFrom(b);
}

void WriteWaveRec(TMyStream& s, const TWaveParam* p) {
  uint8_t b[TWaveParamRec::kSize];
  (p ? p->WaveParamRec : TWaveParamRec{}).WriteTo(b);
  s.WriteBuffer(b, sizeof b);
}

void DecodeStream(const std::string& jpeg, TBitmap32& bmp) {
  if (jpeg.empty()) {
    bmp.SetSize(0, 0);
    return;
  }
  DecodeJpeg(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), bmp);
}

}  // namespace

void WriteSoundRec(const TSoundRec& r, uint8_t* out) {
  std::memset(out, 0, kSoundRecSize);
  const size_t n = std::min<size_t>(r.SoundFile.size(), 255);
  out[0] = static_cast<uint8_t>(n);
  std::memcpy(out + 1, r.SoundFile.data(), n);
  PutLE32(out + 256, r.SoundOption);
  PutLE32(out + 260, r.MinDelay);
  PutLE32(out + 264, r.MaxDelay);
}

TSoundRec ReadSoundRec(const uint8_t* in) {
  TSoundRec r;
  r.SoundFile.assign(reinterpret_cast<const char*>(in + 1), in[0]);
  r.SoundOption = GetLE32(in + 256);
  r.MinDelay = GetLE32(in + 260);
  r.MaxDelay = GetLE32(in + 264);
  return r;
}

void MakeThumbnail(const TBitmap32& image, TBitmap32& thumbnail) {
  thumbnail.SetSize(kThumbnailWidth, kThumbnailHeight);
  thumbnail.Clear(0);
  StretchNearest(image, thumbnail);
}

// ---------------------------------------------------------------- TFileSaver

void TFileSaver::SetMask(const TBitmap32& mask) { EncodeMask(mask, FMaskData); }

void TFileSaver::SetImage(const TBitmap32& image) {
  if (image.Empty()) {
    // A project without a picture (a new one) is stored with empty picture blocks.
    FJPEGImage.clear();
    FThumbnail.clear();
    return;
  }
  FJPEGImage = EncodeJpeg(image, kPictureJpegQuality);
  TBitmap32 thumb;
  MakeThumbnail(image, thumb);
  FThumbnail = EncodeJpeg(thumb, kThumbnailJpegQuality);
}

void TFileSaver::SetEncodedImage(std::string pictureJpeg, std::string thumbnailJpeg) {
  FJPEGImage = std::move(pictureJpeg);
  FThumbnail = std::move(thumbnailJpeg);
}

void TFileSaver::SaveToFile(const std::string& fileName) {
  // Everything that can fail without touching the disk comes first.
  const std::string objText = FObjects ? FObjects->SaveAsData() : std::string();
  TMyStream s(fileName, 0);
  s.WriteString(kProjectMagic);
  WriteCounted(s, Title);
  WriteCounted(s, Description);
  WriteCounted(s, FThumbnail);
  s.WriteInt(4);
  for (int i = 0; i < 4; ++i) WriteWaveRec(s, FParam[static_cast<size_t>(i)]);
  s.WriteInt(static_cast<int32_t>(FMaskData.size()));
  std::string words(FMaskData.size() * 4, '\0');
  for (size_t i = 0; i < FMaskData.size(); ++i) PutLE32(reinterpret_cast<uint8_t*>(&words[i * 4]), FMaskData[i]);
  s.WriteFromStream(words, words.size());
  WriteCounted(s, FJPEGImage);
  WriteCounted(s, SoundFileName);
  uint8_t w[TWeatherParamRec::kSize];
  FWeatherParam.WriteTo(w);
  s.WriteBuffer(w, sizeof w);
  uint8_t rec[kSoundRecSize];
  for (const TSoundRec& r : FSoundEffect) {
    WriteSoundRec(r, rec);
    s.WriteBuffer(rec, sizeof rec);
  }
  WriteCounted(s, objText);
  WriteCounted(s, FExtraInfo);
  s.WriteInt(4);
  for (int i = 4; i < 8; ++i) WriteWaveRec(s, FParam[static_cast<size_t>(i)]);
  s.Close();
}

// ---------------------------------------------------------------- TFileLoader

TFileLoader::TFileLoader() {
  FMaskData = {0, 0};
}

void TFileLoader::ReadHead(TMyStream& s) {
  FTitle = ReadCounted(s, "title");
  FDescription = ReadCounted(s, "description");
  FThumbnail = ReadJpegField(s, "thumbnail");
}

void TFileLoader::LoadFromFile(const std::string& fileName, int64_t offset, int64_t length) {
  for (TWaveParam& p : FParam) p.SetReaderPresets();
  TMyStream s(fileName, offset, length);
  const std::string magic = s.Remaining() >= 8 ? s.ReadString(8) : std::string();
  if (magic != kProjectMagic) throw ELumiError(kIncorrectProjectFile);
  ReadHead(s);
  s.ReadInt();  // wave group 1 count: always four records follow, whatever it says
  for (int i = 0; i < 4; ++i) ReadWaveRec(s, FParam[static_cast<size_t>(i)]);

  const int32_t m = s.ReadInt();
  if (m < 2) throw ELumiError("mask word count " + std::to_string(m) + " is below 2");
  if (static_cast<int64_t>(m) * 4 > s.Remaining())
    throw ELumiError("mask word count " + std::to_string(m) + " exceeds the remaining " +
                     std::to_string(s.Remaining()) + " bytes");
  ReadMaskWords(s, static_cast<size_t>(m), FMaskData);

  FJPEGImage = ReadJpegField(s, "picture");
  FSoundFile = ReadCounted(s, "legacy sound name");
  uint8_t w[TWeatherParamRec::kSize];
  s.ReadBuffer(w, sizeof w);
  FWeatherParam = TWeatherParamRec::ReadFrom(w);

  // The optional tail: older files end earlier, and a damaged tail keeps what was read
  // before the damage. A field cut off inside its bytes keeps its default.
  try {
    if (!s.Eof()) {
      uint8_t recs[kSoundRecSize * kSoundSlots];
      s.ReadBuffer(recs, sizeof recs);
      for (int i = 0; i < kSoundSlots; ++i) FSoundEffect[static_cast<size_t>(i)] = ReadSoundRec(recs + i * kSoundRecSize);
    }
    FObjData = ReadCounted(s, "objects text");
    FExtraInfo = ReadCounted(s, "build-options text");
    // Room for four records (sets 4..7): further ones are ignored, a negative count
    // reads none.
    const int32_t n = std::clamp(s.ReadInt(), 0, 4);
    for (int i = 0; i < n; ++i) ReadWaveRec(s, FParam[static_cast<size_t>(4 + i)]);
  } catch (const ELumiError&) {
  }
}

void TFileLoader::LoadHeader(const std::string& fileName) {
  TMyStream s(fileName, 1);
  s.ReadString(8);  // not compared: listing tolerates foreign files until their counts fail
  ReadHead(s);
}

void TFileLoader::GetMask(TBitmap32& mask) const { DecodeMask(FMaskData, mask); }
void TFileLoader::GetMaskSize(int& width, int& height) const {
  width = FMaskData.size() >= 2 ? FMaskData[0] : 0;
  height = FMaskData.size() >= 2 ? FMaskData[1] : 0;
}
void TFileLoader::GetImage(TBitmap32& image) const { DecodeStream(FJPEGImage, image); }
void TFileLoader::GetImageSize(int& width, int& height) const {
  width = height = 0;
  if (!FJPEGImage.empty())
    ReadJpegSize(reinterpret_cast<const uint8_t*>(FJPEGImage.data()), FJPEGImage.size(), width, height);
}
void TFileLoader::GetThumbnail(TBitmap32& thumbnail) const { DecodeStream(FThumbnail, thumbnail); }

void TFileLoader::GetParam(const TArrWaveParam& params) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i]) params[i]->WaveParamRec = FParam[i].WaveParamRec;
}

}  // namespace lumi
