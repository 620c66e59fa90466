#include "core/uStoredFiles.h"

#include <algorithm>

#include "core/uPaths.h"

namespace lumi {

namespace {

// The stored path's parts, split at every delimiter a Windows or Linux path may hold.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (IsPathDelimiter(c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Folders a scene lays out below itself: a few levels, never "." or "..".
constexpr size_t kMaxTail = 4;

}  // namespace

std::vector<std::string> StoredFilePlaces(const std::string& stored, const std::string& projectPath,
                                          const std::string& fallbackDir) {
  std::vector<std::string> places;
  auto add = [&](const std::string& p) {
    if (!p.empty() && std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
  };
  add(stored);
  const std::vector<std::string> parts = Parts(stored);
  if (parts.empty()) return places;
  const std::string& name = parts.back();
  if (name == "." || name == "..") return places;
  if (!projectPath.empty()) {
    const std::string dir = ExtractFilePath(projectPath);  // "" for a bare name: the current folder
    add(dir + name);
    // Longer tails first: "images/boat.png" before the bare name (already added). A
    // rooted path's first part is where it used to live, not a folder of the scene.
    const bool rooted = IsPathDelimiter(stored[0]) || (stored.size() > 1 && stored[1] == ':');
    const size_t longest = std::min(kMaxTail, rooted ? parts.size() - 1 : parts.size());
    for (size_t n = longest; n >= 2; --n) {
      std::string tail;
      bool ok = true;
      for (size_t i = parts.size() - n; i < parts.size(); ++i) {
        if (parts[i] == "." || parts[i] == "..") ok = false;
        tail += (tail.empty() ? "" : "/") + parts[i];
      }
      if (ok) add(dir + tail);
    }
  }
  if (!fallbackDir.empty()) add(IncludeTrailingSlash(fallbackDir) + name);
  return places;
}

TStoredFile LocateStoredFile(const std::string& stored, const std::string& projectPath,
                             const std::string& fallbackDir) {
  TStoredFile r;
  for (const std::string& p : StoredFilePlaces(stored, projectPath, fallbackDir)) {
    r.Looked.push_back(p);
    if (FileExists(p)) {
      r.Found = p;
      break;
    }
  }
  return r;
}

std::string ListPlaces(const std::vector<std::string>& places) {
  std::string s;
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) s += i + 1 == places.size() ? " and " : ", ";
    s += "'" + places[i] + "'";
  }
  return s;
}

}  // namespace lumi
