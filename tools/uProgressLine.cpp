#include "tools/uProgressLine.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace lumi::tool {

namespace {

std::string Amount(const std::string& unit, int64_t n) {
  char text[32];
  if (unit == "MB")
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(n) / 1e6);
  else
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
  return text;
}

}  // namespace

TProgressLine::TProgressLine(std::string what, std::string unit, int64_t total)
    : FWhat(std::move(what)), FUnit(std::move(unit)), FTotal(total), FOn(::isatty(STDERR_FILENO) == 1),
      FStart(std::chrono::steady_clock::now()), FLast(FStart) {}

TProgressLine::~TProgressLine() { Clear(); }

std::string TProgressLine::Text(const std::string& what, const std::string& unit, int64_t done, int64_t total,
                                double seconds) {
  std::string line = what + ": " + Amount(unit, done) + " of " + Amount(unit, total) + " " + unit;
  if (seconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, ", %.1f %s/s", unit == "MB" ? rate / 1e6 : rate, unit.c_str());
    line += text;
    if (done < total) {
      const double left = static_cast<double>(total - done) / rate;
      std::snprintf(text, sizeof text, ", %.0f s left", std::ceil(left));
      line += text;
    }
  }
  return line;
}

void TProgressLine::Update(int64_t done) {
  if (!FOn) return;
  const auto now = std::chrono::steady_clock::now();
  // Quick work shows nothing; longer work a line refreshed four times a second.
  if (now - FStart < std::chrono::milliseconds(300) || now - FLast < std::chrono::milliseconds(250)) return;
  FLast = now;
  const double seconds = std::chrono::duration<double>(now - FStart).count();
  // Not a message: the line redraws itself in place (a carriage return, then erase to the
  // end of the line), so it is written as it is, without the program's name.
  std::fprintf(stderr, "\r%s\033[K", Text(FWhat, FUnit, done, FTotal, seconds).c_str());
  std::fflush(stderr);
  FShown = true;
}

void TProgressLine::Clear() {
  if (!FShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  FShown = false;
}

}  // namespace lumi::tool
