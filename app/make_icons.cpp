// Build step: draws the player's icon (platform/uAppIcon) as PNG files for the hicolor icon
// theme, so the desktop shows the same picture as the window.
//   lumivale-make-icons DIR SIZE...  writes DIR/SIZExSIZE/apps/lumivale.png for each SIZE
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/uMessages.h"
#include "platform/uAppIcon.h"

int main(int argc, char** argv) {
  lumi::SetProgramName("lumivale-make-icons");
  if (argc < 3) {
    lumi::Warn("usage: lumivale-make-icons DIR SIZE...");
    return 2;
  }
  for (int a = 2; a < argc; ++a) {
    const int n = std::atoi(argv[a]);
    if (n < 16 || n > 1024) {
      lumi::Warn(std::string("size ") + argv[a] + " is not 16..1024");
      return 2;
    }
    const std::vector<uint32_t> px = lumi::AppIconPixels(n);
    std::vector<guchar> rgba(static_cast<size_t>(n) * n * 4);
    for (size_t i = 0; i < px.size(); ++i) {
      rgba[4 * i] = static_cast<guchar>(px[i] >> 16);
      rgba[4 * i + 1] = static_cast<guchar>(px[i] >> 8);
      rgba[4 * i + 2] = static_cast<guchar>(px[i]);
      rgba[4 * i + 3] = static_cast<guchar>(px[i] >> 24);
    }
    GdkPixbuf* pb = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, n, n, n * 4, nullptr, nullptr);
    std::string dir = std::string(argv[1]) + "/" + std::to_string(n) + "x" + std::to_string(n);
    ::mkdir(argv[1], 0755);
    ::mkdir(dir.c_str(), 0755);
    dir += "/apps";
    ::mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/lumivale.png";
    GError* err = nullptr;
    const bool ok = gdk_pixbuf_save(pb, file.c_str(), "png", &err, nullptr);
    g_object_unref(pb);
    if (!ok) {
      lumi::Warn(file, err ? err->message : "cannot write");
      if (err) g_error_free(err);
      return 1;
    }
  }
  return 0;
}
