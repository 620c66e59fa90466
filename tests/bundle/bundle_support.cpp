/*
 * Builds test bundles byte by byte, writes and reads files, and runs the tool under test. BundleOf
 * joins the pieces made by the byte helpers, TScratch owns a directory that is deleted with it,
 * and Studio runs the tool through the shell and hands back exit code and output. SetObjects fills
 * a project in memory instead, and TMessages collects message texts while it lives.
 */
#include "bundle/bundle_support.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/uByteIO.h"
#include "core/uTempDir.h"
#include "project/uProjectExtractor.h"

namespace lumi::test {

Bytes MarkerBytes() {
  const auto& m = BundleMarker();
  return Bytes(m.begin(), m.end());
}

Bytes Le32(int32_t v) {
  Bytes b(4);
  PutLE32(b.data(), v);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Layout: marker, 32-bit count, then each file as a 32-bit size and its bytes. A negative count
// means the real number; another value is written as given, even when it disagrees with files.
// Files of 3 and 0 bytes add 4 + 3 + 4 + 0 = 11 bytes after the count.
Bytes BundleOf(const std::vector<Bytes>& files, int32_t count) {
  Bytes out = Cat({MarkerBytes(), Le32(count < 0 ? static_cast<int32_t>(files.size()) : count)});
  for (const auto& f : files) {
    Bytes sz = Le32(static_cast<int32_t>(f.size()));
    out.insert(out.end(), sz.begin(), sz.end());
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

std::string HeaderText(const std::vector<std::string>& names, const std::string& extra) {
  std::string s = "[Header]\r\nResCount=" + std::to_string(names.size()) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) s += "Res" + std::to_string(i) + "=" + names[i] + "\r\n";
  return s + extra;
}

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteFile(const std::string& path, const std::string& data) { WriteFile(path, Text(data)); }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat does not follow links, so a link whose target is gone still exists here.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec, a directory that cannot be opened gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TScratch::TScratch() { FDir = UniqueTempDir("lumi-bundle-test", "/tmp"); }

TScratch::~TScratch() {
  std::error_code ec;
  // A test may have taken rights away, and without them the removal could fail. Errors go to ec,
  // as a destructor must not throw.
  std::filesystem::permissions(FDir, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(FDir, ec);
}

// Returns the shell's exit code, or -1 when the pipe could not be opened or a signal ended the
// shell. Error output is merged into the text by 2>&1.
int Run(const std::string& cmd, std::string* output) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string StudioPath() {
  const char* s = std::getenv("LUMI_STUDIO");
  return s ? s : "";
}

}  // namespace lumi::test

#include "core/uIniFiles.h"
#include "core/uMessages.h"
#include "objects/uObject.h"
#include "project/uZQProject.h"

namespace lumi::test {

void SetObjects(TProject& project, const std::vector<ObjSpec>& objects) {
  std::string text;
  for (size_t i = 0; i < objects.size(); ++i) {
    text += "[Obj" + std::to_string(i) + "]\r\nObjType=" + objects[i].Type + "\r\n";
    if (!objects[i].Filename.empty()) text += "Filename=" + objects[i].Filename + "\r\n";
    if (objects[i].Type == "TXT") text += "Text=O6\r\n";
  }
  project.Objects().CreateObjectsFromData(text);
  // A missing file is redirected to the common images folder on reading; keep the name given.
  for (size_t i = 0; i < objects.size(); ++i)
    if (auto* img = dynamic_cast<TAnimImgObject*>(project.Objects().Objects(static_cast<int32_t>(i))))
      img->SetFilename(objects[i].Filename);
}

TMessages::TMessages() {
  SetMessageSink([this](const std::string& t) { Texts.push_back(t); });
}
// The sink captures this, so it must be cleared before the object goes.
TMessages::~TMessages() { SetMessageSink(nullptr); }

}  // namespace lumi::test

#include <cairo.h>

#include "core/uBitmap32.h"

namespace lumi::test {

void WritePng(const std::string& path, int w, int h, uint32_t color) {
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, color);
  cairo_surface_t* s = CreateCairoSurface(bmp, true);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

}  // namespace lumi::test

namespace lumi::test {

std::string Quote(const std::string& s) {
  std::string q = "'";
  // Inside single quotes the shell gives no character a meaning, so a quote closes, adds an
  // escaped quote and opens again: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void ToolTest::SetUp() {
  // Skipping in SetUp keeps the test body from running with an empty program path.
  if (StudioPath().empty()) GTEST_SKIP() << "LUMI_STUDIO is not set";
}

int ToolTest::Studio(const std::string& args, std::string* out) { return lumi::test::Run(Quote(StudioPath()) + " " + args, out); }

bool ToolTest::HasCommand(const std::string& name) {
  std::string out;
  return Studio(name + " --help", &out) == 0;
}

}  // namespace lumi::test

namespace lumi::test {

void WritePng(const std::string& path, TBitmap32& bmp) {
  cairo_surface_t* s = CreateCairoSurface(bmp, false);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

}  // namespace lumi::test
