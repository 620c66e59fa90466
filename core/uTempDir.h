#pragma once
// Private temporary folders. Every run of the player (play, preview), and every command of
// the studio tool that needs working files, makes a fresh folder of its own, writes its
// files there and removes exactly those files and then the folder. A folder or file that
// the run did not create is never changed or deleted, whatever its name.
//
// The base is the first of $XDG_RUNTIME_DIR, $TMPDIR and /tmp that is safe to make folders
// in: a real folder (not a symbolic link) that belongs to the effective user and that no
// one else may write to, or a sticky one (like /tmp: others cannot remove or rename what
// we put there) that belongs to the user or to root.
//
// TRunFolder is made with mkdtemp (mode 0700) as "lumivale-run.<label>.XXXXXX" and first
// of all receives a marker file naming this process. Everything afterwards goes through
// the folder's descriptor (openat, unlinkat, O_NOFOLLOW), so a link planted anywhere is
// never followed. A crashed run cannot remove its folder; the next TRunFolder made in the
// same base removes such leftovers when they are provably ours: our prefix, owned by the
// user, mode 0700, a marker naming a process that no longer runs.
//
// One folder belongs to one thread, but RemoveAllRunFolders may remove every folder of the
// process from any thread while their owners use them (the studio tool's signal watcher,
// just before the process ends); a process-wide lock orders the two. Errors throw
// ELumiError with a message naming the path.
#include <string>
#include <vector>

namespace lumi {

// The user's temporary folder (see above), without a trailing slash. Throws when none of
// the three is safe.
std::string UserTempDir();

// A real folder (not a link) with an absolute path that belongs to the effective user and
// that no one else may write to.
bool IsPrivateFolder(const std::string& dir);

// The folder `name` (a bare name) inside UserTempDir(), made with mode 0700 when missing,
// for what must be found again by name (the single-instance lock). Answers its path,
// without a trailing slash; throws when what stands under that name is a link, no folder,
// someone else's, or writable by others.
std::string UserPrivateFolder(const std::string& name);

class TRunFolder {
public:
  // Makes the folder inside `base` (UserTempDir() when empty), after removing the
  // leftovers of crashed runs there. `label` (the program's file name, ...) only helps a
  // person tell the folders apart: characters other than letters, digits, '.', '-' and
  // '_' become '_', and it is cut to 64 characters.
  explicit TRunFolder(const std::string& label, const std::string& base = std::string());
  ~TRunFolder();  // Remove(), errors ignored
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  const std::string& Path() const { return FPath; }  // ends in '/'

  // Creates the new file `name` (a bare name) for writing, mode 0600; a file of that name
  // that already exists is refused, never truncated. Returns the descriptor, which the
  // caller closes. The file is the folder's from now on: Remove deletes it.
  int CreateFile(const std::string& name);
  // The same for a writer that works by path: `name` is recorded and its full path
  // returned; nothing may exist under that name yet.
  std::string NewFilePath(const std::string& name);

  // Deletes the files made through CreateFile and NewFilePath (those already gone are
  // passed over), the marker, then the folder. False when the folder stays because it
  // holds something else; that is left as it is. Calling it again does nothing.
  bool Remove();

private:
  friend void RemoveAllRunFolders();
  void Make(const std::string& base, const std::string& label);
  void CheckName(const std::string& name) const;
  bool RemoveLocked();  // Remove, with the process-wide lock held

  std::string FPath;   // "<base>/lumivale-run.<label>.XXXXXX/"
  std::string FName;   // the folder's own name inside base
  int FBaseFd = -1;    // the base folder, to remove ours from it
  int FFd = -1;        // the folder itself
  std::vector<std::string> FFiles;
  bool FMarker = false;
};

// Removes every TRunFolder of this process as its Remove() would, from any thread, and
// refuses new folders and files from then on: for the moment the process is about to end
// on a signal. The owners' later writes into their folders fail.
void RemoveAllRunFolders();

// Removes the leftovers of crashed runs in `base` (see above). Answers how many folders
// went. Made a function of its own for the tests; TRunFolder calls it.
int RemoveStaleRunFolders(const std::string& base);

// Opens `path` for writing, creating it with mode 0600 or (with `replace`) truncating it;
// a symbolic link at `path` is refused. Without `replace` only a new file is made: any
// existing one is refused untouched. For files at places the user named (the tool's
// extract command). Returns the descriptor (the caller closes it).
int CreatePrivateFile(const std::string& path, bool replace = true);

// Scratch folders for tests and benchmarks: a new "<prefix>.XXXXXX" inside `base` (or
// UserTempDir()), and its removal with every file directly in it. The program itself uses
// TRunFolder, which deletes only what it wrote.
std::string UniqueTempDir(const std::string& prefix, const std::string& base = std::string());
void RemoveTempDir(const std::string& dir);

}  // namespace lumi
