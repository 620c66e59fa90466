/*
 * Builds test projects in two ways. One fills a live project object, saves it to a temporary file
 * and reads the bytes back. The other puts a file together field by field from raw parts, so that
 * a test can claim sizes the data does not have. JPEGs with an altered frame header feed the
 * second way, up to the 8192 x 8192 bomb.
 */
#include "support/uTestProject.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "codecs/uJpeg.h"
#include "core/uByteIO.h"

#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"

namespace lumi::test {

void MakeFixtureProject(TProject& p) {
  TBitmap32& img = p.Image();
  img.SetSize(16, 12);
  // The seed is fixed and the generator's output is used directly, so the noise is the same on
  // each run and platform.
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
    // Amp and Speed grow with the index, so wave sets that change places no longer match: set 0
    // gets 3 and 10, set 2 gets 5 and 12.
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

std::string FixtureProjectBytes() {
  TProject p;
  MakeFixtureProject(p);
  // An array, not a pointer to a literal, because mkstemp writes the chosen name over the Xs.
  char path[] = "/tmp/lumi-fixture-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  close(fd);
  p.SaveToFile(path);
  std::string bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  unlink(path);
  return bytes;
}

std::string JpegClaiming(int w, int h, bool progressive, int extraScans) {
  TBitmap32 src(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 30 << 16 | y * 30));
  std::string j;
  tjhandle h0 = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(h0, reinterpret_cast<const unsigned char*>(src.Bits()), 8, 32, 8, TJPF_BGRX, &out, &size,
                  TJSAMP_420, 90, progressive ? TJFLAG_PROGRESSIVE : 0) != 0)
    std::abort();
  j.assign(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(h0);
  // The offsets below count from the marker's FF: 2 marker bytes, 2 of length and 1 of precision
  // put the height at +5. 8192 is 0x2000, stored as 20 00.
  const size_t sof = j.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
  if (sof == std::string::npos) std::abort();
  // SOF: length (2), precision (1), height (2), width (2), big-endian.
  j[sof + 5] = static_cast<char>(h >> 8);
  j[sof + 6] = static_cast<char>(h & 0xFF);
  j[sof + 7] = static_cast<char>(w >> 8);
  j[sof + 8] = static_cast<char>(w & 0xFF);
  if (extraScans > 0) {
    // The copy runs from the last scan header up to the end marker. Compressed data stuffs a 00
    // after an FF byte, so neither search stops inside it.
    const size_t last = j.rfind("\xFF\xDA");
    const size_t end = j.rfind("\xFF\xD9");
    const std::string scan = j.substr(last, end - last);
    std::string more;
    for (int i = 0; i < extraScans; ++i) more += scan;
    // The copies go in front of the end marker, which must stay last.
    j.insert(end, more);
  }
  return j;
}

std::string TProjectBytes::Build() const {
  std::string b = "ZQ060697";
  const auto num = [&b](int32_t v) {
    uint8_t le[4];
    PutLE32(le, v);
    b.append(reinterpret_cast<const char*>(le), 4);
  };
  const auto text = [&](const std::string& t) {
    num(static_cast<int32_t>(t.size()));
    b += t;
  };
  text(Title);
  text(Description);
  text(Thumbnail);
  num(4);
  b.append(4 * 32, '\0');  // wave group 1
  // Counts words, not bytes: the default mask writes 2, then 8 zero bytes.
  num(static_cast<int32_t>(MaskWords.size()));
  for (int32_t w : MaskWords) num(w);
  text(Picture);
  text("");                // legacy sound name
  b.append(24, '\0');      // weather
  return b;
}

std::string BombProjectBytes() {
  TProjectBytes p;
  p.Picture = JpegClaiming(8192, 8192);
  p.Thumbnail = JpegClaiming(8192, 8192);
  // One run of blue over the first 2^25 pixels, the rest dry: two codes for 2^26 pixels.
  p.MaskWords = {8192, 8192, 1 + 10 * (1 << 25), 0 + 10 * (1 << 25)};
  return p.Build();
}

}  // namespace lumi::test
