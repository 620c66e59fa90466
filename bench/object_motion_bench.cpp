// What 100 playing objects' motion threads cost together: the process's CPU time over a
// few seconds of wall time while they play and a renderer shows a frame every 33 ms,
// printed as a share of one core (target: below 5 %), with the steps they made per
// second, so that a cheaper wake-up cannot hide fewer steps. Run with --seconds=N to
// measure longer (default 3), --no-frames for objects playing with no renderer.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uObjectThread.h"
#include "objects/uTextObject.h"

namespace {

using namespace lumi;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A caption wandering over a 1920 x 1080 frame; its step counter shows the steps made.
class TCountedCaption : public TTextObject {
public:
  int32_t Steps() const { return FCounter.load(std::memory_order_relaxed); }
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  bool frames = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    if (std::strcmp(argv[i], "--no-frames") == 0) frames = false;
  }
  TAnimObjects list;
  for (int i = 0; i < 100; ++i) {
    auto t = std::make_unique<TCountedCaption>();
    t->SetData("");
    t->SetMotion(mAimless);
    t->SetMotionSpeed(10);
    t->SetDisplayRect({0, 0, 1920, 1080});
    t->SetImgWidth(1920);
    t->SetImgHeight(1080);
    list.Add(std::move(t));
  }
  // Measured from Play to Stop: starting 100 threads costs a few milliseconds of it.
  const double c0 = CpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  for (int i = 0; i < list.Count(); ++i) list.Objects(i)->Play();
  const auto end = w0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  // What a renderer sees: the steps one object made between two frames.
  const auto* watched = static_cast<TCountedCaption*>(list.Objects(0));
  int32_t seen = watched->Steps(), fewest = INT32_MAX, most = 0;
  for (auto frame = w0; frame < end;) {
    frame += std::chrono::milliseconds(33);
    std::this_thread::sleep_until(std::min(frame, end));
    const int32_t now = watched->Steps();
    if (frame > w0 + std::chrono::milliseconds(200)) {  // the threads have started
      fewest = std::min(fewest, now - seen);
      most = std::max(most, now - seen);
    }
    seen = now;
    if (frames) TObjectThread::FrameShown();
  }
  for (int i = 0; i < list.Count(); ++i) list.Objects(i)->Stop();
  const double cpu = CpuSeconds() - c0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  int64_t steps = 0;  // read after Stop, which hands over what the steps wrote
  for (int i = 0; i < list.Count(); ++i) steps += static_cast<TCountedCaption*>(list.Objects(i))->Steps();
  list.Clear();
  std::printf("100 playing objects over %.1f s%s: motion threads %.2f %% of one core, %.0f steps/s per object, "
              "%d to %d steps between two frames\n",
              wall, frames ? ", a frame every 33 ms" : ", no frames", 100 * cpu / wall, steps / wall / 100, fewest, most);
  return 0;
}
