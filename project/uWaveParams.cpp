/*
 * Converts wave and weather records to and from fixed byte layouts. WriteTo and ReadFrom of a
 * record must use the same offsets, since these are the stored format. Neither checks a length, so
 * the caller supplies a buffer of at least kSize bytes.
 */
#include "project/uWaveParams.h"

#include <cstring>

#include "core/uByteIO.h"

namespace lumi {

void TWaveParamRec::WriteTo(uint8_t* out) const {
  // Covers bytes 19, 30 and 31, which no field below writes; without it they would keep the
  // buffer's old contents.
  std::memset(out, 0, kSize);
  PutLE32(out + 0, FAmp);
  PutLE32(out + 4, FFreq);
  PutLE32(out + 8, FSpeed);
  PutLE32(out + 12, FDirection);
  out[16] = FHorizontal ? 1 : 0;
  out[17] = FVertical ? 1 : 0;
  out[18] = FPerspective ? 1 : 0;
  PutLE32(out + 20, FRemainder);
  PutLE32(out + 24, FDistortion);
  out[28] = FEnabled ? 1 : 0;
  out[29] = FMirror ? 1 : 0;
}

TWaveParamRec TWaveParamRec::ReadFrom(const uint8_t* in) {
  TWaveParamRec r;
  r.FAmp = GetLE32(in + 0);
  r.FFreq = GetLE32(in + 4);
  r.FSpeed = GetLE32(in + 8);
  r.FDirection = GetLE32(in + 12);
  // A stored 2 reads as true and is written back as 1.
  r.FHorizontal = in[16] != 0;
  r.FVertical = in[17] != 0;
  r.FPerspective = in[18] != 0;
  r.FRemainder = GetLE32(in + 20);
  r.FDistortion = GetLE32(in + 24);
  r.FEnabled = in[28] != 0;
  r.FMirror = in[29] != 0;
  return r;
}

void TWeatherParamRec::WriteTo(uint8_t* out) const {
  // Six 4-byte fields fill all 24 bytes, so no clearing is needed first.
  PutLE32(out + 0, WeatherType);
  PutLE32(out + 4, Param1);
  PutLE32(out + 8, Param2);
  PutLE32(out + 12, Param3);
  PutLE32(out + 16, Param4);
  PutLE32(out + 20, Param5);
}

TWeatherParamRec TWeatherParamRec::ReadFrom(const uint8_t* in) {
  TWeatherParamRec r;
  r.WeatherType = GetLE32(in + 0);
  r.Param1 = GetLE32(in + 4);
  r.Param2 = GetLE32(in + 8);
  r.Param3 = GetLE32(in + 12);
  r.Param4 = GetLE32(in + 16);
  r.Param5 = GetLE32(in + 20);
  return r;
}

void TWaveParam::SetReaderPresets() {
  // Set field by field, because assigning a fresh record would also reset FEnabled and FMirror.
  WaveParamRec.FAmp = 6;
  WaveParamRec.FFreq = 17;
  WaveParamRec.FSpeed = 15;
  WaveParamRec.FDirection = 1;
  WaveParamRec.FHorizontal = false;
  WaveParamRec.FVertical = true;
  WaveParamRec.FPerspective = true;
  WaveParamRec.FRemainder = 360;
  WaveParamRec.FDistortion = 0;
}

}  // namespace lumi
