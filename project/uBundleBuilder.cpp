#include "project/uBundleBuilder.h"

#include <unistd.h>

#include <vector>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "project/uProjectExtractor.h"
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
  int fd = folder.CreateFile(name);
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      ::close(fd);
      throw ELumiError("cannot write '" + path + "'");
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  if (::close(fd) != 0) throw ELumiError("cannot write '" + path + "'");
}

}  // namespace

std::string DefaultPlayerPath() { return ExtractFilePath(ProgramPath()) + "VXScr.dat"; }

bool BuildScreenSaver(TProject& project, const std::string& fileName, bool includeSound, bool includeMusic,
                      const std::string& musicFile, int32_t musicVolume, int32_t soundVolume,
                      const std::string& playerPath, std::string* error) {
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
      if (!FileExists(f)) throw ELumiError("Object file '" + f + "' doesn't exist");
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
        if (!FileExists(f)) throw ELumiError("Sound effects file '" + f + "' doesn't exist");
        AddResFile(f);
        AddResEntry("sound" + std::to_string(j), f);
      }
    }
    ini.WriteInteger("Header", "ResCount", static_cast<int32_t>(files.size()));
    WriteTextFile(temp, "ZQHeader.dat", ini.Text("\r\n"));
    project.SaveToFile(temp.NewFilePath("ZQTEMP.ZQP"));
    AppendBundleFiles(playerPath, fileName, files);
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
