#pragma once
// Where messages meant for a person go. The core never opens a window: the programs
// connect the sink to a message box (player, dialog) or leave the default, stderr.
//
// Warnings and errors on stderr have one voice: "program: file: reason" (or "program:
// text" when no file is at fault), one write per message so that lines from threads do
// not interleave. The program's name is set once by main; any thread may warn.
#include <functional>
#include <string>

namespace lumi {

using TMessageSink = std::function<void(const std::string& utf8Text)>;

void SetMessageSink(TMessageSink sink);  // an empty sink restores stderr
void ShowMessage(const std::string& utf8Text);

// The first word of every warning ("lumivale" until main says otherwise).
void SetProgramName(const std::string& name);
std::string ProgramName();
// "program: text" on stderr; further lines of text follow as they are.
void Warn(const std::string& text);
// "program: file: reason" on stderr.
void Warn(const std::string& file, const std::string& reason);

}  // namespace lumi
