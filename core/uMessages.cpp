#include "core/uMessages.h"

#include <cstdio>
#include <mutex>

namespace lumi {
namespace {
std::mutex g_lock;
TMessageSink g_sink;
std::string g_program = "lumivale";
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
  else Warn(text);
}

void SetProgramName(const std::string& name) {
  std::lock_guard<std::mutex> l(g_lock);
  g_program = name;
}

std::string ProgramName() {
  std::lock_guard<std::mutex> l(g_lock);
  return g_program;
}

void Warn(const std::string& text) {
  std::string line = ProgramName();
  line += ": ";
  line += text;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void Warn(const std::string& file, const std::string& reason) {
  std::string text = file;
  text += ": ";
  text += reason;
  Warn(text);
}

}  // namespace lumi
