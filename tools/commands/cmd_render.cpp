// lumivale-studio render: plays a project offline on a virtual clock and writes every
// frame as a PNG. Time and randomness are fixed by the arguments, so two runs with the
// same arguments write the same bytes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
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

#include "codecs/uMaskCodec.h"
#include "core/uAnsiText.h"
#include "core/uBitmap32.h"
#include "core/uErrors.h"
#include "core/uLocalTime.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "core/uPngWrite.h"
#include "core/uRandom.h"
#include "core/uStoredFiles.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "engine/uClock.h"
#include "engine/uVirtualClock.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uGifObject.h"
#include "objects/uObjectFileBase.h"
#include "project/uBundleReader.h"
#include "project/uWaveParams.h"
#include "project/uZQProject.h"
#include "tools/uProgressLine.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"
#include "tools/uVideoEncoder.h"

namespace lumi::tool {
namespace {

const char* const kAbout =
    "Plays the project INPUT (a project file, or a program carrying one) on a virtual clock\n"
    "and writes DIR/frame_00000.png (the first frame) and frame_00001.png .. frame_N.png as\n"
    "8-bit RGB pictures. DIR is created when missing. Rain and snow fall on the virtual clock\n"
    "from the seeded generator, so they too come out the same in every run.\n"
    "\n"
    "When --out names a file ending in .mp4 (H.264), .webm (VP9) or .gif (one palette made\n"
    "for the clip), the same frames become a video of --seconds at --fps: its frame k is\n"
    "the PNG frame k + 1 at --frame-ms 1000/fps (PNG frame 0 is the bare picture, before\n"
    "the first wave). The file appears only when it is complete.\n";

template <typename T>
std::optional<T> ParseNumber(const std::string& s) {
  T v{};
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

struct TRenderArgs {
  std::string Input, OutDir;
  int32_t Frames = -1;              // -1: not given (100)
  uint32_t FrameMs = UINT32_MAX;    // UINT32_MAX: not given (32)
  int32_t Seconds = -1, Fps = -1;   // -1: not given (10 s, 30 frames/s)
  bool Loop = false;
  TVideoFormat Video = TVideoFormat::vfNone;
  uint32_t Seed = 1;
  int32_t Width = 0, Height = 0;  // 0: keep the project's size, or (with the other) its shape
  bool SizeGiven = false, Proportional = false, Stretch = false;
  int32_t Speed = 100;
  int32_t ClockCorner = -1;  // -1: no clock
  std::optional<TTimeOfDay> ClockTime;
};

// "WxH", or "W", "Wx" or "xH" (the other side follows the picture's shape), with positive
// sides whose pixels fit in one bitmap.
std::string ReadSize(const std::string& v, TRenderArgs& out) {
  const size_t x = v.find_first_of("xX");
  const std::string ws = v.substr(0, x), hs = x == std::string::npos ? std::string() : v.substr(x + 1);
  const auto w = ws.empty() ? std::optional<int32_t>(0) : ParseNumber<int32_t>(ws);
  const auto h = hs.empty() ? std::optional<int32_t>(0) : ParseNumber<int32_t>(hs);
  const bool bad = !w || !h || (!ws.empty() && *w < 1) || (!hs.empty() && *h < 1) || (ws.empty() && hs.empty());
  if (bad || static_cast<int64_t>(*w) * *h > kMaxBitmapPixels || std::max(*w, *h) > kMaxBitmapPixels)
    return "--size must be WxH, W or xH with positive W and H, not '" + v + "'";
  out.Width = *w;
  out.Height = *h;
  out.SizeGiven = true;
  return {};
}

// The size to fit the picture (pw x ph) to: a side left out follows the picture's shape.
// A size of another shape is noted once (note), unless --stretch or --proportional asked
// for it: a moon squashed into an oval is rarely what was meant.
void ResolveSize(const TRenderArgs& a, int32_t pw, int32_t ph, int32_t& w, int32_t& h, bool note) {
  w = a.Width;
  h = a.Height;
  if (!a.SizeGiven || pw < 1 || ph < 1) return;
  if (w == 0) w = std::max<int32_t>(1, static_cast<int32_t>((static_cast<int64_t>(h) * pw + ph / 2) / ph));
  if (h == 0) h = std::max<int32_t>(1, static_cast<int32_t>((static_cast<int64_t>(w) * ph + pw / 2) / pw));
  if (!note || a.Stretch || a.Proportional || a.Width == 0 || a.Height == 0) return;
  // Off by more than the rounding of one side: another shape.
  const int64_t skew = std::llabs(static_cast<int64_t>(w) * ph - static_cast<int64_t>(h) * pw);
  if (skew * 2 > std::max<int64_t>(pw, ph))
    Warn("note: --size " + std::to_string(w) + "x" + std::to_string(h) + " changes the picture's shape (" +
         std::to_string(pw) + "x" + std::to_string(ph) + "): it is stretched; --size " + std::to_string(w) +
         " keeps the shape, --stretch stretches without this note");
}

// The options of render, declared once: they read the arguments and write the help.
TToolOptions RenderOptions(TRenderArgs& out) {
  TToolOptions options;
  options.Positional("INPUT", out.Input)
      .RequiredText("--out", "DIR", out.OutDir)
      .Help("folder for the frames, or the video file")
      .Number("--frames", "N", out.Frames, 0, 99999)
      .Help("frames after the first (default 100)")
      .Number("--frame-ms", "MS", out.FrameMs, 0u, 3600000u)
      .Help("virtual milliseconds between two frames (default 32)")
      .Number("--seconds", "N", out.Seconds, 1, 3600)
      .Help("video: its length (default 10)")
      .Number("--fps", "N", out.Fps, 1, 240)
      .Help("video: frames per second (default 30)")
      .Flag("--loop", out.Loop)
      .Help("video: end where the start begins, so that the video plays in a\n"
            "seamless loop; the length becomes the nearest one at which every\n"
            "wave comes round, printed (refused for rain, snow, objects that\n"
            "move, fade or animate, and the clock, which never repeat)")
      .Number("--seed", "S", out.Seed, 0u, UINT32_MAX)
      .Help("seed of the random generator (default 1)")
      .Value("--size", "WxH", [&out](const std::string& v) { return ReadSize(v, out); })
      .Help("fit the project to W x H first; W alone (or Wx, xH) keeps the\n"
            "picture's shape")
      .Flag("--stretch", out.Stretch)
      .Help("with --size WxH: stretch to another shape without a note")
      .Flag("--proportional", out.Proportional)
      .Help("with --size: keep the aspect ratio inside W x H")
      .Number("--speed", "PERCENT", out.Speed, kMinSpeed, kMaxSpeed)
      .Help("master speed, 100 = normal (default 100)")
      .Value("--clock", "CORNER",
             [&out](const std::string& v) -> std::string {
               const std::optional<int32_t> corner = ParseClockCorner(v);
               if (!corner) return "--clock must be " + std::string(kClockCornerValues) + ", not '" + v + "'";
               out.ClockCorner = *corner;
               return {};
             })
      .Help("show the clock in that corner:\n" + std::string(kClockCornerValues))
      .Value("--clock-time", "HH:MM:SS", [&out](const std::string& v) -> std::string {
        out.ClockTime = ParseTimeOfDay(v.c_str());
        if (!out.ClockTime) return "--clock-time must be HH:MM:SS (00:00:00..23:59:59), not '" + v + "'";
        return {};
      })
      .Help("with --clock: the local time the clock shows in every frame\n(default: the real time)");
  return options;
}

const std::string kUsage = [] {
  TRenderArgs unused;
  return RenderOptions(unused).Usage("render", kAbout);
}();

// Our own limit, below every encoder's (H.264 and VP9 take more, GIF 65535) and a frame
// of at most 256 MB.
constexpr int32_t kMaxRenderSide = 8192;

// Answers an error text, empty when the arguments are good.
std::string ParseArgs(const TArgs& args, TRenderArgs& out) {
  const TToolOptions options = RenderOptions(out);
  if (std::string error = options.Read(args); !error.empty()) return error;
  if (out.Proportional && !out.SizeGiven) return "--proportional needs --size";
  if (out.Stretch && !out.SizeGiven) return "--stretch needs --size";
  // Checked before anything is loaded: one frame of 16384 x 4096 for WebM cost 8 GB and
  // 40 s, and an encoder refuses some sizes only after gigabytes were spent on frames.
  if (out.Width > kMaxRenderSide || out.Height > kMaxRenderSide)
    return "--size " + std::to_string(out.Width) + "x" + std::to_string(out.Height) + " is too large: at most " +
           std::to_string(kMaxRenderSide) + " pixels a side";
  if (out.ClockTime && out.ClockCorner < 0) return "--clock-time needs --clock";
  out.Video = VideoFormatOf(out.OutDir);
  if (out.Video != TVideoFormat::vfNone) {
    if (out.Frames >= 0 || out.FrameMs != UINT32_MAX) return "a video takes --seconds and --fps, not --frames or --frame-ms";
    if (out.Seconds < 0) out.Seconds = 10;
    if (out.Fps < 0) out.Fps = 30;
    if (static_cast<int64_t>(out.Seconds) * out.Fps > 99999) return "a video has at most 99999 frames";
  } else {
    if (out.Seconds >= 0 || out.Fps >= 0 || out.Loop)
      return "--seconds, --fps and --loop make a video: give --out a name ending in .mp4, .webm or .gif";
    if (out.Frames < 0) out.Frames = 100;
    if (out.FrameMs == UINT32_MAX) out.FrameMs = 32;
  }
  return {};
}

std::string FrameName(const std::string& dir, int k) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", k);
  return (std::filesystem::path(dir) / name).string();
}

// In the player every object moves on a thread of its own, one step every 5 ms. Offline
// the steps run here, on the rendering thread and on the virtual clock, so that frames
// are repeatable: before frame k every playing object steps (MS div 5) times, in list
// order, with the clock moved 5 ms per step from the previous frame's tick.
void StepObjects(TProject& project, uint32_t fromTick, uint32_t steps) {
  for (uint32_t s = 1; s <= steps; ++s) {
    SetFakeTick(fromTick + 5 * s);
    project.Objects().Step();
  }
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
    const TStoredFile found = LocateStoredFile(f, project.FileName, CommonImagesDir());
    Warn("warning: object " + std::to_string(i) + ": its picture '" + EscapeControls(AnsiToUtf8(ExtractFileName(f))) +
         "' was not found (looked at " + EscapeControls(AnsiToUtf8(ListPlaces(found.Looked))) + "); it is left out");
  }
}


// One offline play of the project: loaded, fitted and started at virtual tick 0 with the
// generator seeded, so that two plays of the same arguments give the same frames (a GIF
// is rendered twice: once for its palette, once for its frames).
class TOfflinePlay {
public:
  // notes: say what the arguments do that may not be meant (the first play of a run).
  explicit TOfflinePlay(const TRenderArgs& a, bool notes = true) {
    // Fixed time and randomness: every Randomize seeds with S, the tick counter is virtual.
    SetRandomizeOverride(a.Seed);
    RandSeed(a.Seed);
    SetFakeTick(0);
    LoadProjectInput(a.Input, FProject);
    if (FProject.Image().Empty()) throw ELumiError(a.Input + ": the project has no picture");
    WarnMissingObjectFiles(FProject);
    int32_t w = 0, h = 0;
    ResolveSize(a, FProject.Image().Width(), FProject.Image().Height(), w, h, notes);
    // A side that follows the picture's shape is known only now.
    if (w > kMaxRenderSide || h > kMaxRenderSide)
      throw ELumiError("--size " + std::to_string(w) + "x" + std::to_string(h) + " is too large: at most " +
                       std::to_string(kMaxRenderSide) + " pixels a side");
    if (w > 0 && h > 0) ResizeProject(a.Proportional, FProject, w, h);
    FProject.SetMasterSpeed(a.Speed);
    // No motion threads: the objects step on this thread (StepObjects).
    FProject.Objects().SetThreaded(false);
    FEngine.UseTimer = true;
    SetFixedLocalTime(a.ClockTime);
    FEngine.Start(FProject, {a.ClockCorner >= 0, a.ClockCorner >= 0 ? a.ClockCorner : cpTopRight, true});
  }
  ~TOfflinePlay() { FEngine.RenderStop(); }

  const TBitmap32& Frame() { return FEngine.GetRenderResult(); }
  // The next frame, at virtual tick `tick`.
  void Advance(uint32_t tick) {
    StepObjects(FProject, FTick, (tick - FTick) / 5);
    FTick = tick;
    SetFakeTick(tick);
    FEngine.RenderNext();
  }
  TProject& Project() { return FProject; }
  TAnimEngine& Engine() { return FEngine; }

private:
  TProject FProject;
  TAnimEngine FEngine;
  uint32_t FTick = 0;
};

// The frames of a video are rendered at k/fps seconds on the millisecond clock, from k = 1:
// the frame before the first RenderNext is the bare picture, no wave in it yet. So video
// frame k is the PNG frame k + 1 of the same clock, and shows the waves moved by k frames.
uint32_t VideoTick(int64_t k, int32_t fps) { return static_cast<uint32_t>((k * 1000 + fps / 2) / fps); }

// An object that looks the same in every frame: a picture or caption that never moves,
// fades or leaves. Such objects do not keep a clip from coming round.
bool StandsStill(const TAnimObject& obj) {
  if (dynamic_cast<const TGifObject*>(&obj) != nullptr) return false;
  return obj.Motion() == mStill && obj.AppearEffect() == eNone &&
         obj.DisappearEffect() == eNone && obj.DisplayDurationType() == ddForever && obj.DisplaySec() == 0;
}

// The frame count nearest to `wanted` after which every wave in the mask is back at its
// start phase, so that the frame after the last is the first again. Throws when the
// scene holds something that never repeats or the waves take too long to come round.
int64_t LoopFrames(TOfflinePlay& play, int64_t wanted, int32_t fps) {
  TProject& p = play.Project();
  if (p.Weather().HasWeather()) throw ELumiError("--loop: rain and snow never repeat; this scene cannot loop");
  for (int32_t i = 0; i < p.Objects().Count(); ++i)
    if (!StandsStill(*p.Objects().Objects(i)))
      throw ELumiError("--loop: object " + std::to_string(i) +
                       " moves, fades or animates on its own; this scene cannot loop");
  if (play.Engine().ShowClock) throw ELumiError("--loop: the clock never repeats; leave --clock out");
  std::array<bool, kWaveSetCount> used{};
  const TBitmap32& mask = p.Mask();
  for (int32_t y = 0; y < mask.Height(); ++y)
    for (int32_t x = 0; x < mask.Width(); ++x)
      if (const int k = MaskColorToIndex(mask.ScanLine(y)[x]); k > 0) used[static_cast<size_t>(k - 1)] = true;
  std::array<int64_t, kWaveSetCount> moved{};
  const int64_t limit = wanted * 4;
  int64_t best = -1;
  for (int64_t n = 1; n <= limit; ++n) {
    bool home = true;
    for (int i = 0; i < kWaveSetCount; ++i) {
      if (!used[static_cast<size_t>(i)]) continue;
      const TWaveParam& w = p.WaveParam(i);
      moved[static_cast<size_t>(i)] +=
          TAnimEngine::CounterStep(w, true, VideoTick(n, fps) - VideoTick(n - 1, fps), p.MasterSpeed());
      const int64_t turn = w.Remainder() > 0 ? w.Remainder() : 360;
      home = home && moved[static_cast<size_t>(i)] % turn == 0;
    }
    if (!home) continue;
    if (best < 0 || std::llabs(n - wanted) < std::llabs(best - wanted)) best = n;
    if (n >= wanted) break;
  }
  if (best < 0)
    throw ELumiError("--loop: the waves come back to their start only after more than " +
                     std::to_string(limit / fps) + " s; this scene cannot loop at " + std::to_string(fps) +
                     " frames/s");
  return best;
}

int RenderVideo(const TRenderArgs& a) {
  int64_t frames = static_cast<int64_t>(a.Seconds) * a.Fps;
  auto play = std::make_unique<TOfflinePlay>(a);
  if (a.Loop) {
    frames = LoopFrames(*play, frames, a.Fps);
    char line[120];
    std::snprintf(line, sizeof line, "--loop: %lld frames (%.2f s), where the waves come round",
                  static_cast<long long>(frames), static_cast<double>(frames) / a.Fps);
    Warn(line);
  }
  const auto video = MakeVideoEncoder(a.OutDir, a.Video, play->Frame().Width(), play->Frame().Height(), a.Fps);
  std::optional<TProgressLine> progress;
  video->Encode([&](TVideoPass pass, const TFrameTaker& take) {
    // A palette's study goes on with the play made above; the frames written come from a
    // play of their own, the one before it ended first.
    if (pass == TVideoPass::vpFrames) {
      play.reset();
      play = std::make_unique<TOfflinePlay>(a, false);
    }
    progress.reset();
    progress.emplace(pass == TVideoPass::vpStudy ? "studying colours" : "rendering", "frames", frames);
    for (int64_t k = 0; k < frames; ++k) {
      play->Advance(VideoTick(k + 1, a.Fps));
      take(play->Frame(), &play->Engine().ChangedRects());
      progress->Update(k + 1);
    }
  });
  progress->Clear();
  std::printf("%s\n", a.OutDir.c_str());
  return 0;
}

int RenderPngs(const TRenderArgs& a) {
  TOfflinePlay play(a);
  std::error_code ec;
  std::filesystem::create_directories(a.OutDir, ec);
  if (ec || !std::filesystem::is_directory(a.OutDir))
    return Fail(a.OutDir + ": cannot create the folder" + (ec ? ": " + ec.message() : std::string()));
  if (access(a.OutDir.c_str(), W_OK | X_OK) != 0)
    return Fail(a.OutDir + ": cannot write into the folder: " + std::strerror(errno));

  TProgressLine progress("rendering", "frames", a.Frames + 1);
  SavePngRGB(play.Frame(), FrameName(a.OutDir, 0));
  uint32_t tick = 0;
  for (int k = 1; k <= a.Frames; ++k) {
    tick += a.FrameMs;
    play.Advance(tick);
    SavePngRGB(play.Frame(), FrameName(a.OutDir, k));
    progress.Update(k + 1);
  }
  return 0;
}

int Run(const TCommand& self, const TArgs& args) {
  TRenderArgs a;
  if (std::string error = ParseArgs(args, a); !error.empty()) return UsageError(self, error);
  try {
    return a.Video != TVideoFormat::vfNone ? RenderVideo(a) : RenderPngs(a);
  } catch (const ELumiError& e) {
    return Fail(e.what());
  }
}

const TCommandRegistrar kRegistrar({"render", "render a project's frames to PNG files", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
