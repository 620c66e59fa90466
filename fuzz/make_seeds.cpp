// Writes the seed corpora of the fuzz harnesses with the project's own writers, one folder
// per harness below the folder given: project files (TProject::SaveToFile), bundles (the
// builder, marker stripped as the harness adds it), description and build-options texts,
// scene and settings INI texts, and pictures in each format the loader reads.
// Usage: lumi_fuzz_seeds DIR
#include <gif_lib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/uJpeg.h"
#include "config/uScrSettings.h"
#include "core/uBitmap32.h"
#include "core/uFileWrite.h"
#include "core/uPngWrite.h"
#include "core/uTextCodec.h"
#include "objects/uAnimObjects.h"
#include "project/uBundleBuilder.h"
#include "project/uZQProject.h"

using namespace lumi;

namespace {

// Set by main before the first call of Dir, which builds each path from it.
std::string g_root;

// The result of mkdir is ignored, so a folder that exists is reused and the same name may be asked
// for twice, as main does for project_fuzz. Only the last level is created.
std::string Dir(const std::string& name) {
  const std::string d = g_root + "/" + name;
  ::mkdir(d.c_str(), 0755);
  return d + "/";
}

// An opaque pattern that depends on the position alone, so each run gives the same pixels: (1, 2)
// has red 37, green 106 and blue 64, which is 0xFF256A40.
TBitmap32 Picture(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 37) & 255) << 16 | static_cast<uint32_t>((y * 53) & 255) << 8 | 0x40u);
  return b;
}

// The file names stand bare here; MakeProject puts the folder in front of them. The text object is
// encoded because its line breaks would otherwise end the INI value.
const std::string kObjects =
    "[Obj0]\r\nObjType=IMG\r\nFilename=obj.png\r\nMotion=2\r\n"
    "[Obj1]\r\nObjType=GIF\r\nFilename=anim.gif\r\nMotion=1\r\n"
    "[Obj2]\r\nObjType=TXT\r\nFontSize=20\r\nText=" + EncodeText("Hello\r\nW\xF6rld\r\n") + "\r\n";

// Writes two 5 x 4 frames on a 6 x 4 screen. The second starts one column to the right, filling
// columns 1 to 5, and is interlaced with colour 0 transparent, so one file takes a reader through
// both kinds of frame.
void WriteGif(const std::string& path) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) return;
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 6, 4, 8, 0, map);
  for (int frame = 0; frame < 2; ++frame) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 5;
    gcb.TransparentColor = frame == 1 ? 0 : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    // The extension must come before the image it applies to. The call inside fills ext and
    // returns its length; ext is passed as a pointer, so the order in which the arguments are
    // evaluated does not matter.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(EGifGCBToExtension(&gcb, ext)), ext);
    EGifPutImageDesc(gif, frame, 0, 5, 4, frame == 1, nullptr);
    GifPixelType line[5];
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) line[x] = static_cast<GifPixelType>((x + y + frame) & 3);
      EGifPutLine(gif, line, 5);
    }
  }
  EGifCloseFile(gif, &err);
  // The GIF writer made its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
}

// A 4 x 3, 24-bit BMP.
std::string Bmp() {
  // The low n bytes of v, lowest first, as BMP stores its numbers: le(90, 4) gives 5A 00 00 00.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  // Four pixels of three bytes make 12, already a multiple of 4. BMP rows must be padded to such a
  // multiple, so another width may need padding bytes.
  const int w = 4, h = 3, row = 12;
  std::string px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px += std::string{static_cast<char>(x * 60), static_cast<char>(y * 80), '\x20'};
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header; the whole file
  // has 54 + 12 * 3 = 90 bytes. The positive height means that the first row written is the bottom
  // one.
  return "BM" + le(54 + row * h, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) + le(h, 4) + le(1, 2) + le(24, 2) +
         le(0, 4) + le(row * h, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + px;
}

void MakeProject(TProject& p, const std::string& dir) {
  p.New();
  p.Image().Assign(Picture(16, 12));
  p.Mask().SetSize(16, 12);
  // Three areas: the left eight columns, the upper six rows of the right half, and the rest at 0.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) p.Mask().SetPixel(x, y, x < 8 ? 0x000000FFu : y < 6 ? 0x0000FF00u : 0u);
  // One byte for the accented letter, unlike the UTF-8 title in the scene text.
  p.Title = "Caf\xE9 by the lake";
  p.Description = "Evening";
  p.WaveParam(0).SetEnabled(true);
  p.WaveParam(4).SetEnabled(true);
  p.WaveParam(4).SetMirror(true);
  p.Weather().SetWeatherType(1);
  p.SoundEffect[0].SoundFile = dir + "bird.wav";
  p.SoundEffect[0].SoundOption = 1;
  p.SoundEffect[0].MaxDelay = 5;
  std::string objects = kObjects;
  // Replaces the first match only. Both names must stay in kObjects: a failed find returns npos,
  // and replace then throws out_of_range.
  for (const char* f : {"obj.png", "anim.gif"})
    objects.replace(objects.find(f), std::string(f).size(), dir + f);
  p.Objects().CreateObjectsFromData(objects);
  p.ExtraInfo().BuildScrFile = "/home/u/Sea.scr";
  p.ExtraInfo().BuildExeMusic = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  ::mkdir(g_root.c_str(), 0755);
  // Not a corpus: it holds the files the project names and those the bundle is built from and
  // into.
  const std::string work = Dir("work");

  // Pictures.
  const std::string pic = Dir("picture_fuzz");
  SavePngRGB(Picture(16, 12), pic + "seed.png");
  WriteFileWhole(pic + "seed.jpg", EncodeJpeg(Picture(16, 12), 90));
  WriteGif(pic + "seed.gif");
  WriteFileWhole(pic + "seed.bmp", Bmp());
  SavePngRGB(Picture(4, 4), work + "obj.png");
  WriteGif(work + "anim.gif");
  WriteFileWhole(work + "bird.wav", "RIFF");

  // Projects: a full one and a new, empty one.
  TProject p;
  MakeProject(p, work);
  p.SaveToFile(Dir("project_fuzz") + "full.zqp");
  p.SaveToFile(Dir("thumbnail_fuzz") + "full.zqp");
  TProject empty;
  empty.New();
  empty.SaveToFile(Dir("project_fuzz") + "new.zqp");

  // A bundle as the builder writes it, from the marker on (the harness adds the marker).
  WriteFileWhole(work + "player", "");
  std::string error;
  if (BuildScreenSaver(p, work + "Sea.scr", true, false, "", 100, 100, work + "player", &error)) {
    std::FILE* f = std::fopen((work + "Sea.scr").c_str(), "rb");
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    const std::string marker(BundleMarker().begin(), BundleMarker().end());
    const size_t at = bytes.find(marker);
    // With the marker left in, the harness's own would stand before it and the header would be
    // read from marker bytes. If none is found, no seed is written.
    if (at != std::string::npos) WriteFileWhole(Dir("bundle_fuzz") + "built", bytes.substr(at + marker.size()));
  } else {
    // A failed build costs this seed alone; the later ones are still written and the exit code
    // stays 0.
    std::fprintf(stderr, "bundle seed: %s\n", error.c_str());
  }

  WriteFileWhole(Dir("description_fuzz") + "objects", p.Objects().SaveAsData());
  WriteFileWhole(Dir("build_options_fuzz") + "options", p.ExtraInfo().ToText());
  WriteFileWhole(Dir("build_options_fuzz") + "defaults", TExtraInfo().ToText());
  // The section numbers leave gaps on purpose-built input such as Obj0 followed by Obj3, so a
  // reader has to get past absent ones. The pictures named here are not created by this program.
  WriteFileWhole(Dir("scene_fuzz") + "scene.ini",
                 "[Project]\nTitle=Caf\xC3\xA9\nDescription=Waves\nPicture=pic.png\nMask=mask.png\n"
                 "[Wave0]\nAmp=9\nEnabled=1\nMirror=1\n[Wave4]\nEnabled=1\n[Weather]\nWeatherType=2\nParam1=5\n"
                 "[Sound0]\nSoundFile=bird.wav\nSoundOption=1\nMinDelay=2\nMaxDelay=5\n"
                 "[Obj0]\nObjType=IMG\nFilename=pic.png\nMotion=2\n"
                 "[Obj3]\nObjType=TXT\nLine0=Hello\nLine1=W\xC3\xB6rld\nFontSize=30\n");
  TScrSettings s;
  s.Speed = 150;
  s.ShowClock = true;
  s.ClockPos = 3;
  WriteScrSettings(Dir("settings_fuzz") + "Sea.ini", s);
  return 0;
}
