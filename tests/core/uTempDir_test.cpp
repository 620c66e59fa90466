// The private temporary folders of the player, the preview, the builder and the tool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "core/uAtomicFile.h"
#include "core/uErrors.h"
#include "core/uTempDir.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// rfind with position 0 can match at the start alone, so this is a plain prefix test.
std::vector<std::string> RunFoldersIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& n : ListDir(dir))
    if (n.rfind("lumivale-run.", 0) == 0) out.push_back(n);
  return out;
}

// A link reports its own mode, not its target's. A missing path gives 0, which differs from the
// modes expected in these tests. The mask keeps the sticky and set-id bits as well as the
// permissions.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A folder that a run left behind when it died: made by a child process that ends
// without removing it. Answers the folder's path.
std::string LeftoverOfADeadRun(const std::string& base, const std::string& file) {
  // The folder's name is known to the child alone, so it travels back through this pipe.
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    auto* folder = new TRunFolder("Sea.scr", base);  // never destroyed: the run "crashes"
    ::close(folder->CreateFile(file));
    const std::string& p = folder->Path();
    // _exit runs no destructors and no exit handlers, so the folder, its marker and the file stay
    // behind as after a crash.
    if (::write(pipeFd[1], p.data(), p.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  // The parent has closed its own write end by now; otherwise read would never report the end and
  // the loop would hang.
  std::string path;
  char buf[512];
  ssize_t n;
  while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) path.append(buf, static_cast<size_t>(n));
  ::close(pipeFd[0]);
  // The child must be reaped before the folder is used: until then its process id still exists as
  // a zombie, and the run would not be fully gone.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Empty when the pipe could not be made or the child sent nothing; the path otherwise ends in
  // '/'.
  return path;
}

}  // namespace

TEST(TRunFolder, EachRunGetsAFreshPrivateFolderAndRemovesExactlyItsFiles) {
  TTempDir base;
  // Both are declared after base and so destroyed before it, while the folder that holds them
  // still exists.
  TRunFolder a("Sea.scr", base.Path()), b("Sea.scr", base.Path());
  EXPECT_NE(a.Path(), b.Path());
  EXPECT_EQ(a.Path().rfind(base / "lumivale-run.Sea.scr.", 0), 0u) << a.Path();
  // The slash at the end lets callers append a file name directly, as the lines below do.
  EXPECT_EQ(a.Path().back(), '/');
  EXPECT_EQ(ModeOf(a.Path()), 0700u);

  const int fd = a.CreateFile("obj0.png");
  ASSERT_EQ(::write(fd, "png", 3), 3);
  ::close(fd);
  EXPECT_EQ(ReadFile(a.Path() + "obj0.png"), Bytes("png"));
  // A name that is already there is refused, never truncated.
  EXPECT_THROW(a.CreateFile("obj0.png"), ELumiError);
  EXPECT_EQ(ReadFile(a.Path() + "obj0.png"), Bytes("png"));
  EXPECT_THROW(a.NewFilePath("obj0.png"), ELumiError);
  // NewFilePath hands out a path and leaves the writing to the caller. The file still counts as
  // the run's own, so Remove below takes it away and succeeds.
  WriteFile(a.NewFilePath("ZQTemp.zqp"), Bytes("project"));
  // Refused are an empty name, names that lead out of the folder or below it, and the name of the
  // run's own marker file.
  for (const char* bad : {"", ".", "..", "a/b", ".lumivale-run"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(a.CreateFile(bad), ELumiError);
  }
  EXPECT_TRUE(a.Remove());
  EXPECT_FALSE(Exists(a.Path()));
  EXPECT_TRUE(a.Remove());  // a second time does nothing

  // A file the run did not write keeps the folder, and stays itself.
  ::close(b.CreateFile("mine"));
  WriteFile(b.Path() + "not-mine", Bytes("keep"));
  // Remove still deletes what the run made, "mine" and the marker, and answers false because the
  // folder itself has to stay for the foreign file.
  EXPECT_FALSE(b.Remove());
  EXPECT_EQ(ListDir(b.Path()), std::vector<std::string>{"not-mine"});
  EXPECT_EQ(ReadFile(b.Path() + "not-mine"), Bytes("keep"));
}

TEST(TRunFolder, AFolderWithTheProgramsNameIsNeverTouched) {
  TTempDir base;
  ASSERT_EQ(::mkdir((base / "Sea.scr").c_str(), 0755), 0);
  // mkdir's mode is cut by the umask, so chmod sets the exact bits that are compared later.
  ASSERT_EQ(::chmod((base / "Sea.scr").c_str(), 0755), 0);
  WriteFile(base / "Sea.scr/README.md", Bytes("notes"));
  WriteFile(base / "Sea.scr/ZQTemp.zqp", Bytes("the user's own"));
  {
    // The run writes a file with the same name as the user's. The block ends its life before the
    // checks, so they also cover what its destructor removes.
    TRunFolder run("Sea.scr", base.Path());
    ::close(run.CreateFile("ZQTemp.zqp"));
  }
  EXPECT_EQ(ModeOf(base / "Sea.scr"), 0755u);
  EXPECT_EQ(ListDir(base / "Sea.scr"), (std::vector<std::string>{"README.md", "ZQTemp.zqp"}));
  EXPECT_EQ(ReadFile(base / "Sea.scr/ZQTemp.zqp"), Bytes("the user's own"));
  EXPECT_EQ(ListDir(base.Path()), std::vector<std::string>{"Sea.scr"});
}

// Leftovers of crashed runs go at the next start only when they are provably ours.
TEST(TRunFolder, LeftoversOfDeadRunsGoAndNothingElse) {
  // Make builds one folder inside base and answers its path with the '/' at the end; Removed tells
  // whether the next run's start must delete it.
  struct Case {
    const char* Name;
    std::function<std::string(const std::string& base)> Make;  // answers the folder
    bool Removed;
  };
  // Swaps the last part of the path: "/t/lumivale-run.Sea.scr.X/" with "Sea.scr" becomes
  // "/t/Sea.scr/". The slash is cut first, or rfind would find that one.
  auto renameTo = [](const std::string& dir, const std::string& to) {
    std::string d = dir.substr(0, dir.size() - 1);
    std::string target = d.substr(0, d.rfind('/') + 1) + to;
    EXPECT_EQ(::rename(d.c_str(), target.c_str()), 0);
    return target + "/";
  };
  // Held outside the case's lambda so that the run still owns its folder while the next one
  // starts.
  std::unique_ptr<TRunFolder> live;
  const Case cases[] = {
      {"a dead run's folder", [](const std::string& b) { return LeftoverOfADeadRun(b, "obj0.png"); }, true},
      {"its marker names a reused process id",
       [](const std::string& b) {
         // A process of that id runs, but it started at another time: the id was reused.
         std::string d = LeftoverOfADeadRun(b, "x");
         // The test's own process id is used because that process is certain to be running; the 1
         // behind it is what must not match.
         WriteFile(d + ".lumivale-run", Bytes(std::to_string(::getpid()) + " 1\n"));
         return d;
       },
       true},
      {"a live run's folder",
       [&](const std::string& b) {
         live = std::make_unique<TRunFolder>("Sea.scr", b);
         ::close(live->CreateFile("obj0.png"));
         return live->Path();
       },
       false},
      {"no marker",
       [](const std::string& b) {
         // The prefix alone is no proof of ownership: without the marker nothing tells which run
         // made the folder.
         std::string d = LeftoverOfADeadRun(b, "x");
         ::unlink((d + ".lumivale-run").c_str());
         return d;
       },
       false},
      {"unreadable marker",
       [](const std::string& b) {
         std::string d = LeftoverOfADeadRun(b, "x");
         WriteFile(d + ".lumivale-run", Bytes("not a process"));
         return d;
       },
       false},
      {"another prefix", [&](const std::string& b) { return renameTo(LeftoverOfADeadRun(b, "x"), "Sea.scr"); }, false},
      {"opened up to others",
       [](const std::string& b) {
         // A folder that others can enter is no longer private, so a valid marker and a dead
         // process are not enough to delete it.
         std::string d = LeftoverOfADeadRun(b, "x");
         ::chmod(d.c_str(), 0755);
         return d;
       },
       false},
      {"a sub-folder inside",
       [](const std::string& b) {
         // A run makes plain files, since names with a '/' are refused, so a sub-folder must come
         // from someone else.
         std::string d = LeftoverOfADeadRun(b, "x");
         ::mkdir((d + "photos").c_str(), 0700);
         return d;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir base;
    const std::string dir = c.Make(base.Path());
    ASSERT_FALSE(dir.empty());
    // Taken before the next start, to show that a kept folder loses nothing, not even the file its
    // dead run had made.
    const std::vector<std::string> before = ListDir(dir);
    {
      // Making a run folder is what clears the stale ones in the same base.
      TRunFolder next("Sea.scr", base.Path());
      EXPECT_NE(next.Path(), dir);
    }
    EXPECT_EQ(!Exists(dir), c.Removed);
    if (!c.Removed) {
      EXPECT_EQ(ListDir(dir), before);
    }
    // The next run's own folder is gone again: what is left is the kept folder alone.
    const std::string name = dir.substr(base.Path().size(), dir.size() - base.Path().size() - 1);
    // The renamed folder is kept as well, but RunFoldersIn looks for the prefix, so nothing is
    // expected for it here.
    std::vector<std::string> left;
    if (!c.Removed && name.rfind("lumivale-run.", 0) == 0) left.push_back(name);
    EXPECT_EQ(RunFoldersIn(base.Path()), left);
    // The live run must give up its folder before base goes at the end of this turn, and before
    // the next case counts folders.
    live.reset();
  }
}

TEST(TRunFolder, ALinkWithOurPrefixIsNotFollowed) {
  TTempDir base, elsewhere;
  // The link leads to a genuine leftover, one that would be deleted if it lay in base itself. The
  // link is therefore the one reason for it to survive.
  const std::string dead = LeftoverOfADeadRun(elsewhere.Path(), "precious");
  const std::string target = dead.substr(0, dead.size() - 1);
  ASSERT_EQ(::symlink(target.c_str(), (base / "lumivale-run.Sea.scr.AAAAAA").c_str()), 0);
  EXPECT_EQ(RemoveStaleRunFolders(base.Path()), 0);
  EXPECT_TRUE(Exists(dead + "precious"));
}

TEST(UserTempDir, FollowsTheEnvironmentInOrderAndSkipsUnsafeFolders) {
  TTempDir a, b, loose, sticky;
  // UserTempDir answers without a slash at the end, so the expected paths and the links are made
  // without one.
  auto bare = [](const TTempDir& s) { return s.Path().substr(0, s.Path().size() - 1); };
  ASSERT_EQ(::chmod(bare(loose).c_str(), 0777), 0);
  // The sticky bit keeps users from renaming or deleting each other's entries, which is why 01777
  // is accepted where 0777 is not.
  ASSERT_EQ(::chmod(bare(sticky).c_str(), 01777), 0);
  ASSERT_EQ(::symlink(bare(a).c_str(), (b / "link").c_str()), 0);
  // An empty Runtime or Tmp means that the variable is unset. A refused folder passes the choice
  // on from XDG_RUNTIME_DIR to TMPDIR and then to /tmp.
  struct Case {
    const char* Name;
    std::string Runtime, Tmp, Expected;
  } cases[] = {
      {"runtime first", bare(a), bare(b), bare(a)},
      {"then TMPDIR", "", bare(b), bare(b)},
      {"a trailing slash", a.Path(), "", bare(a)},
      {"writable by others", bare(loose), bare(b), bare(b)},
      {"sticky like /tmp", bare(sticky), bare(b), bare(sticky)},
      {"a link to a folder", b / "link", bare(a), bare(a)},
      {"missing", "/nonexistent-lumi", "/nonexistent-lumi", "/tmp"},
      {"relative", "tmp", "", "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", c.Runtime.c_str(), 1);
    if (c.Tmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", c.Tmp.c_str(), 1);
    EXPECT_EQ(UserTempDir(), c.Expected);
  }
  // The environment belongs to the whole process, and the folders named in it go when this test
  // ends.
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("TMPDIR");
}

// What the studio tool's signal watcher does: another thread takes away every run folder
// and every unfinished atomic write while their owners still hold them. Run in a child
// process, since it closes the door on new folders for the rest of the process.
TEST(RemoveAllRunFolders, AnotherThreadRemovesWhatTheOwnersHoldAndNothingNewIsMade) {
  TTempDir base, out;
  WriteFile(out / "target", Bytes("old"));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Failed expectations in a child would not reach the parent's results, so each fault sets one
    // bit and the sum, at most 31, fits the exit status.
    int fault = 0;
    {
      TRunFolder a("a", base.Path()), b("b", base.Path());
      ::close(a.CreateFile("x"));
      WriteFile(b.NewFilePath("y"), Bytes("y"));
      TAtomicFile pending(out / "target");
      pending.Write("new", 3);
      // The join comes before the checks, so they see the finished clean-up while a, b and pending
      // are still alive.
      std::thread([] {
        DiscardAllAtomicFiles();
        RemoveAllRunFolders();
      }).join();
      if (!RunFoldersIn(base.Path()).empty()) fault |= 1;
      // One entry means that the target alone is left and the temporary file of the pending write
      // is gone.
      if (ListDir(out.Path()).size() != 1) fault |= 2;
      try {
        TRunFolder late("late", base.Path());
        fault |= 4;
      } catch (const ELumiError&) {
      }
      try {
        a.CreateFile("z");
        fault |= 8;
      } catch (const ELumiError&) {
      }
      try {
        pending.Commit();
        fault |= 16;
      } catch (const ELumiError&) {
      }
    }
    // The inner block has ended, so the owners' destructors have already coped with folders that
    // were gone. _exit keeps the child from destroying base and out, which the parent checks
    // below, and from running further tests.
    _exit(fault);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit status has a meaning only after a normal end; a child killed by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // bits: 1 folder left, 2 temporary file left, 4 new folder, 8 new file, 16 committed
  EXPECT_EQ(ReadFile(out / "target"), Bytes("old"));
  EXPECT_TRUE(RunFoldersIn(base.Path()).empty());
}

TEST(UserPrivateFolder, MakesItPrivateAndRefusesWhatOthersCouldChange) {
  TTempDir tmp, elsewhere;
  // With XDG_RUNTIME_DIR unset, TMPDIR decides where the private folder is made.
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const std::string made = UserPrivateFolder("mine");
  EXPECT_EQ(made, tmp / "mine");
  struct stat st {};
  ASSERT_EQ(::lstat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(UserPrivateFolder("mine"), made);  // found again
  EXPECT_TRUE(IsPrivateFolder(made));
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (tmp / "link").c_str()), 0);
  ASSERT_EQ(::mkdir((tmp / "open").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((tmp / "open").c_str(), 0777), 0);
  WriteFile(tmp / "file", Bytes("x"));
  // In turn: a link to a folder, a folder others can write to, a plain file, a nested name, the
  // parent folder and an empty name.
  for (const char* name : {"link", "open", "file", "a/b", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(UserPrivateFolder(name), ELumiError);
  }
  EXPECT_FALSE(IsPrivateFolder(tmp / "link"));
  EXPECT_FALSE(IsPrivateFolder(tmp / "open"));
  unsetenv("TMPDIR");
}

TEST(CreatePrivateFile, RefusesALinkAndTruncatesAFile) {
  TTempDir base;
  WriteFile(base / "victim", Bytes("keep"));
  ASSERT_EQ(::symlink((base / "victim").c_str(), (base / "link").c_str()), 0);
  EXPECT_THROW(CreatePrivateFile(base / "link"), ELumiError);
  EXPECT_EQ(ReadFile(base / "victim"), Bytes("keep"));
  // Opening a pipe for writing normally blocks until a reader comes, so this must end in an error
  // and not in a hang.
  ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
  EXPECT_THROW(CreatePrivateFile(base / "fifo"), ELumiError);
  // Unlike TRunFolder's CreateFile, this accepts a regular file that is already there and empties
  // it.
  int fd = CreatePrivateFile(base / "victim");
  ::close(fd);
  EXPECT_EQ(ReadFile(base / "victim"), Bytes());
}
