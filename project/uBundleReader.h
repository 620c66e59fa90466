#pragma once
// Reading the bundle that a finished screensaver or program carries after the player's
// own bytes (the builder, project/uBundleBuilder, writes it).
//
// Layout, from the marker on (integers 32-bit little-endian, signed):
//   marker (13 bytes: "{ZQRESROURCE}" with every byte raised by one), N, then N times
//   (size S, S bytes). File 0 is the header "ZQHeader.dat" (INI, section "Header": ResCount,
//   Res0..Res<N-1> bare names, Sound, Music, MusicFile, MusicVolume, SoundVolume), file 1
//   the project, then object pictures, music and sound effects.
//
// Everything here runs on the caller's thread and throws ELumiError with a message that
// names the file and the fault. Nothing here shows a message; the forms and the tool do.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/uFdIO.h"
#include "core/uTempDir.h"

namespace lumi {

class TProject;
class TAnimObject;

constexpr int kBundleMarkerLength = 13;
// A bundle carries its header, the project, the object pictures, the music and eight
// sound effects: far fewer files than this. A count above it is refused before a file is
// read or written, so that a small file claiming millions of empty ones costs nothing.
constexpr int32_t kMaxBundleFiles = 4096;
// The marker as it is stored in a bundle. The program itself holds only the unraised
// text, so a search for this form never matches the player's own bytes.
const std::array<uint8_t, kBundleMarkerLength>& BundleMarker();

// Where one bundle file lies in the file that carries it.
struct TBundlePart {
  int64_t Offset = 0;
  int64_t Size = 0;
};

// One file opened to read the bundle it carries: the calls below are made of it, and the
// builder copies a bundle byte for byte through it. Only a regular file is opened (a
// pipe or device throws at once, naming the file).
class TBundleReader {
public:
  explicit TBundleReader(const std::string& fileName);
  // Finds the first marker (a byte that breaks a partial match is not tried as the start
  // of a new one); false when there is none. Throws when the marker is not followed by a
  // count.
  bool Locate();
  int64_t DataPos() const { return FDataPos; }  // just after the marker
  int32_t Count() const { return FCount; }      // the file count stored there
  // The places of files 0 .. want-1 (no more than Count), checked against the file's
  // length before anything is written: a count or size that runs past the end throws.
  std::vector<TBundlePart> Plan(int32_t want) const;
  int Fd() const { return FFd.Get(); }
  const std::string& FileName() const { return FName; }

private:
  std::string FName;
  TFd FFd;
  int64_t FDataPos = 0;
  int32_t FCount = 0;
};

// TBundleReader::Locate on the file: on success dataPos is the offset just after the
// marker and count the file count stored there. Throws when the file cannot be read.
bool LocateBundle(const std::string& fileName, int64_t& dataPos, int32_t& count);

// Writes bundle file i to names[i] for i < min(names.size(), N), in order; returns the
// number of files handled (0 when the file holds no bundle). Before anything is written
// the sizes of those files are checked against the file's length: a count or size past
// the end throws and writes nothing. A target that cannot be created is stepped over (its
// bytes skipped so the next files land right) and reported in `warnings`.
// With `replace` false every file is created new: an existing one (or a link) is reported
// and left as it is.
int ExtractBundleFiles(const std::string& fileName, const std::vector<std::string>& names,
                       std::vector<std::string>* warnings = nullptr, bool replace = true);

// Writes bundle file `index` alone as the new file `name` in `folder` (the still preview
// needs file 1 only). False when there is no bundle or it has fewer files.
bool ExtractBundleFile(const std::string& fileName, int32_t index, TRunFolder& folder, const std::string& name);

// A header name must be a bare file name: not empty, not "." or "..", no '/' or '\\', no
// control character (bytes below 0x20 and 0x7F, NUL included). BundleNameFault answers
// what is wrong with a name (null when it is good); the builder asks it of every name it
// writes, so that it never builds what the reader refuses. CheckBundleName throws
// ELumiError naming the key, the name shown with its control characters escaped.
const char* BundleNameFault(const std::string& name);
void CheckBundleName(const std::string& key, const std::string& name);

// The header (file 0) of the bundle that fileName carries, read in place and not checked.
// False when the file holds no bundle; throws when the bundle holds no files or its header
// is implausibly large.
bool ReadBundleHeaderText(const std::string& fileName, std::string& text);

// One file that a bundle's header names, with its stored size.
struct TBundleEntry {
  std::string Name;
  int64_t Size = 0;
};

// Reads a bundle's header and checks it without writing anything: the names it gives
// (CheckBundleName) and the sizes of the files it lists (not past the end of the file).
// False when the file holds no bundle; throws when the bundle is refused. The entries are
// the files that would be extracted: as many as both the header and the count allow.
bool ReadBundleIndex(const std::string& fileName, std::vector<TBundleEntry>& entries);

// What LoadBundle hands to the form that called it. The run's folder comes with it: the
// extracted files live as long as it does.
struct TBundleLoad {
  std::unique_ptr<TRunFolder> Folder; // the run's private folder and the files written in it
  std::string TempPath;               // its path, ending in '/'
  std::vector<std::string> Resfile;   // full paths of all files the header lists, bundle order
  std::string Filename;               // the extracted project file (Resfile[1])
  bool Sound = false;                 // header "Sound" (the window's own setting decides)
  // The bundle carries music: its header says so and the file is among those extracted.
  // Otherwise both are cleared, and no setting makes anyone look for music.
  bool Music = false;
  std::string MusicFile;              // the extracted music file
  int32_t MusicVol = 100;
  int32_t SoundVol = 100;
  bool ProjectLoaded = false;         // TProject::LoadFromFile answered true
  std::string ProjectError;           // its reason when it did not
  std::vector<std::string> Warnings;  // files that could not be written, one message each
};

enum class TBundleLoadForm {
  blWindow,  // the screensaver window: everything
  blDialog,  // the settings dialog: no music fields
};

// Extracts the whole bundle of `source` into a new private folder of this run (a
// TRunFolder made in `base`, UserTempDir() when empty), reads its header, loads `project`
// from file 1 and points the project's sound-effect and object files at the extracted
// copies. Throws when the file holds no bundle, when the bundle is refused (bad header
// names, sizes past the end) or when it lists fewer than two files; a refused bundle
// writes nothing and leaves no folder. A file that cannot be written is reported in
// Warnings and the rest still lands. A project that does not load is not an error here:
// ProjectLoaded stays false and the rest still runs.
void LoadBundle(const std::string& source, TProject& project, TBundleLoad& result,
                TBundleLoadForm form = TBundleLoadForm::blWindow, const std::string& base = std::string());

// Deletes the files the load wrote, then its folder; throws when the folder cannot be
// removed (something else was put in it, which then stays). Does nothing the second time.
void ClearTempFiles(TBundleLoad& load);

// What kind of program carries a bundle: the bytes before its marker.
enum class TCarrierKind {
  ckNone,     // nothing: the file starts with the bundle
  ckLinux,    // an ELF program (the player of this system)
  ckWindows,  // a PE program ("MZ"): a screensaver or program built on Windows
  ckOther,    // bytes of no kind known here
};
// False when the file holds no bundle; kind is set otherwise. Throws when the file
// cannot be read.
bool BundleCarrier(const std::string& fileName, TCarrierKind& kind);
// "none", "Linux", "Windows", "unknown".
const char* CarrierKindName(TCarrierKind kind);

// The picture file of an image or GIF object; empty for a caption.
bool ObjectHasFile(TAnimObject& obj);
std::string ObjectFilename(TAnimObject& obj);
void SetObjectFilename(TAnimObject& obj, const std::string& fileName);

}  // namespace lumi
