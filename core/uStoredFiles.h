#pragma once
// Where a file that a project names is looked for when its stored path no longer leads to
// it: a scene folder that was moved or copied keeps its files, only the absolute paths in
// the project point at the old place. Looked at, in order: the stored path itself; the
// file of that name beside the project file; then below the project's folder as the
// stored path's last folders lay it out (".../s1/images/boat.png" → "<folder>/images/
// boat.png"), the way `new` wrote a scene's relative paths; last the fallback folder (the
// common folder of stock pictures or sounds) when one is given. Nothing outside those
// places is ever looked at. Plain functions of paths; any thread.
#include <string>
#include <vector>

namespace lumi {

// The places in order, each once.
std::vector<std::string> StoredFilePlaces(const std::string& stored, const std::string& projectPath,
                                          const std::string& fallbackDir);

struct TStoredFile {
  std::string Found;                // "" when the file is in none of the places
  std::vector<std::string> Looked;  // every place looked at, in order
};
TStoredFile LocateStoredFile(const std::string& stored, const std::string& projectPath,
                             const std::string& fallbackDir);

// "'a', 'b' and 'c'": the places for a message.
std::string ListPlaces(const std::vector<std::string>& places);

}  // namespace lumi
