/*
 * Numbers effect slots for the silent output and chooses which output a run gets.
 */
#include "sound/uSoundOutput.h"

#include "core/uErrors.h"
#include "platform/uInstanceLock.h"
#include "project/uFileIO.h"
#include "sound/uMixerSoundOutput.h"

namespace lumi {

int TSilentSoundOutput::AddSound(const std::string& fileName) {
  // The check comes before the count grows, so a refused call leaves it unchanged.
  if (FCount >= kSoundSlots)
    throw ELumiError(fileName + ": no free sound slot (at most " + std::to_string(kSoundSlots) + ")");
  return FCount++;
}

std::unique_ptr<TSoundOutput> CreateSoundOutput(TSoundUse use) {
  if (use == TSoundUse::suPreview) return std::make_unique<TSilentSoundOutput>();
  return std::make_unique<TMixerSoundOutput>(SoundOwnerLockPath());
}

}  // namespace lumi
