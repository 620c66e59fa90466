#pragma once
// The studio's build of a finished screensaver or program: the player file with the
// project's bundle appended (TProject::SaveAsScreenSaver is the studio's entry; the tool
// calls BuildScreenSaver to name another player file).
#include <cstdint>
#include <string>

#include "project/uProjectExtractor.h"

namespace lumi {

class TProject;

constexpr const char* kBuildCancelled = "Building screensaver/executable cancelled.";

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
