#pragma once
// The progress line of long work (render, build) on a terminal: "rendering: 120 of 300
// frames, 41.5 frames/s, 4 s left", rewritten in place on stderr a few times a second.
// Nothing is written when stderr is not a terminal, so logs and pipes stay clean. Main
// thread only.
#include <chrono>
#include <cstdint>
#include <string>

namespace lumi::tool {

class TProgressLine {
public:
  // what: "rendering"; unit: "frames" (counted) or "MB" (done and total are bytes).
  TProgressLine(std::string what, std::string unit, int64_t total);
  // Clears the line if it is still shown.
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  void Update(int64_t done);
  // The same, when the total is learnt on the way.
  void Update(int64_t done, int64_t total) {
    FTotal = total;
    Update(done);
  }
  // Clears the line: the work is over (or failed and says so on a line of its own).
  void Clear();

  // The text of the line, without the terminal's control characters.
  static std::string Text(const std::string& what, const std::string& unit, int64_t done, int64_t total,
                          double seconds);

private:
  std::string FWhat, FUnit;
  int64_t FTotal;
  bool FOn;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStart, FLast;
};

}  // namespace lumi::tool
