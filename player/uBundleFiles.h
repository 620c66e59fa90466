#pragma once
// The bundle inside a program file, seen through the few calls the player window, the
// still preview and the settings dialog make: loading it with its warnings on stderr,
// and removing what it extracted without throwing. (The engine starts through
// TAnimEngine::Start, the one start path.)
#include <memory>
#include <string>
#include <vector>

#include "project/uBundleReader.h"

namespace lumi {

class TProject;

// Extracts the bundle of source into a new private folder of this run and loads the
// project; a project file without a bundle is loaded as it is (no folder, no music).
// Each file that could not be written is reported on stderr, one line each.
// Throws ELumiError with a reason a person can read (no bundle, bad project file, ...);
// nothing of the run is left then.
void LoadBundleInto(const std::string& source, TProject& project, TBundleLoad& files);
// Deletes the files this run extracted and then its folder; never throws. Answers false
// when the folder could not be removed (it holds something this run did not write).
bool ClearBundleFiles(TBundleLoad& files);
// Loads the bundle's project file (file 1) of source through a private folder that is
// gone again on return; false when there is no bundle, it holds no project file, or the
// project does not load (the reason then goes to stderr).
bool LoadBundleProject(const std::string& source, TProject& project);


}  // namespace lumi
