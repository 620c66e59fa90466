#include "sound/uSoundOutput.h"

namespace lumi {

std::unique_ptr<TSoundOutput> CreateSoundOutput() {
  // No audio service is wired in yet: every run is silent.
  return std::make_unique<TSilentSoundOutput>();
}

}  // namespace lumi
