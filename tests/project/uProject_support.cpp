#include "uProject_support.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "core/uByteIO.h"
#include "project/uFileIO.h"
#include "project/uJpeg.h"

namespace lumi::test {

TTempDir::TTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumi-project-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  FPath = tmpl;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

TBytes& TBytes::Int(int32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  Data.append(reinterpret_cast<char*>(b), 4);
  return *this;
}

TBytes& TBytes::Raw(const std::string& s) {
  Data += s;
  return *this;
}

TBytes& TBytes::Wave(const TWaveParamRec& r) {
  uint8_t b[TWaveParamRec::kSize];
  r.WriteTo(b);
  Data.append(reinterpret_cast<char*>(b), sizeof b);
  return *this;
}

TBytes& TBytes::Weather(const TWeatherParamRec& r) {
  uint8_t b[TWeatherParamRec::kSize];
  r.WriteTo(b);
  Data.append(reinterpret_cast<char*>(b), sizeof b);
  return *this;
}

TBytes& TBytes::Sound(const TSoundRec& r) {
  uint8_t b[kSoundRecSize];
  WriteSoundRec(r, b);
  Data.append(reinterpret_cast<char*>(b), sizeof b);
  return *this;
}

TBitmap32 SmallPicture() {
  TBitmap32 b(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) b.SetPixel(x, y, 0xFF000000u | (x * 60u << 16) | (y * 100u << 8) | 0x40u);
  return b;
}

std::string SmallJpeg() { return EncodeJpeg(SmallPicture(), 90); }

std::string ThumbJpeg() {
  TBitmap32 t;
  MakeThumbnail(SmallPicture(), t);
  return EncodeJpeg(t, 80);
}

TBytes TFixedPart::Build() const {
  TBytes b;
  b.Raw("ZQ060697").Text(Title).Text(Description).Text(ThumbJpeg()).Int(WaveGroup1Count);
  for (const auto& w : Waves) b.Wave(w);
  b.Int(static_cast<int32_t>(MaskWords.size()));
  for (int32_t w : MaskWords) b.Int(w);
  b.Text(SmallJpeg()).Text(LegacySound).Weather(Weather);
  return b;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void MakeFixtureProject(TProject& p) {
  TBitmap32& img = p.Image();
  img.SetSize(16, 12);
  std::mt19937 rng(7);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) img.SetPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  TBitmap32& m = p.Mask();
  m.SetSize(16, 12);
  m.Clear(0);
  for (int y = 6; y < 12; ++y)
    for (int x = 0; x < 16; ++x) m.SetPixel(x, y, x < 8 ? 0x000000FFu : 0x00FF0000u);  // 48 blue, 48 red
  p.OrgWidth = 16;
  p.OrgHeight = 12;
  for (int i = 0; i < kWaveSetCount; ++i) {
    TWaveParam& w = p.WaveParam(i);
    w.SetReaderPresets();
    w.SetAmp(3 + i);
    w.SetSpeed(10 + i);
    w.SetMirror(i % 2 == 0);
    w.SetEnabled(i < 3);
  }
  p.Weather().WeatherParamRec = {2, 150, 10, 20, 15, 7};
  p.Title = "Caf\xE9 by the lake";  // Windows-1252 e acute
  p.Description = "Evening, \"quiet\"";
  p.SoundEffect[0] = {"rain.wav", 0, 0, 0};
  p.SoundEffect[1] = {"C:\\Sounds\\bird.wav", 1, 5, 20};
  p.SoundEffect[3] = {"orphan.wav", 2, 3, 0};  // after the gap: carried, never counted
  p.ExtraInfo().BuildScrFile = "C:\\Out\\my saver.scr";
  p.ExtraInfo().BuildScrSound = true;
  p.ExtraInfo().BuildExeMusic = true;
  p.ExtraInfo().BuildExeMusicFile = "song.mp3";
  auto pic = std::make_unique<TImgObject>();
  // A bare name (a stock picture of the common folder) and Scaled, as a loaded object
  // has them, so the description text reads back as written.
  pic->SetFilename("bird.png");
  pic->SetScaled(true);
  p.Objects().Add(std::move(pic));
  auto txt = std::make_unique<TTextObject>();
  txt->SetText({"Good night", "Caf\xE9"});
  txt->SetFont("Arial");
  txt->SetScaled(true);
  p.Objects().Add(std::move(txt));
}

}  // namespace lumi::test
