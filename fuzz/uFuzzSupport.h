#pragma once
// Shared by the libFuzzer harnesses (fuzz/*_fuzz.cpp): one private scratch folder per
// harness process, and whole-file writing. Single-threaded, like libFuzzer's runs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumi::fuzz {

// A fresh private folder (mode 0700) made once per process, ending in '/'; removed with
// its files when the process ends normally.
const std::string& ScratchDir();
// Writes data to path (replacing it); false when it cannot.
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size);
// The names in a folder other than "." and "..", sorted.
std::string ListFolder(const std::string& dir);
// Removes the files directly in dir (not dir itself).
void EmptyFolder(const std::string& dir);

}  // namespace lumi::fuzz
