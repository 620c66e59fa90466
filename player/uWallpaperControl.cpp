/*
 * Writes a play request as one line of text and reads such a line back. Encoding leaves out an
 * option that is unset, and decoding leaves an option empty when its field is absent, so "not
 * given" survives the trip. Decoding is the stricter side: one unknown key, unreadable value,
 * number out of range or path that is not absolute refuses the whole line, while encoding checks
 * only the paths, for being empty or holding a separator. A new option needs the same key in both
 * functions.
 */
#include "player/uWallpaperControl.h"

#include <vector>

#include "project/uWaveParams.h"


namespace lumi {
namespace {

constexpr char kPlay[] = "play";

void AddBool(std::string& out, const char* key, const std::optional<bool>& v) {
  if (v) out += std::string("\t") + key + "=" + (*v ? "1" : "0");
}
void AddInt(std::string& out, const char* key, const std::optional<int32_t>& v) {
  if (v) out += std::string("\t") + key + "=" + std::to_string(*v);
}

std::optional<bool> ReadBool(const std::string& v) {
  if (v == "1") return true;
  if (v == "0") return false;
  return std::nullopt;
}
std::optional<int32_t> ReadInt(const std::string& v) {
  // Nine characters at most keep n within int32_t (the largest is 999999999), and the empty check
  // must come before v[0] is read.
  if (v.empty() || v.size() > 9) return std::nullopt;
  int32_t n = 0;
  size_t i = v[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and would otherwise read as 0.
  if (i == v.size()) return std::nullopt;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return std::nullopt;
    n = n * 10 + (v[i] - '0');
  }
  return v[0] == '-' ? -n : n;
}

}  // namespace

std::optional<std::string> EncodePlayCommand(const TWallpaperPlay& p) {
  for (const std::string* path : {&p.BundleSource, &p.SettingsPath})
    if (path->empty() || path->find_first_of("\t\n\r") != std::string::npos) return std::nullopt;
  std::string out = kPlay;
  out += "\tfile=" + p.BundleSource;
  out += "\tsettings=" + p.SettingsPath;
  const TScrOverrides& o = p.Overrides;
  AddInt(out, "speed", o.Speed);
  AddBool(out, "stretch", o.Stretch);
  AddBool(out, "proportional", o.Proportional);
  AddBool(out, "sound", o.Sound);
  AddBool(out, "music", o.Music);
  AddBool(out, "clock", o.ShowClock);
  AddInt(out, "clockpos", o.ClockPos);
  return out;
}

std::optional<TWallpaperPlay> DecodePlayCommand(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // The piece after the last tab counts even when empty: "play" with a trailing tab gives "play"
    // and "", and the "" is refused below for want of a "=".
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.empty() || fields[0] != kPlay) return std::nullopt;
  TWallpaperPlay p;
  TScrOverrides& o = p.Overrides;
  for (size_t i = 1; i < fields.size(); ++i) {
    // Split at the first "=", so a path may hold more of them: "file=/a=b" gives the value "/a=b".
    const size_t eq = fields[i].find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = fields[i].substr(0, eq), value = fields[i].substr(eq + 1);
    bool ok = true;
    // An unreadable value empties the option and clears ok, so it is never mistaken for one left
    // out.
    auto setBool = [&](std::optional<bool>& f) { ok = (f = ReadBool(value)).has_value(); };
    auto setInt = [&](std::optional<int32_t>& f) { ok = (f = ReadInt(value)).has_value(); };
    if (key == "file") p.BundleSource = value;
    else if (key == "settings") p.SettingsPath = value;
    else if (key == "speed") setInt(o.Speed);
    else if (key == "stretch") setBool(o.Stretch);
    else if (key == "proportional") setBool(o.Proportional);
    else if (key == "sound") setBool(o.Sound);
    else if (key == "music") setBool(o.Music);
    else if (key == "clock") setBool(o.ShowClock);
    else if (key == "clockpos") setInt(o.ClockPos);
    else ok = false;
    if (!ok) return std::nullopt;
  }
  // The same ranges as on the command line: a bad value is refused, not played.
  if (o.Speed && (*o.Speed < kMinSpeed || *o.Speed > kMaxSpeed)) return std::nullopt;
  if (o.ClockPos && (*o.ClockPos < 0 || *o.ClockPos > 3)) return std::nullopt;
  // Only an absolute path: the player's folder is not the sender's.
  if (p.BundleSource.empty() || p.BundleSource[0] != '/' || p.SettingsPath.empty() || p.SettingsPath[0] != '/')
    return std::nullopt;
  return p;
}

}  // namespace lumi
