/*
 * Checks that the mixer's functions are loaded from a shared library at run time, and that a
 * library that is missing or lacks them is refused with a reason.
 */
#include <gtest/gtest.h>

#include "sound/uMixerLibrary.h"

namespace lumi {
namespace {

TEST(MixerLibrary, LoadsTheSystemsMixerWithEveryFunction) {
  std::string error;
  const TMixerLibrary* mix = Mixer(error);
  ASSERT_NE(mix, nullptr) << error;
  EXPECT_NE(mix->OpenAudioDevice, nullptr);
  EXPECT_NE(mix->HookMusicFinished, nullptr);
  // Compares addresses: both calls must hand out the same table.
  EXPECT_EQ(&OpenMixerLibrary(), mix);
}

TEST(MixerLibrary, AFileThatIsNoMixerIsRefusedWithItsReason) {
  struct Row { const char* File; const char* Reason; };
  const Row rows[] = {
      {"libno-such-mixer.so.0", "cannot be loaded"},
      {"libc.so.6", "lacks Mix_Init"},  // loads, but is not the mixer
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.File);
    // A fresh zeroed table, so nothing carries over between rows.
    TMixerLibrary lib{};
    std::string error;
    EXPECT_FALSE(LoadMixerLibrary(r.File, lib, error));
    EXPECT_NE(error.find(r.Reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace lumi
