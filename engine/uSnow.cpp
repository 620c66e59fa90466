#include "engine/uSnow.h"

namespace lumi {

void TSnow::Init() {}
void TSnow::RenderSnow() {}

}  // namespace lumi
