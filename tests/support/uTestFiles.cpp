/*
 * Does the file work of the tests, mostly without reporting errors: a missing file reads as empty
 * and a missing folder lists no names. Only setting up the folders throws, since a test could not
 * go on without them. Both PNG writers end in SavePng, which differs only in whether alpha is
 * kept.
 */
#include "support/uTestFiles.h"

#include <cairo.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/uBitmap32.h"

namespace lumi::test {

TTempDir::TTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumi-test-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl itself, so the real name is known only afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  FPath = tmpl + "/";
}

TTempDir::~TTempDir() {
  // The error code overloads are used because a destructor must not throw.
  std::error_code ec;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(FPath, ec);
}

std::string TTempDir::MakeFile(const std::string& relPath, const std::string& content) const {
  std::filesystem::path p = std::filesystem::path(FPath) / relPath;
  std::filesystem::create_directories(p.parent_path());
  WriteFile(p.string(), content);
  return p.string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool Exists(const std::string& path) {
  // With stat, a link whose target is gone would count as absent.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  // The file system gives names in no fixed order, so tests could not compare them unsorted.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

void SavePng(const std::string& path, TBitmap32& bmp, bool alpha) {
  cairo_surface_t* s = CreateCairoSurface(bmp, alpha);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

}  // namespace

void WritePng(const std::string& path, int w, int h, uint32_t color) {
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, color);
  SavePng(path, bmp, true);
}

void WritePng(const std::string& path, TBitmap32& bmp) { SavePng(path, bmp, false); }

}  // namespace lumi::test
