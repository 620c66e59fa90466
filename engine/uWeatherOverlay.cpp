/*
 * Runs a snow or a rain effect over the frame. Start makes at most one of them, Prepare copies the
 * frame's settings into it and steps it, and Damage and Draw act on whichever one Prepare recorded
 * in FMoved. Start leaves FMoved as it was, so a Prepare has to come between a Start and the next
 * Damage or Draw.
 */
#include "engine/uWeatherOverlay.h"

#include <algorithm>

#include "project/uZQProject.h"

namespace lumi {

TWeatherOverlay::TWeatherOverlay() = default;
TWeatherOverlay::~TWeatherOverlay() = default;

void TWeatherOverlay::Start(bool on, const TWeatherParam* weather, TBitmap32& frame) {
  // Both go first, so switching off, a null weather or a type other than 1 and 2 leaves no effect.
  FSnow.reset();
  FRain.reset();
  if (!on || weather == nullptr) return;
  const TWeatherParam& w = *weather;
  if (w.WeatherType() == 1) {
    FSnow = std::make_unique<TSnow>();
    FSnow->SetBitmap(&frame);
    FSnow->SetSnowCount(w.Param1());
    FSnow->Init();
  } else if (w.WeatherType() == 2) {
    FRain = std::make_unique<TRain>();
    // Holds for this Init; the first Prepare that steps the rain replaces it with Param4.
    FRain->MasterLength = 10;
    FRain->SetBitmap(&frame);
    FRain->SetRainCount(w.Param1());
    FRain->Init();
  }
}

void TWeatherOverlay::Refresh(const TWeatherParam& weather) {
  const int32_t n = weather.Param1();
  if (FSnow) {
    FSnow->SetSnowCount(n);
    FSnow->Init();
  }
  if (FRain) {
    FRain->SetRainCount(n);
    FRain->Init();
  }
}

void TWeatherOverlay::SetMasterSpeed(int32_t value) {
  if (FSnow) FSnow->MasterSpeed = value;
  if (FRain) FRain->MasterSpeed = value;
}

// The effects keep the frame they were started with; the size needs nothing more.
void TWeatherOverlay::Init(const TOverlayInputs& in, int32_t width, int32_t height) {
  (void)in;
  (void)width;
  (void)height;
}

bool TWeatherOverlay::Active(const TOverlayInputs& in) const { return in.WeatherActive; }

void TWeatherOverlay::Damage(std::vector<TRect>& rects) const {
  if (FMoved == TMoved::Snow) {
    // Each flake's own box: most flakes are a few pixels across.
    FSnow->FlakeBoxes(rects);
  } else if (FMoved == TMoved::Rain) {
    // Each streak's box: restoring a thousand small boxes costs far less than the frame.
    FRain->StreakBounds(rects);
  }
}

void TWeatherOverlay::Prepare(const TOverlayInputs& in, uint32_t elapsedMs) {
  // Cleared first, so a frame that steps nothing also reports no boxes and draws nothing.
  FMoved = TMoved::None;
  if (in.Project == nullptr) return;
  const TWeatherParam& w = in.Project->Weather();
  // The effect Start made must match the project's present type: after a change from 1 to 2
  // nothing moves until Start runs again.
  if (w.WeatherType() == 1 && FSnow) {
    FSnow->RenderTime = static_cast<int32_t>(elapsedMs);
    FSnow->MasterSpeed = in.MasterSpeed;
    FSnow->Speed = w.Param2();
    FSnow->Opacity = w.Param5();
    FSnow->SnowSize = std::min(w.Param3(), 8);
    FSnow->UseTimer = in.UseTimer;
    FSnow->SeamlessMode = in.SeamlessMode;
    FSnow->Step();
    FMoved = TMoved::Snow;
  } else if (w.WeatherType() == 2 && FRain) {
    FRain->RenderTime = static_cast<int32_t>(elapsedMs);
    FRain->MasterSpeed = in.MasterSpeed;
    FRain->Speed = w.Param2();
    FRain->MasterLength = w.Param4();
    FRain->Opacity = w.Param5();
    // The remainder keeps Param3's sign, so the result lies in -179..539: 400 gives 140, -90 gives
    // 270.
    FRain->Direction = 180 - w.Param3() % 360;  // only its cosine counts; any stored value is safe
    FRain->UseTimer = in.UseTimer;
    FRain->Step();
    FMoved = TMoved::Rain;
  }
}

void TWeatherOverlay::Draw(TBitmap32& frame, const TOverlayInputs& in) {
  (void)in;
  if (FMoved == TMoved::Snow) {
    FSnow->SetBitmap(&frame);
    FSnow->DrawSnow();
  } else if (FMoved == TMoved::Rain) {
    FRain->SetBitmap(&frame);
    FRain->DrawRain();
  }
}

}  // namespace lumi
