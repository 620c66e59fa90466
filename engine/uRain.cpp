#include "engine/uRain.h"

namespace lumi {

void TRain::Init() {}
void TRain::RenderRain() {}

}  // namespace lumi
