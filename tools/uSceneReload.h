#pragma once
// What `preview` needs to follow a scene while it is written, without any display: a
// watch on the files a scene depends on, and a reloader that reads the scene again when
// one of them changes and keeps the last good project when the new text has a mistake.
//
// Editors save by writing a new file and renaming it over the old one (or by deleting
// and creating it), which ends any watch on the old file itself; so the folders are
// watched (inotify), and an event counts when it names one of the files. A burst of
// events (truncate, write, close; write, rename) counts once: the reload waits until the
// files have been quiet for a moment, at most a few tenths of a second.
//
// Contract. One thread (the preview's loop). Poll never blocks longer than its timeout.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "project/uBundleReader.h"
#include "project/uZQProject.h"

namespace lumi::tool {

class TFileWatch {
public:
  // Throws ELumiError when the system gives no inotify instance.
  TFileWatch();
  ~TFileWatch();
  TFileWatch(const TFileWatch&) = delete;
  TFileWatch& operator=(const TFileWatch&) = delete;

  // The files to follow from now on (missing ones too: their appearance counts). A
  // folder that does not exist is left out.
  void Watch(const std::vector<std::string>& files);
  // Waits up to timeoutMs for a change of a followed file; true once one came and the
  // burst it belongs to is over.
  bool Changed(int timeoutMs);

private:
  // Reads the pending events; true when one names a followed file.
  bool ReadEvents();
  bool WaitReadable(int timeoutMs) const;

  int FFd = -1;
  std::map<int, std::string> FFolders;                  // watch -> folder
  std::map<std::string, std::set<std::string>> FNames;  // folder -> followed names
  // The folders' own folders, so that a folder deleted and made again, or moved away and
  // back, is watched again by its path (a watch follows the folder it was put on).
  std::map<int, std::string> FParents;                        // watch -> parent
  std::map<std::string, std::set<std::string>> FParentNames;  // parent -> followed folders
};

enum class TReload { rlNone, rlLoaded, rlFailed };

// Reads INPUT, a scene description (.ini), a project file or a built program, into a
// fresh project, and again whenever a file it depends on changes.
class TSceneReloader {
public:
  explicit TSceneReloader(std::string input);

  // The first read; rlLoaded (TakeProject has it) or rlFailed (Error says why).
  TReload Load();
  // Waits up to timeoutMs for a change, then reads again: rlLoaded with a new project for
  // TakeProject, rlFailed with Error set (the caller keeps playing what it has), rlNone
  // when nothing changed.
  TReload Poll(int timeoutMs);
  // The project of the last rlLoaded; the caller owns it from now on, and the files of
  // the project taken before it (a built program's extracted copies) go now.
  std::unique_ptr<TProject> TakeProject();
  // "FILE: [Section] Key: reason" of the last failed read; empty after a good one.
  const std::string& Error() const { return FError; }
  // The warnings of the last good read.
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  // The files the last read depended on, the input first.
  const std::vector<std::string>& Files() const { return FFiles; }

private:
  TReload Read();

  std::string FInput;
  TFileWatch FWatch;
  std::unique_ptr<TProject> FProject;
  // The extracted files of FProject, and of the project the caller plays.
  std::unique_ptr<TBundleLoad> FLoad, FPlayingLoad;
  std::string FError;
  std::vector<std::string> FWarnings;
  std::vector<std::string> FFiles;
};

// Whether INPUT names a scene description (ends in ".ini", any case).
bool IsSceneFile(const std::string& input);

}  // namespace lumi::tool
