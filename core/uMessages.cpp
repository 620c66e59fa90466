#include "core/uMessages.h"

#include <cstdio>
#include <mutex>

namespace lumi {
namespace {
std::mutex g_lock;
TMessageSink g_sink;
}  // namespace

void SetMessageSink(TMessageSink sink) {
  std::lock_guard<std::mutex> l(g_lock);
  g_sink = std::move(sink);
}

void ShowMessage(const std::string& text) {
  TMessageSink sink;
  {
    std::lock_guard<std::mutex> l(g_lock);
    sink = g_sink;
  }
  if (sink) sink(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace lumi
