// lumivale-studio render: plays a project offline on a virtual clock and writes every
// frame as a PNG. Time and randomness are fixed by the arguments, so two runs with the
// same arguments write the same bytes.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/uAnsiText.h"
#include "core/uBitmap32.h"
#include "core/uErrors.h"
#include "core/uLocalTime.h"
#include "core/uPaths.h"
#include "core/uPngWrite.h"
#include "core/uRandom.h"
#include "core/uStoredFiles.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "engine/uVirtualClock.h"
#include "objects/uObject.h"
#include "project/uProjectExtractor.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

// Turns a project into a row of numbered pictures without waiting for real time to pass. ParseArgs
// fills a TRenderArgs, and Run then works in a fixed order: seed the generator, begin the virtual
// clock, load the project, check the output folder, resize, set the speed, start the engine. After
// that a loop repeats three steps, advance the clock, render, save, until the last frame.
// Arguments, input and folder are checked before the engine starts, so a refusal there costs no
// rendering.
const char* const kUsage =
    "usage: lumivale-studio render INPUT --out DIR [--frames N] [--frame-ms MS] [--seed S]\n"
    "                              [--size WxH] [--proportional] [--speed PERCENT]\n"
    "                              [--clock CORNER] [--clock-time HH:MM:SS]\n"
    "\n"
    "Plays the project INPUT (a project file, or a program carrying one) on a virtual clock\n"
    "and writes DIR/frame_00000.png (the first frame) and frame_00001.png .. frame_N.png as\n"
    "8-bit RGB pictures. DIR is created when missing. Rain and snow fall on the virtual clock\n"
    "from the seeded generator, so they too come out the same in every run.\n"
    "\n"
    "  --out DIR          folder for the frames (required)\n"
    "  --frames N         frames after the first (default 100)\n"
    "  --frame-ms MS      virtual milliseconds between two frames (default 32)\n"
    "  --seed S           seed of the random generator (default 1)\n"
    "  --size WxH         fit the project to W x H first\n"
    "  --proportional     with --size: keep the aspect ratio\n"
    "  --speed PERCENT    master speed, 100 = normal (default 100)\n"
    "  --clock CORNER     show the clock: 0 top left, 1 top right, 2 bottom left,\n"
    "                     3 bottom right\n"
    "  --clock-time T     with --clock: the local time HH:MM:SS the clock shows in every\n"
    "                     frame (default: the real time)\n";

// The whole text must be one number: from_chars stops at the first character it can't use, so
// "12px" leaves p short of end and is refused. Leading spaces, a plus sign and values too large
// for T are refused as well.
template <typename T>
std::optional<T> ParseNumber(const std::string& s) {
  T v{};
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

// The initial values are the defaults for options that are not given, so they have to agree with
// the ones named in kUsage.
struct TRenderArgs {
  std::string Input, OutDir;
  int32_t Frames = 100;
  uint32_t FrameMs = 32;
  uint32_t Seed = 1;
  int32_t Width = 0, Height = 0;  // 0: keep the project's size
  bool Proportional = false;
  int32_t Speed = 100;
  int32_t ClockCorner = -1;  // -1: no clock
  std::optional<TTimeOfDay> ClockTime;
};

// "WxH" with positive W and H whose pixels fit in one bitmap.
std::string ReadSize(const std::string& v, TRenderArgs& out) {
  // "640x480" splits at index 3 into 640 and 480. Only the first x splits, so "1x2x3" leaves "2x3"
  // as the height, which ParseNumber refuses.
  const size_t x = v.find_first_of("xX");
  auto w = x == std::string::npos ? std::nullopt : ParseNumber<int32_t>(v.substr(0, x));
  auto h = x == std::string::npos ? std::nullopt : ParseNumber<int32_t>(v.substr(x + 1));
  // The product is taken in 64 bits because two valid int32_t sides can overflow 32: 65536 x 65536
  // is 4294967296. The output fields are set only after this test, so a refused size leaves them
  // at 0.
  if (!w || !h || *w < 1 || *h < 1 || static_cast<int64_t>(*w) * *h > kMaxBitmapPixels)
    return "--size must be WxH with positive W and H, not '" + v + "'";
  out.Width = *w;
  out.Height = *h;
  return {};
}

// Answers an error text, empty when the arguments are good.
std::string ParseArgs(const TArgs& args, TRenderArgs& out) {
  TToolOptions options;
  // The upper limit of 99999 frames matches the five digits in FrameName. The 0u bounds of
  // --frame-ms and --seed are unsigned like the fields they fill.
  options.Positional("INPUT", out.Input)
      .RequiredText("--out", "DIR", out.OutDir)
      .Number("--frames", "N", out.Frames, 0, 99999)
      .Number("--frame-ms", "MS", out.FrameMs, 0u, 3600000u)
      .Number("--seed", "S", out.Seed, 0u, UINT32_MAX)
      .Value("--size", "WxH", [&out](const std::string& v) { return ReadSize(v, out); })
      .Flag("--proportional", out.Proportional)
      .Number("--speed", "PERCENT", out.Speed, 0, 100000)
      .Number("--clock", "CORNER", out.ClockCorner, 0, 3)
      .Value("--clock-time", "HH:MM:SS", [&out](const std::string& v) -> std::string {
        out.ClockTime = ParseTimeOfDay(v.c_str());
        if (!out.ClockTime) return "--clock-time must be HH:MM:SS (00:00:00..23:59:59), not '" + v + "'";
        return {};
      });
  // Rules that join two options wait until everything is read, because the options may come in
  // either order. Width 0 can stand for "no --size" since ReadSize accepts nothing below 1.
  if (std::string error = options.Read(args); !error.empty()) return error;
  if (out.Proportional && out.Width == 0) return "--proportional needs --size";
  if (out.ClockTime && out.ClockCorner < 0) return "--clock-time needs --clock";
  return {};
}

// Padding to five digits keeps the names in frame order when sorted as text: frame 7 becomes
// frame_00007.png and comes before frame_00010.png.
std::string FrameName(const std::string& dir, int k) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", k);
  return (std::filesystem::path(dir) / name).string();
}

// An object whose picture is found nowhere plays without pixels: say so, naming the file
// and every place looked at, rather than leaving it out of the frames without a word.
void WarnMissingObjectFiles(TProject& project) {
  TAnimObjects& objects = project.Objects();
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& obj = *objects.Objects(i);
    if (!ObjectHasFile(obj)) continue;
    const std::string f = ObjectFilename(obj);
    if (FileExists(f)) continue;
    // This lookup is made only for its list of places, which goes into the warning. The warning
    // doesn't stop the render.
    const TStoredFile found = LocateStoredFile(f, project.FileName, CommonImagesDir());
    std::fprintf(stderr, "lumivale-studio: warning: object %d: its picture '%s' was not found (looked at %s); it is left out\n",
                 static_cast<int>(i), EscapeControls(AnsiToUtf8(ExtractFileName(f))).c_str(),
                 EscapeControls(AnsiToUtf8(ListPlaces(found.Looked))).c_str());
  }
}

int Run(const TCommand& self, const TArgs& args) {
  TRenderArgs a;
  if (std::string error = ParseArgs(args, a); !error.empty()) return UsageError(self, error);

  // Fixed time and randomness: every Randomize seeds with S, the tick counter is virtual.
  SetRandomizeOverride(a.Seed);
  // The override above answers later calls of Randomize; this line sets the generator's state now,
  // for numbers drawn before such a call.
  RandSeed(a.Seed);
  TVirtualClock clock(static_cast<uint32_t>(a.FrameMs));
  // The clock begins before the project is loaded and the engine started, so any ticks read from
  // here on are virtual ones.
  clock.Begin();

  TProject project;
  try {
    LoadProjectInput(a.Input, project);
  } catch (const ELumiError& e) {
    return Fail(e.what());
  }
  if (project.Image().Empty()) return Fail(a.Input + ": the project has no picture");
  WarnMissingObjectFiles(project);

  std::error_code ec;
  // Missing parent folders are created too, and a folder that already exists is no error.
  std::filesystem::create_directories(a.OutDir, ec);
  if (ec || !std::filesystem::is_directory(a.OutDir))
    return Fail(a.OutDir + ": cannot create the folder" + (ec ? ": " + ec.message() : std::string()));
  // Creating files in a folder needs both write and search permission. Testing here reports the
  // problem before the engine starts instead of at the first picture.
  if (access(a.OutDir.c_str(), W_OK | X_OK) != 0)
    return Fail(a.OutDir + ": cannot write into the folder: " + std::strerror(errno));

  if (a.Width > 0) ResizeProject(a.Proportional, project, a.Width, a.Height);
  project.SetMasterSpeed(a.Speed);

  // No motion threads: the objects step on this thread (StepObjects).
  project.Objects().SetThreaded(false);
  TAnimEngine engine;
  engine.UseTimer = true;
  // Without --clock-time the optional is empty and the clock shows the real time, so its picture
  // then differs between runs.
  SetFixedLocalTime(a.ClockTime);
  // The corner is -1 when no clock was asked for, so cpTopRight takes its place to keep the field
  // a valid corner.
  engine.Start(project, {a.ClockCorner >= 0, a.ClockCorner >= 0 ? a.ClockCorner : cpTopRight, true});

  // Real time is used only to pace the progress line and has no effect on the pictures.
  const auto start = std::chrono::steady_clock::now();
  auto lastReport = start;
  bool reported = false;
  try {
    // Frame 0 is saved before the clock moves, so N frames give N + 1 files and --frames 0 still
    // writes one.
    SavePngRGB(engine.GetRenderResult(), FrameName(a.OutDir, 0));
    for (int k = 1; k <= a.Frames; ++k) {
      // Time has to move before the engine draws, or the picture would repeat the last moment.
      // With 32 ms a frame, frame 100 lies 3200 virtual milliseconds after frame 0.
      clock.Advance(project);
      engine.RenderNext();
      SavePngRGB(engine.GetRenderResult(), FrameName(a.OutDir, k));
      const auto now = std::chrono::steady_clock::now();
      // Renders shorter than a second print no progress. Longer ones print at most about twice a
      // second, however fast the frames come.
      if (now - start > std::chrono::seconds(1) && now - lastReport > std::chrono::milliseconds(500)) {
        std::fprintf(stderr, "\rrendering: frame %d of %d", k, a.Frames);
        std::fflush(stderr);
        lastReport = now;
        reported = true;
      }
    }
  } catch (const ELumiError& e) {
    // The progress line has no line break of its own, so one is added to keep the error text off
    // it. Frames saved before the error stay in the folder.
    if (reported) std::fputc('\n', stderr);
    engine.RenderStop();
    return Fail(e.what());
  }
  if (reported) std::fprintf(stderr, "\rrendering: frame %d of %d, done\n", a.Frames, a.Frames);
  engine.RenderStop();
  return 0;
}

const TCommandRegistrar kRegistrar({"render", "render a project's frames to PNG files", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
