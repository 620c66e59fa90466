#include "tools/uToolOptions.h"

#include <charconv>

namespace lumi::tool {
namespace {

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Plain decimal: an optional minus sign and digits, nothing around them.
template <typename T>
TToolOptions::TTake NumberTake(const std::string& name, T& target, T min, T max) {
  return [name, &target, min, max](const std::string& value) -> std::string {
    int64_t n = 0;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, n);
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
  FOptions.push_back({name, "", &on, nullptr});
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
  FOptions.push_back({name, valueName, nullptr, std::move(take)});
  return *this;
}

TToolOptions& TToolOptions::Positional(const std::string& name, std::string& target) {
  FPositionals.push_back({name, &target});
  return *this;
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
    if (std::string why = o->Take(args[++i]); !why.empty()) return why;
  }
  return CheckGiven();
}

std::string TToolOptions::CheckGiven() const {
  for (const TPositional& p : FPositionals)
    if (p.Target->empty()) return p.Name + " is missing";
  for (const TOption& o : FOptions)
    if (o.Required && o.Required->empty()) return o.Name + " " + o.ValueName + " is missing";
  return {};
}

}  // namespace lumi::tool
