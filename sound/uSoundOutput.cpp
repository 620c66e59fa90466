#include "sound/uSoundOutput.h"

#include "platform/uInstanceLock.h"
#include "sound/uMixerSoundOutput.h"

namespace lumi {

std::unique_ptr<TSoundOutput> CreateSoundOutput(TSoundUse use) {
  if (use == TSoundUse::suPreview) return std::make_unique<TSilentSoundOutput>();
  return std::make_unique<TMixerSoundOutput>(SoundOwnerLockPath());
}

}  // namespace lumi
