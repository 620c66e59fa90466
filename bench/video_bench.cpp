// The cost of a video beside the cost of its frames: ten seconds of the demo scene at
// 1920 x 1080 and 30 frames/s, rendered on the virtual clock as `render` does, once only
// rendered and once rendered and written as H.264 (tools/uFfmpegEncoder.h), each frame
// handed over with the rectangles that changed in it, as `render` does. Prints the ratio
// after the table, of CPU time of the whole process (the encoder works on threads of its
// own; this counts all its work whatever else the machine runs) and of wall-clock time
// (what one waits for: the encoder's threads overlap the rendering, on free cores only).
#include <benchmark/benchmark.h>

#include "bench/uBestTimes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/uRandom.h"
#include "core/uPaths.h"
#include "engine/uAnimEngine.h"
#include "engine/uVirtualClock.h"
#include "project/uZQProject.h"
#include "tools/uSceneReader.h"
#include "tools/uFfmpegEncoder.h"

using namespace lumi;

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30, kSeconds = 10;

std::string& DemoScene() {
  static std::string path;
  return path;
}

// The demo scene, written by the script the demo uses.
std::string MakeDemoScene() {
  char templ[] = "/tmp/lumi-video-bench-XXXXXX";
  const char* dir = mkdtemp(templ);
  if (!dir) return {};
  const std::string cmd = std::string("python3 '") + LUMI_SOURCE_DIR + "/scripts/make-demo-scene' '" + dir + "' >/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  return std::string(dir) + "/scene.ini";
}

// Renders the clip; hands every frame to sink (may be null).
void RenderClip(tool::TFfmpegEncoder* sink) {
  SetRandomizeOverride(1);
  RandSeed(1);
  TVirtualClock clock(1000 / kFps);
  clock.Begin();
  TProject project;
  tool::TSceneRead read;
  tool::ReadScene(DemoScene(), project, read, nullptr);
  ResizeProject(false, project, kW, kH);
  project.Objects().SetThreaded(false);
  TAnimEngine engine;
  engine.Start(project);
  for (int k = 0; k < kFps * kSeconds; ++k) {
    clock.Advance(project);
    engine.RenderNext();
    if (sink) sink->Add(engine.GetRenderResult(), &engine.ChangedRects());
    benchmark::DoNotOptimize(engine.GetRenderResult().Bits());
  }
  engine.RenderStop();
}

void BM_RenderFrames(benchmark::State& state) {
  for (auto _ : state) RenderClip(nullptr);
}

void BM_RenderAndWriteH264(benchmark::State& state) {
  const std::string out = ChangeFileExt(DemoScene(), ".mp4");
  for (auto _ : state) {
    tool::TFfmpegEncoder video(out, tool::TVideoFormat::vfMp4, kW, kH, kFps);
    RenderClip(&video);
    video.Finish();
  }
  std::remove(out.c_str());
}

BENCHMARK(BM_RenderFrames)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RenderAndWriteH264)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  DemoScene() = MakeDemoScene();
  if (DemoScene().empty()) {
    std::fprintf(stderr, "video_bench: cannot write the demo scene\n");
    return 1;
  }
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=3";
  args.insert(args.begin() + 1, reps.data());
  std::map<std::string, double> wall;
  const std::map<std::string, double> times =
      lumi::bench::RunForBestTimes(static_cast<int>(args.size()), args.data(), &wall);
  const auto render = times.find("BM_RenderFrames/iterations:1/process_time/real_time");
  const auto video = times.find("BM_RenderAndWriteH264/iterations:1/process_time/real_time");
  if (render != times.end() && video != times.end()) {
    const double renderWall = wall[render->first], videoWall = wall[video->first];
    std::printf("\n10 s of the demo at %dx%d, %d frames/s, best run:  CPU of the process   wall clock\n", kW, kH, kFps);
    std::printf("  rendered only                             %7.2f s          %7.2f s\n", render->second, renderWall);
    std::printf("  rendered and H.264                        %7.2f s          %7.2f s\n", video->second, videoWall);
    std::printf("  video / frames (target: at most 3)        %7.2f x          %7.2f x\n", video->second / render->second,
                videoWall / renderWall);
  } else {
    for (const auto& [name, t] : times) std::printf("  %s %.2f\n", name.c_str(), t);
  }
  std::system(("rm -rf '" + DemoScene().substr(0, DemoScene().rfind('/')) + "'").c_str());
  return 0;
}
