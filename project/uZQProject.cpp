#include "project/uZQProject.h"

#include "core/uErrors.h"

namespace lumi {

TProject::TProject() { MakeParts(); }
TProject::~TProject() = default;

void TProject::MakeParts() {
  FImage.SetSize(0, 0);
  FThumbnail.SetSize(0, 0);
  FMask.SetSize(0, 0);
  for (size_t i = 0; i < FWaveParams.size(); ++i) {
    FWaveParams[i] = std::make_unique<TWaveParam>();
    FWaveParamRefs[i] = FWaveParams[i].get();
  }
  FWeatherParam = std::make_unique<TWeatherParam>();
  FObjects = std::make_unique<TAnimObjects>();
  FExtraInfo = std::make_unique<TExtraInfo>();
}

// PLACEHOLDERS: the project-file work replaces everything below.
void TProject::New() {}
bool TProject::LoadFromFile(const std::string&) { FLastError = "not implemented"; return false; }
bool TProject::LoadHeaderFromFile(const std::string&) { return false; }
void TProject::SaveToFile(const std::string&) { throw ELumiError("not implemented"); }
void TProject::InsertImageFromFile(const std::string&, bool) { throw ELumiError("not implemented"); }
void TProject::ClearSound() {}
std::string TProject::GetSoundFile(const std::string& f) { return f; }
int32_t TProject::SoundEffectCount() const { return 0; }
std::string TExtraInfo::ToText() const { return {}; }
void TExtraInfo::FromText(const std::string&) {}
void ResizeProject(bool, TProject&, int32_t, int32_t) {}

}  // namespace lumi
