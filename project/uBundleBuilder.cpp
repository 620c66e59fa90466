#include "project/uBundleBuilder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "config/uFolders.h"
#include "core/uAnsiText.h"
#include "core/uAtomicFile.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uFdIO.h"
#include "core/uIniFiles.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "core/uStoredFiles.h"
#include "core/uTempDir.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uObjectFileBase.h"
#include "project/uBundleReader.h"
#include "project/uZQProject.h"

namespace lumi {

namespace {

// File names in a project are 8-bit Windows text, names typed on Linux usually UTF-8:
// show valid UTF-8 as it is and decode the rest as Windows-1252.
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    if (extra == 99 || i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += extra + 1;
  }
  return true;
}

std::string Shown(const std::string& s) { return IsUtf8(s) ? s : AnsiToUtf8(s); }

void WriteTextFile(TRunFolder& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.Path() + name;
  TFd fd(folder.CreateFile(name));
  WriteAll(fd.Get(), text.data(), text.size(), path);
  if (!fd.Close()) throw ELumiError(path + ": cannot write: " + ErrnoText());
}

}  // namespace

void AppendBundleFiles(const std::string& source, const std::string& target, const std::vector<std::string>& files,
                       const TBuildProgress& progress) {
  // Every file is opened and measured before the target is touched, so that a missing
  // music file leaves an earlier build in place instead of a broken one.
  if (files.size() > INT32_MAX) throw ELumiError("too many files for a bundle");
  std::vector<std::unique_ptr<TFd>> inputs;
  std::vector<int64_t> sizes;
  for (const auto& f : files) {
    inputs.push_back(std::make_unique<TFd>(OpenRegularFile(f)));
    const int64_t size = FileSizeOf(inputs.back()->Get(), f);
    if (size > INT32_MAX) throw ELumiError(f + ": too large for a bundle (2 GB at most)");
    sizes.push_back(size);
  }

  // The build goes to a file beside the target that replaces it only when complete: a
  // full disk or a missing input leaves an earlier build as it was.
  std::unique_ptr<TAtomicFile> out;
  int64_t done = 0;
  if (!source.empty()) {
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) throw ELumiError(source + ": cannot open the player file: " + ErrnoText());
    struct stat sst {}, tst {};
    if (::fstat(in.Get(), &sst) != 0) throw ELumiError(source + ": cannot read the player file: " + ErrnoText());
    if (::stat(target.c_str(), &tst) == 0 && tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino)
      throw ELumiError("the target '" + target + "' is the player file itself");
    // A new target takes the player's mode, an earlier one keeps its own; both get the
    // player's execute bits, so a built program stays runnable.
    const mode_t mode = sst.st_mode & 0777;
    out = std::make_unique<TAtomicFile>(target, mode, mode & 0111);
    int64_t size = static_cast<int64_t>(sst.st_size);
    if (CopyRange(in.Get(), 0, out->Fd(), size, source, target) != size)
      throw ELumiError(source + ": cannot read the player file: it shrank while it was copied");
    done = size;
  } else {
    // No player: the bundle goes onto what the target holds.
    out = std::make_unique<TAtomicFile>(target);
    if (out->TargetExists()) {
      TFd in(OpenRegularFile(out->FinalPath()));
      const int64_t size = FileSizeOf(in.Get(), target);
      if (CopyRange(in.Get(), 0, out->Fd(), size, target, target) != size)
        throw ELumiError(target + ": cannot read: it shrank while it was copied");
      done = size;
    }
  }
  int64_t total = done + kBundleMarkerLength + 4;
  for (int64_t size : sizes) total += 4 + size;
  if (progress) progress(done, total);

  uint8_t head[kBundleMarkerLength + 4];
  std::memcpy(head, BundleMarker().data(), kBundleMarkerLength);
  PutLE32(head + kBundleMarkerLength, static_cast<int32_t>(files.size()));
  out->Write(head, sizeof head);
  for (size_t i = 0; i < files.size(); ++i) {
    uint8_t sz[4];
    PutLE32(sz, static_cast<int32_t>(sizes[i]));
    out->Write(sz, 4);
    if (CopyRange(inputs[i]->Get(), 0, out->Fd(), sizes[i], files[i], target) != sizes[i])
      throw ELumiError(files[i] + ": cannot read: it shrank while it was copied");
    inputs[i].reset();
    done += 4 + sizes[i];
    if (progress) progress(done + kBundleMarkerLength + 4, total);
  }
  out->Commit();
}

void CopyBundleOntoPlayer(const std::string& source, const std::string& playerPath, const std::string& target) {
  TBundleReader bundle(source);
  if (!bundle.Locate()) throw ELumiError("no bundle found in " + source);
  const int32_t count = bundle.Count();
  const int64_t pos = bundle.DataPos();
  if (count < 0) throw ELumiError(source + ": the bundle's file count is negative");
  // Every size is checked against the file's length before the target is touched.
  const std::vector<TBundlePart> parts = bundle.Plan(count);
  const int64_t begin = pos - kBundleMarkerLength;
  const int64_t end = parts.empty() ? pos + 4 : parts.back().Offset + parts.back().Size;

  TFd player(OpenRegularFile(playerPath));
  struct stat pst {}, tst {};
  if (::fstat(player.Get(), &pst) != 0) throw ELumiError(playerPath + ": cannot read: " + ErrnoText());
  if (::stat(target.c_str(), &tst) == 0 && tst.st_dev == pst.st_dev && tst.st_ino == pst.st_ino)
    throw ELumiError("the target '" + target + "' is the player file itself");
  // The new program runs like the player: its execute bits come along.
  const mode_t mode = pst.st_mode & 0777;
  TAtomicFile out(target, mode, mode & 0111);
  const int64_t playerSize = static_cast<int64_t>(pst.st_size);
  if (CopyRange(player.Get(), 0, out.Fd(), playerSize, playerPath, target) != playerSize)
    throw ELumiError(playerPath + ": cannot read the player file: it shrank while it was copied");
  if (CopyRange(bundle.Fd(), begin, out.Fd(), end - begin, source, target) != end - begin)
    throw ELumiError(source + ": the file shrank while its bundle was read");
  out.Commit();
}

std::string DefaultPlayerPath() { return ExtractFilePath(ProgramPath()) + "VXScr.dat"; }

bool BuildScreenSaver(TProject& project, const std::string& fileName, bool includeSound, bool includeMusic,
                      const std::string& musicFile, int32_t musicVolume, int32_t soundVolume,
                      const std::string& playerPath, std::string* error, const TBuildProgress& progress) {
  // The working files live in a folder of this build's own, so that two builds (or a
  // build and a player run) never share a header, and nothing of it is left afterwards.
  try {
    TRunFolder temp(ExtractFileName(ProgramPath()) + ".build");
    const std::string headerPath = temp.Path() + "ZQHeader.dat";
    const std::string projectCopy = temp.Path() + "ZQTEMP.ZQP";
    TMemIniFile ini;
    std::vector<std::string> files;
    auto AddResFile = [&](const std::string& path) { files.push_back(path); };
    // The reader checks every name it is given; a name it would refuse (a control character
    // in the file's extension) must stop the build, not the screensaver later.
    auto AddResEntry = [&](const std::string& prefix, const std::string& path) {
      const std::string name = prefix + ExtractFileExt(path);
      if (const char* why = BundleNameFault(name))
        throw ELumiError("'" + EscapeControls(path) + "' cannot be bundled: its stored name \"" +
                         EscapeControls(name) + "\" " + why);
      ini.WriteString("Header", "Res" + std::to_string(files.size() - 1), name);
    };

    // The header is an INI text: a line break in the music file's name would start a key
    // of its own.
    if (includeMusic && HasControlChar(musicFile))
      throw ELumiError("'" + EscapeControls(musicFile) + "' cannot be bundled: its name has a control character");
    ini.WriteBool("Header", "Sound", includeSound);
    ini.WriteBool("Header", "Music", includeMusic);
    ini.WriteString("Header", "MusicFile", musicFile);
    ini.WriteInteger("Header", "MusicVolume", musicVolume);
    ini.WriteInteger("Header", "SoundVolume", soundVolume);
    AddResFile(headerPath);
    ini.WriteString("Header", "Res0", "ZQHeader.dat");
    AddResFile(projectCopy);
    ini.WriteString("Header", "Res1", "ZQTemp.zqp");

    TAnimObjects& objects = project.Objects();
    for (int32_t i = 0; i < objects.Count(); ++i) {
      TAnimObject& obj = *objects.Objects(i);
      if (!ObjectHasFile(obj)) continue;
      std::string f = ObjectFilename(obj);
      if (!FileExists(f)) {
        const TStoredFile found = LocateStoredFile(f, project.FileName, CommonImagesDir());
        if (found.Found.empty())
          throw ELumiError("Object file '" + f + "' doesn't exist; looked at " + ListPlaces(found.Looked));
        f = found.Found;
      }
      AddResFile(f);
      AddResEntry("obj" + std::to_string(i), f);
    }
    if (includeMusic) {
      AddResFile(musicFile);
      AddResEntry("music", musicFile);
    }
    if (includeSound) {
      for (int32_t j = 0; j < project.SoundEffectCount(); ++j) {
        std::string f = TProject::GetSoundFile(project.SoundEffect[static_cast<size_t>(j)].SoundFile);
        if (!FileExists(f)) {
          const TStoredFile found = LocateStoredFile(f, project.FileName, GetCommonDir() + "Sounds/");
          if (found.Found.empty())
            throw ELumiError("Sound effects file '" + f + "' doesn't exist; looked at " +
                             ListPlaces(found.Looked));
          f = found.Found;
        }
        AddResFile(f);
        AddResEntry("sound" + std::to_string(j), f);
      }
    }
    ini.WriteInteger("Header", "ResCount", static_cast<int32_t>(files.size()));
    WriteTextFile(temp, "ZQHeader.dat", ini.Text("\r\n"));
    project.SaveToFile(temp.NewFilePath("ZQTEMP.ZQP"));
    AppendBundleFiles(playerPath, fileName, files, progress);
    return true;
  } catch (const std::exception& e) {
    std::string text = Shown(e.what()) + "\r\n" + kBuildCancelled;
    if (error) *error = text;
    ShowMessage(text);
    return false;
  }
}

bool TProject::SaveAsScreenSaver(const std::string& fileName, bool includeSound, bool includeMusic,
                                 const std::string& musicFile, int32_t musicVolume, int32_t soundVolume) {
  return BuildScreenSaver(*this, fileName, includeSound, includeMusic, musicFile, musicVolume, soundVolume,
                          DefaultPlayerPath());
}

}  // namespace lumi
