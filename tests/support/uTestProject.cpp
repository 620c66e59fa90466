#include "support/uTestProject.h"

#include <memory>
#include <random>

#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"

namespace lumi::test {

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
