#include "tools/uSceneReload.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "project/uBundleReader.h"
#include "tools/uSceneReader.h"
#include "tools/uToolInput.h"

namespace lumi::tool {

namespace {

// A burst of events is over once nothing came for this long; a steady stream (a file
// being copied) still reloads after the longest wait.
constexpr int kQuietMs = 60;
constexpr int kLongestWaitMs = 300;

// The same events for a followed folder and for the folder above it (one folder may be
// both, and a second watch on it replaces the first's events).
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

bool IsSceneFile(const std::string& input) { return SameText(ExtractFileExt(input), ".ini"); }

TFileWatch::TFileWatch() : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (FFd < 0) throw ELumiError(std::string("cannot watch files: ") + std::strerror(errno));
}

TFileWatch::~TFileWatch() {
  if (FFd >= 0) ::close(FFd);
}

void TFileWatch::Watch(const std::vector<std::string>& files) {
  std::map<std::string, std::set<std::string>> names;
  for (const std::string& f : files) {
    const std::filesystem::path p(Absolute(f));
    names[p.parent_path().string()].insert(p.filename().string());
  }
  std::map<std::string, std::set<std::string>> parents;
  for (const auto& [folder, set] : names) {
    const std::filesystem::path p(folder);
    if (p.has_parent_path() && p.parent_path() != p) parents[p.parent_path().string()].insert(p.filename().string());
  }
  // Watches no longer needed go; new ones are added (a folder watched already keeps its
  // watch, so no event falls between two watches).
  const auto drop = [this](std::map<int, std::string>& watches, const auto& wanted, const std::map<int, std::string>& other) {
    for (auto it = watches.begin(); it != watches.end();) {
      if (wanted.count(it->second) == 0) {
        if (other.count(it->first) == 0) ::inotify_rm_watch(FFd, it->first);
        it = watches.erase(it);
      } else {
        ++it;
      }
    }
  };
  drop(FFolders, names, FParents);
  drop(FParents, parents, FFolders);
  for (const auto& [folder, set] : names) {
    const int wd = ::inotify_add_watch(FFd, folder.c_str(), kFolderEvents | IN_ONLYDIR);
    if (wd >= 0) FFolders[wd] = folder;
  }
  for (const auto& [parent, set] : parents) {
    const int wd = ::inotify_add_watch(FFd, parent.c_str(), kFolderEvents | IN_ONLYDIR);
    if (wd >= 0) FParents[wd] = parent;
  }
  FNames = std::move(names);
  FParentNames = std::move(parents);
}

bool TFileWatch::WaitReadable(int timeoutMs) const {
  pollfd p{FFd, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

bool TFileWatch::ReadEvents() {
  bool hit = false;
  alignas(inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = ::read(FFd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        hit = true;  // events were lost: one of them may have been ours
        continue;
      }
      if (ev->mask & IN_IGNORED) {  // the watched folder is gone: the next Watch puts one on its path
        FFolders.erase(ev->wd);
        FParents.erase(ev->wd);
        continue;
      }
      auto folder = FFolders.find(ev->wd);
      if (folder != FFolders.end() && (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
        hit = true;
        // A folder moved away is followed no more where it went: its path is, from the
        // folder above it.
        if (ev->mask & IN_MOVE_SELF) {
          if (FParents.count(ev->wd) == 0) ::inotify_rm_watch(FFd, ev->wd);
          FFolders.erase(folder);
          folder = FFolders.end();
        }
      }
      if (ev->len == 0) continue;
      if (folder != FFolders.end()) {
        const auto names = FNames.find(folder->second);
        if (names != FNames.end() && names->second.count(ev->name) > 0) hit = true;
      }
      // A followed folder made, moved in or taken away: read again, and watch it anew.
      if (const auto parent = FParents.find(ev->wd); parent != FParents.end()) {
        const auto names = FParentNames.find(parent->second);
        if (names != FParentNames.end() && names->second.count(ev->name) > 0) hit = true;
      }
    }
  }
  return hit;
}

bool TFileWatch::Changed(int timeoutMs) {
  if (!WaitReadable(timeoutMs) || !ReadEvents()) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestWaitMs);
  while (std::chrono::steady_clock::now() < until && WaitReadable(kQuietMs)) ReadEvents();
  return true;
}

TSceneReloader::TSceneReloader(std::string input) : FInput(std::move(input)) {}

TReload TSceneReloader::Load() { return Read(); }

std::unique_ptr<TProject> TSceneReloader::TakeProject() {
  FPlayingLoad = std::move(FLoad);
  return std::move(FProject);
}

TReload TSceneReloader::Poll(int timeoutMs) { return FWatch.Changed(timeoutMs) ? Read() : TReload::rlNone; }

TReload TSceneReloader::Read() {
  auto project = std::make_unique<TProject>();
  auto load = std::make_unique<TBundleLoad>();
  std::vector<std::string> files{FInput}, warnings;
  std::string error;
  try {
    if (IsSceneFile(FInput)) {
      TSceneRead read;
      try {
        // Nothing is packed from here: files anywhere may be named.
        ReadScene(FInput, *project, read, [&warnings](const std::string& text) { warnings.push_back(text); }, true);
      } catch (...) {
        files = read.Files;  // a missing picture that appears later must reload too
        throw;
      }
      files = read.Files;
    } else {
      LoadProjectInput(FInput, *project, *load);
      // A project file names its object pictures; a built program carries its own copies.
      for (int32_t i = 0; i < project->Objects().Count(); ++i)
        if (TAnimObject& obj = *project->Objects().Objects(i); ObjectHasFile(obj)) files.push_back(ObjectFilename(obj));
    }
  } catch (const ELumiError& e) {
    error = e.what();
  }
  FWatch.Watch(files);
  FFiles = files;
  if (!error.empty()) {
    FError = error;
    return TReload::rlFailed;
  }
  FError.clear();
  FWarnings = std::move(warnings);
  FProject = std::move(project);
  FLoad = std::move(load);
  return TReload::rlLoaded;
}

}  // namespace lumi::tool
