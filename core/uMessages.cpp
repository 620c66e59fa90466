/*
 * Passes each message to a replaceable callback shared by the whole process, or to stderr while
 * that callback is empty.
 */
#include "core/uMessages.h"

#include <cstdio>

#include "core/uGuardedFunction.h"

namespace lumi {
namespace {
TGuardedFunction<void(const std::string&)> g_sink;
}  // namespace

void SetMessageSink(TMessageSink sink) { g_sink.Set(std::move(sink)); }

void ShowMessage(const std::string& text) {
  if (const TMessageSink sink = g_sink.Get()) sink(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace lumi
