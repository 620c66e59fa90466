#include "tools/uAutostartFiles.h"

#include <cstdlib>
#include <cstring>

namespace lumi::tool {

std::string ConfigHome(const std::string& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  return (xdg && xdg[0] == '/') ? std::string(xdg) : home + "/.config";
}

std::string AutostartEntryPath(const std::string& configHome) {
  return configHome + "/autostart/lumivale-wallpaper.desktop";
}

std::string WallpaperUnitPath(const std::string& configHome) {
  return configHome + "/systemd/user/lumivale-wallpaper.service";
}

namespace {

// A label on one line: a line break would start another key.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
  return out;
}

}  // namespace

std::string DesktopExecArg(const std::string& arg) {
  // The Exec key's own quoting first: in double quotes '"', '`', '$' and '\' take a
  // backslash; '%' starts a field code anywhere and is written "%%".
  bool quote = arg.empty();
  std::string exec;
  for (char c : arg) {
    if (std::strchr(" \t\n\"'\\><~|&;$*?#()`=", c) || static_cast<unsigned char>(c) < 0x20) quote = true;
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    exec += c == '%' ? std::string("%%") : std::string(1, c);
  }
  if (quote) exec = "\"" + exec + "\"";
  // Then the key's value is a string, whose escapes a reader undoes before the above.
  std::string value;
  for (char c : exec) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

std::string SystemdExecArg(const std::string& arg) {
  // systemd unquotes C-style: '"' and '\' take a backslash; '%' is a specifier and '$' an
  // environment variable unless doubled.
  std::string out = "\"";
  for (char c : arg) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '%': out += "%%"; break;
      case '$': out += "$$"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string AutostartEntry(const std::string& label, const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + OneLine(label) + " (lumivale wallpaper)\n"
         "Comment=Plays a lumivale living picture as the desktop's wallpaper\n"
         "Exec=" + DesktopExecArg(program) + " --wallpaper\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string WallpaperUnit(const std::string& label, const std::string& program) {
  std::string description;
  // '%' in Description= is a specifier too.
  for (char c : OneLine(label)) description += c == '%' ? std::string("%%") : std::string(1, c);
  return "[Unit]\n"
         "Description=" + description + " (lumivale wallpaper)\n"
         "PartOf=graphical-session.target\n"
         "After=graphical-session.target\n"
         "\n"
         "[Service]\n"
         "ExecStart=" + SystemdExecArg(program) + " --wallpaper\n"
         "Restart=no\n"
         "\n"
         "[Install]\n"
         "WantedBy=graphical-session.target\n";
}

}  // namespace lumi::tool
