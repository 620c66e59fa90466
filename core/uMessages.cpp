#include "core/uMessages.h"

#include <cstdio>
#include <mutex>

#include "core/uGuardedFunction.h"

namespace lumi {
namespace {
TGuardedFunction<void(const std::string&)> g_sink;
std::mutex g_nameLock;
std::string g_program = "lumivale";
}  // namespace

void SetMessageSink(TMessageSink sink) { g_sink.Set(std::move(sink)); }

void ShowMessage(const std::string& text) {
  if (const TMessageSink sink = g_sink.Get()) sink(text);
  else Warn(text);
}

void SetProgramName(const std::string& name) {
  std::lock_guard<std::mutex> l(g_nameLock);
  g_program = name;
}

std::string ProgramName() {
  std::lock_guard<std::mutex> l(g_nameLock);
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
