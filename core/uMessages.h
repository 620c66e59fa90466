#pragma once
// Where messages meant for a person go. The core never opens a window: the programs
// connect the sink to a message box (player, dialog) or leave the default, stderr.
#include <functional>
#include <string>

namespace lumi {

using TMessageSink = std::function<void(const std::string& utf8Text)>;

void SetMessageSink(TMessageSink sink);  // an empty sink restores stderr
void ShowMessage(const std::string& utf8Text);

}  // namespace lumi
