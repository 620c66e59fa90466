#pragma once
// Wave and weather parameters. A project owns eight TWaveParam objects (one per water
// area) and one TWeatherParam; the project file stores their records byte for byte, the
// engine reads the wave sets every frame through the references in TArrWaveParam.
#include <array>
#include <cstdint>

namespace lumi {

struct TWaveParamRec {
  int32_t FAmp = 0;
  int32_t FFreq = 0;
  int32_t FSpeed = 0;
  int32_t FDirection = 0;
  bool FHorizontal = false;
  bool FVertical = false;
  bool FPerspective = false;
  int32_t FRemainder = 0;
  int32_t FDistortion = 0;
  bool FEnabled = false;
  bool FMirror = false;

  static constexpr int kSize = 32;
  // Exactly 32 bytes, little-endian; padding written as 0, Booleans as 0/1.
  void WriteTo(uint8_t* out) const;
  // A Boolean byte reads true when not 0.
  static TWaveParamRec ReadFrom(const uint8_t* in);
  bool operator==(const TWaveParamRec&) const = default;
};

struct TWeatherParamRec {
  int32_t WeatherType = 0;
  int32_t Param1 = 0;
  int32_t Param2 = 0;
  int32_t Param3 = 0;
  int32_t Param4 = 0;
  int32_t Param5 = 0;

  static constexpr int kSize = 24;
  void WriteTo(uint8_t* out) const;
  static TWeatherParamRec ReadFrom(const uint8_t* in);
  bool operator==(const TWeatherParamRec&) const = default;
};

// One wave set. Fields are written by the main thread only (editing, loading) and read
// by the engine on the same thread, so plain fields suffice.
class TWaveParam {
public:
  TWaveParamRec WaveParamRec;  // all zeros when new

  int32_t Amp() const { return WaveParamRec.FAmp; }
  void SetAmp(int32_t v) { WaveParamRec.FAmp = v; }
  int32_t Freq() const { return WaveParamRec.FFreq; }
  void SetFreq(int32_t v) { WaveParamRec.FFreq = v; }
  int32_t Speed() const { return WaveParamRec.FSpeed; }
  void SetSpeed(int32_t v) { WaveParamRec.FSpeed = v; }
  int32_t Direction() const { return WaveParamRec.FDirection; }
  void SetDirection(int32_t v) { WaveParamRec.FDirection = v; }
  bool Horizontal() const { return WaveParamRec.FHorizontal; }
  void SetHorizontal(bool v) { WaveParamRec.FHorizontal = v; }
  bool Vertical() const { return WaveParamRec.FVertical; }
  void SetVertical(bool v) { WaveParamRec.FVertical = v; }
  bool Perspective() const { return WaveParamRec.FPerspective; }
  void SetPerspective(bool v) { WaveParamRec.FPerspective = v; }
  int32_t Remainder() const { return WaveParamRec.FRemainder; }
  void SetRemainder(int32_t v) { WaveParamRec.FRemainder = v; }
  int32_t Distortion() const { return WaveParamRec.FDistortion; }
  void SetDistortion(int32_t v) { WaveParamRec.FDistortion = v; }
  bool Enabled() const { return WaveParamRec.FEnabled; }
  void SetEnabled(bool v) { WaveParamRec.FEnabled = v; }
  bool Mirror() const { return WaveParamRec.FMirror; }
  void SetMirror(bool v) { WaveParamRec.FMirror = v; }

  // The values a project file reader gives every set before reading (Enabled and
  // Mirror untouched): Amp 6, Freq 17, Speed 15, Direction 1, Vertical, Perspective,
  // Remainder 360, Distortion 0.
  void SetReaderPresets();
};

class TWeatherParam {
public:
  TWeatherParamRec WeatherParamRec;  // all zeros when new

  int32_t WeatherType() const { return WeatherParamRec.WeatherType; }
  void SetWeatherType(int32_t v) { WeatherParamRec.WeatherType = v; }
  int32_t Param1() const { return WeatherParamRec.Param1; }
  void SetParam1(int32_t v) { WeatherParamRec.Param1 = v; }
  int32_t Param2() const { return WeatherParamRec.Param2; }
  void SetParam2(int32_t v) { WeatherParamRec.Param2 = v; }
  int32_t Param3() const { return WeatherParamRec.Param3; }
  void SetParam3(int32_t v) { WeatherParamRec.Param3 = v; }
  int32_t Param4() const { return WeatherParamRec.Param4; }
  void SetParam4(int32_t v) { WeatherParamRec.Param4 = v; }
  int32_t Param5() const { return WeatherParamRec.Param5; }
  void SetParam5(int32_t v) { WeatherParamRec.Param5 = v; }
  // Snow (1) and rain (2) are the types that draw weather; any other draws none.
  bool HasWeather() const { return WeatherType() == 1 || WeatherType() == 2; }
};

constexpr int kWaveSetCount = 8;
// References to the eight wave sets of a project (owned by the project).
using TArrWaveParam = std::array<TWaveParam*, kWaveSetCount>;

constexpr std::array<int32_t, 21> SpeedTable = {10,  20,  30,  45,  50,  60,  70,  75,  80,  90, 100,
                                                120, 140, 160, 180, 200, 220, 240, 360, 480, 500};
// The master speed's range in percent: the ends of the table.
constexpr int32_t kMinSpeed = SpeedTable.front(), kMaxSpeed = SpeedTable.back();

}  // namespace lumi
