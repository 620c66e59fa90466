#pragma once
// Replacing a file in one step. Every writer of a user's file (project save, screensaver
// build, new project, settings file) goes through here, so that a full disk, a file-size
// limit or a crash in the middle leaves the old file exactly as it was.
//
// The new content goes to a temporary file in the target's own folder (so that the final
// rename stays on one filesystem), is flushed to the disk, takes the target's mode and is
// renamed over the target. Until Commit succeeds the target is not touched; a TAtomicFile
// destroyed without a successful Commit removes its temporary file. A target that is a
// symbolic link is either replaced where the link points, so the link stays a link (files
// the user names: projects, builds, rendered frames), or replaced by the file itself
// (settings and catalogues, where a planted link must not redirect the write);
// WriteFileWhole (core/uFileWrite.h) is the whole-content call for the latter. A link that
// lies in a folder others may write to (sticky or writable by all, like the shared
// temporary folder) is never followed: the constructor refuses it, since someone else
// may have put it there to have one of our files replaced. The new file is always made
// anew (O_EXCL) and renamed over the name itself, never written through a link.
// One object belongs to one thread (DiscardAllAtomicFiles aside); errors throw ELumiError
// naming the target and the reason.
#include <sys/types.h>

#include <string>

namespace lumi {

enum class TLinkRule {
  lrFollow,   // a link at the target: the file it points at is replaced
  lrReplace,  // a link at the target is itself replaced by the new file
};

class TAtomicFile {
public:
  // Opens the temporary file. newMode is the mode of a target that does not exist yet
  // (the umask applies); addBits are added to an existing target's mode (the umask
  // applies too), e.g. the execute bits of a built program.
  explicit TAtomicFile(const std::string& target, mode_t newMode = 0666, mode_t addBits = 0,
                       TLinkRule links = TLinkRule::lrFollow);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  int Fd() const { return FFd; }
  const std::string& Target() const { return FTarget; }
  const std::string& TempPath() const { return FTemp; }
  // The file the content will replace: the target, or where its symbolic link points.
  const std::string& FinalPath() const { return FFinal; }
  bool TargetExists() const { return FTargetExists; }

  void Write(const void* data, size_t size);
  // Commit without flushing to the disk first: for files that are cheap to make again
  // (rendered frames), where a flush per file would cost more than the file.
  void SkipDiskFlush() { FSync = false; }
  // Flushes, closes and renames over the target; throws and leaves the target alone on
  // any failure.
  void Commit();

private:
  friend void DiscardAllAtomicFiles();

// Removes the temporary files that writes to `target` left when their run was killed
// (".<name>.tmp-XXXXXX" beside it). A live writer holds a lock on its temporary file, so
// only the files of ended runs go, and only regular files of this user. Called by the
// writers of files that are written again and again in one place (~/.xscreensaver, the
// catalogue, a rendered video).
void RemoveStaleTemporaries(const std::string& target);
  [[noreturn]] void Fail(const std::string& what, int err);
  void Discard();

  std::string FTarget, FFinal, FTemp;
  int FFd = -1;
  mode_t FMode = 0;
  bool FTargetExists = false;
  bool FCommitted = false;
  bool FSync = true;
};

// Removes the temporary file of every TAtomicFile of the process not yet committed, from
// any thread, and refuses new ones: for the moment the process is about to end on a
// signal. No target is touched; a Commit that comes after fails.
void DiscardAllAtomicFiles();

// Removes the temporary files that writes to `target` left when their run was killed
// (".<name>.tmp-XXXXXX" beside it). A live writer holds a lock on its temporary file, so
// only the files of ended runs go, and only regular files of this user. Called by the
// writers of files that are written again and again in one place (~/.xscreensaver, the
// catalogue, a rendered video).
void RemoveStaleTemporaries(const std::string& target);

}  // namespace lumi
