#pragma once
// TWeatherOverlay: rain or snow over the composed frame, between the objects and the
// clock. The engine owns it and calls it as TOverlay says; it is active while the
// engine's weather is switched on (WeatherActive), whatever the project's weather type.
//
// Start makes the effect the weather's WeatherType asks for (1 snow, 2 rain, any other
// none); the engine calls it from SetWeatherActive. Every frame Prepare hands the effect
// the frame's values (elapsed time, the project's weather parameters, MasterSpeed,
// UseTimer, SeamlessMode) and moves its drops or flakes over the frame it was started
// with; Draw then draws them, where they now stand, into the frame it is given (of that
// size). Engine thread only.
#include <cstdint>
#include <memory>

#include "engine/uOverlay.h"
#include "engine/uRain.h"
#include "engine/uSnow.h"

namespace lumi {

class TWeatherParam;

class TWeatherOverlay final : public TOverlay {
public:
  TWeatherOverlay();
  ~TWeatherOverlay() override;

  // Drops the current effect; when on, makes the one weather asks for over frame (the
  // frame Draw will be given).
  void Start(bool on, const TWeatherParam* weather, TBitmap32& frame);
  // Hands the weather's drop or flake count to the effect again and restarts it.
  void Refresh(const TWeatherParam& weather);
  void SetMasterSpeed(int32_t value);
  TSnow* Snow() const { return FSnow.get(); }
  TRain* Rain() const { return FRain.get(); }

  void Init(const TOverlayInputs& in, int32_t width, int32_t height) override;
  bool Active(const TOverlayInputs& in) const override;
  void Prepare(const TOverlayInputs& in, uint32_t elapsedMs) override;
  // Snow: a square around each flake; rain: a box around each streak.
  void Damage(std::vector<TRect>& rects) const override;
  void Draw(TBitmap32& frame, const TOverlayInputs& in) override;

private:
  std::unique_ptr<TSnow> FSnow;
  std::unique_ptr<TRain> FRain;
  // What the last Prepare moved, for Damage and Draw.
  enum class TMoved { None, Snow, Rain };
  TMoved FMoved = TMoved::None;
};

}  // namespace lumi
