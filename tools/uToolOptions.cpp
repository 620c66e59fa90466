/*
 * Keeps one list of options and one of positional arguments, which serve both the parsing and the
 * help text. Each declaring call appends an entry holding a pointer or reference to the caller's
 * variable, so those variables must outlive the reader. Read walks the arguments once, writes
 * straight into the variables and ends with CheckGiven, while Usage builds the help from Synopsis
 * and OptionLines. Errors come back as text, and empty text means success.
 */
#include "tools/uToolOptions.h"

#include <algorithm>
#include <charconv>

namespace lumi::tool {
namespace {

// An empty argument and a lone "-" count as positional; "-5" counts as an option unless it follows
// an option that takes a value.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Plain decimal: an optional minus sign and digits, nothing around them.
template <typename T>
TToolOptions::TTake NumberTake(const std::string& name, T& target, T min, T max) {
  // The returned function keeps a reference to target and writes it only once the value has
  // passed.
  return [name, &target, min, max](const std::string& value) -> std::string {
    int64_t n = 0;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, n);
    // Parsing into 64 bits lets one comparison serve both int32_t and uint32_t limits without
    // wrapping. The stop test refuses trailing text: "12x" parses as 12 but stops at the x.
    if (value.empty() || ec != std::errc() || stop != end || n < static_cast<int64_t>(min) ||
        n > static_cast<int64_t>(max))
      return name + " must be " + std::to_string(min) + ".." + std::to_string(max) + ", not '" + value + "'";
    target = static_cast<T>(n);
    return {};
  };
}

}  // namespace

bool WantsHelp(const TArgs& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

TToolOptions& TToolOptions::Flag(const std::string& name, bool& on) {
  // A non-null On is what marks a switch. Its Take stays empty, so Read must test On before
  // calling Take.
  FOptions.push_back({name, "", &on, nullptr, nullptr, ""});
  return *this;
}

TToolOptions& TToolOptions::Text(const std::string& name, const std::string& valueName, std::string& target) {
  return Value(name, valueName, [&target](const std::string& value) {
    target = value;
    return std::string();
  });
}

TToolOptions& TToolOptions::RequiredText(const std::string& name, const std::string& valueName,
                                         std::string& target) {
  Text(name, valueName, target);
  // Works on the entry Text has just appended, so nothing may be declared between the two lines.
  FOptions.back().Required = &target;
  return *this;
}

TToolOptions& TToolOptions::Number(const std::string& name, const std::string& valueName, int32_t& target,
                                   int32_t min, int32_t max) {
  return Value(name, valueName, NumberTake(name, target, min, max));
}

TToolOptions& TToolOptions::Number(const std::string& name, const std::string& valueName, uint32_t& target,
                                   uint32_t min, uint32_t max) {
  return Value(name, valueName, NumberTake(name, target, min, max));
}

TToolOptions& TToolOptions::Value(const std::string& name, const std::string& valueName, TTake take) {
  FOptions.push_back({name, valueName, nullptr, std::move(take), nullptr, ""});
  return *this;
}

TToolOptions& TToolOptions::Positional(const std::string& name, std::string& target) {
  FPositionals.push_back({name, &target});
  return *this;
}

TToolOptions& TToolOptions::Help(const std::string& text) {
  // Positionals live in another list, so Help called after Positional still goes to the option
  // before it, and is dropped if there is none.
  if (!FOptions.empty()) FOptions.back().Help = text;
  return *this;
}

std::string TToolOptions::Synopsis() const {
  std::string out;
  auto add = [&out](const std::string& word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  for (const TPositional& p : FPositionals) add(p.Name);
  for (const TOption& o : FOptions) {
    std::string word = o.Name;
    if (!o.ValueName.empty()) {
      word += ' ';
      word += o.ValueName;
    }
    // The brackets also matter to Usage, which never breaks a line inside them.
    add(o.Required ? word : '[' + word + ']');
  }
  return out;
}

std::string TToolOptions::OptionLines() const {
  // The help column: past the longest "--name VALUE", at least where most fit.
  size_t column = 0;
  for (const TOption& o : FOptions)
    column = std::max(column, 2 + o.Name.size() + (o.ValueName.empty() ? 0 : 1 + o.ValueName.size()) + 2);
  // "--frames N" asks for 2 + 8 + 2 + 2 = 14 columns; one very long option cannot push the help
  // past column 24.
  column = std::min<size_t>(column, 24);
  std::string out;
  for (const TOption& o : FOptions) {
    std::string left = "  ";
    left += o.Name;
    if (!o.ValueName.empty()) {
      left += ' ';
      left += o.ValueName;
    }
    if (o.Help.empty()) {
      out += left + "\n";
      continue;
    }
    // A name too long for the column gets a line of its own.
    if (left.size() + 2 > column) {
      left += '\n';
      left.append(column, ' ');
    } else {
      // Only ever pads: the branch above took every text that would leave fewer than two spaces
      // before the help.
      left.resize(column, ' ');
    }
    out += left;
    for (char c : o.Help) {
      out += c;
      if (c == '\n') out.append(column, ' ');
    }
    out += "\n";
  }
  return out;
}

std::string TToolOptions::Usage(const std::string& command, const std::string& about,
                                const std::string& after) const {
  constexpr size_t kWidth = 88;
  const std::string lead = "usage: lumivale-studio " + command + " ";
  // out collects the whole text, while line mirrors just its current line, so that the width can
  // be measured.
  std::string out = lead, line = lead;
  // Words are split at the spaces outside brackets, so that "[--frames N]" stays whole.
  std::vector<std::string> words;
  // Spaces split only at depth 0, so a required "--out DIR" may be parted at a line end.
  int depth = 0;
  std::string word;
  for (char c : Synopsis()) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ' ' && depth == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  for (size_t i = 0; i < words.size(); ++i) {
    // The first word stays beside the lead even when too wide. Later words wrap once the line, a
    // space and the word exceed 88 characters.
    if (i > 0 && line.size() + 1 + words[i].size() > kWidth) {
      out += '\n';
      out.append(lead.size(), ' ');
      line = std::string(lead.size(), ' ');
    } else if (i > 0) {
      out += ' ';
      line += ' ';
    }
    out += words[i];
    line += words[i];
  }
  out += "\n\n" + about;
  if (!FOptions.empty()) {
    out += '\n';
    out += OptionLines();
  }
  if (!after.empty()) {
    out += '\n';
    out += after;
  }
  return out;
}

const TToolOptions::TOption* TToolOptions::Find(const std::string& name) const {
  for (const TOption& o : FOptions)
    if (o.Name == name) return &o;
  return nullptr;
}

std::string TToolOptions::Read(const TArgs& args) const {
  size_t positionals = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!IsOption(arg)) {
      // Checked before the write below, which would otherwise index past the last declared
      // positional.
      if (positionals == FPositionals.size())
        return FPositionals.empty() ? "unexpected argument '" + arg + "'" : "more than one " + FPositionals.back().Name;
      *FPositionals[positionals++].Target = arg;
      continue;
    }
    const TOption* o = Find(arg);
    if (!o) return "unknown option '" + arg + "'";
    if (o->On) {
      *o->On = true;
      continue;
    }
    if (i + 1 == args.size()) return arg + " needs " + o->ValueName;
    // Advancing i here consumes the value, so "--frames -5" hands "-5" to Take instead of looking
    // it up as an option. A repeated option calls Take again, and variables set before an error
    // keep their new values.
    if (std::string why = o->Take(args[++i]); !why.empty()) return why;
  }
  return CheckGiven();
}

// Judges by the variable, not by what was seen: an explicit "" counts as missing, and a variable
// that was not empty before Read counts as given.
std::string TToolOptions::CheckGiven() const {
  for (const TPositional& p : FPositionals)
    if (p.Target->empty()) return p.Name + " is missing";
  for (const TOption& o : FOptions)
    if (o.Required && o.Required->empty()) return o.Name + " " + o.ValueName + " is missing";
  return {};
}

}  // namespace lumi::tool
