#pragma once
// The option reader of lumivale-studio's commands. A command declares its switches, its
// options with a value and its positional arguments, then reads its arguments once: the
// reader fills the command's variables or answers the first usage error as one line of
// text, which the command hands to UsageError (exit 2).
//
// The rules, the same for every command: an argument that starts with "-" (other than "-"
// alone, which names a file) is an option; an option with a value takes the next argument,
// whatever it is; an unknown option, a missing value and a refused value are usage errors,
// reported in the order of the arguments. Then every declared positional argument must
// have been given (one more is an error), and every required option, with a value that is
// not empty. "--help" and "-h" are answered by the tool before a command reads anything.
//
// The declarations are also the command's help: Usage writes the synopsis and one line
// per option from them, so the help lists exactly what Read accepts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumi::tool {

using TArgs = std::vector<std::string>;

// "--help" or "-h" anywhere among the arguments.
bool WantsHelp(const TArgs& args);

class TToolOptions {
public:
  // Takes an option's value: answers why it is refused, or empty.
  using TTake = std::function<std::string(const std::string& value)>;

  // "NAME" sets on to true.
  TToolOptions& Flag(const std::string& name, bool& on);
  // "NAME VALUE", VALUE named as the usage names it; the value goes to target.
  TToolOptions& Text(const std::string& name, const std::string& valueName, std::string& target);
  // The same, and the option must be given with a value that is not empty.
  TToolOptions& RequiredText(const std::string& name, const std::string& valueName, std::string& target);
  // "NAME VALUE" with a decimal integer in min..max.
  TToolOptions& Number(const std::string& name, const std::string& valueName, int32_t& target, int32_t min,
                       int32_t max);
  TToolOptions& Number(const std::string& name, const std::string& valueName, uint32_t& target, uint32_t min,
                       uint32_t max);
  // "NAME VALUE" taken by take.
  TToolOptions& Value(const std::string& name, const std::string& valueName, TTake take);
  // The next positional argument, required.
  TToolOptions& Positional(const std::string& name, std::string& target);
  // What the option declared last does, for its line in the usage; a "\n" in it goes on
  // in the same column.
  TToolOptions& Help(const std::string& text);

  // "INPUT --out DIR [--frames N] ...": positionals, then the options as declared,
  // those not required in brackets.
  std::string Synopsis() const;
  // One line per option: "  --name VALUE" and its help in a column.
  std::string OptionLines() const;
  // A command's whole help: "usage: lumivale-studio COMMAND" and the synopsis (wrapped
  // under its first word), about, the option lines, then after. about and after end
  // with a line break.
  std::string Usage(const std::string& command, const std::string& about, const std::string& after = "") const;

  // Reads args into the declared variables; answers the first usage error, or empty.
  std::string Read(const TArgs& args) const;

private:
  struct TOption {
    std::string Name, ValueName;
    bool* On = nullptr;                   // a switch's variable
    TTake Take;                           // an option with a value
    const std::string* Required = nullptr;  // a required option's variable
    std::string Help;
  };
  struct TPositional {
    std::string Name;
    std::string* Target;
  };

  const TOption* Find(const std::string& name) const;
  std::string CheckGiven() const;

  std::vector<TOption> FOptions;
  std::vector<TPositional> FPositionals;
};

}  // namespace lumi::tool
