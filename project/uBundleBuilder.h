#pragma once
// Writing bundles: the studio's build of a finished screensaver or program (the player
// file with the project's bundle appended; TProject::SaveAsScreenSaver is the studio's
// entry, the tool calls BuildScreenSaver to name another player file), the bundle
// appended from a list of files, and a bundle moved onto another player. The layout is
// the one project/uBundleReader reads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "project/uBundleReader.h"

namespace lumi {

class TProject;

constexpr const char* kBuildCancelled = "Building screensaver/executable cancelled.";

// Copies `source` (when not empty) over `target` and appends a bundle of `files` to it;
// with an empty `source` the bundle goes onto whatever `target` holds (or a new file).
// The target is replaced in one step (TAtomicFile): on any open, read or write failure
// this throws and an earlier target stays exactly as it was.
// progress (when given) hears the bytes written so far and the bytes the target will hold,
// after the player and after each file.
using TBuildProgress = std::function<void(int64_t done, int64_t total)>;
void AppendBundleFiles(const std::string& source, const std::string& target,
                       const std::vector<std::string>& files, const TBuildProgress& progress = {});

// Copies the player `playerPath` to `target` and appends the bundle of `source` byte for
// byte, from its marker to the end of its last file: the same files and the same header
// settings, carried by this system's player. The source's own program bytes (a Windows
// build's PE program, or an older player) are left behind. Throws, leaving an earlier
// target as it was, when the source holds no bundle, when the bundle runs past the end of
// its file, or on any read or write failure (TAtomicFile, the way AppendBundleFiles
// writes).
void CopyBundleOntoPlayer(const std::string& source, const std::string& playerPath, const std::string& target);

// "VXScr.dat" beside the running program.
std::string DefaultPlayerPath();

// Builds `fileName` from the player file `playerPath`. On failure shows the reason followed
// by CR LF and kBuildCancelled through ShowMessage and answers false; `error` (when given)
// receives the same text; progress hears the bytes of the target written so far.
bool BuildScreenSaver(TProject& project, const std::string& fileName, bool includeSound, bool includeMusic,
                      const std::string& musicFile, int32_t musicVolume, int32_t soundVolume,
                      const std::string& playerPath, std::string* error = nullptr,
                      const TBuildProgress& progress = {});

}  // namespace lumi
