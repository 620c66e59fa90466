#pragma once
// TWaterTables: the tables the water pass reads, built when rendering starts and rebuilt
// only when the mask, the distortion or the picture changes: the mask fitted to the
// picture, each pixel's wave set (the area table) and the runs of equal set along every
// row (engine/uMaskRuns.h), the rows each set's area spans, the mirror picture and the
// source rows (the picture, or the mirror picture where a set mirrors), and each set's
// distortion offsets.
//
// Contract. Owned by TAnimEngine, engine thread only. Start(picture, mask, sets) once the
// frame has the picture's size (InitRender), then RefreshMask and RefreshDistortion;
// after that any of RefreshMask, RefreshDistortion, BuildMirror and RefreshMirror again
// at any time between frames. The picture and the mask are borrowed (the project
// outlives the engine); a mask of another size than the picture is stretched to it
// (nearest pixel) into a copy of the tables' own. Nothing here allocates per frame.
#include <array>
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "engine/uMaskRuns.h"
#include "engine/uWaveModel.h"
#include "engine/uWavePhase.h"
#include "project/uWaveParams.h"

namespace lumi {

class TWaterTables {
public:
  // The picture's size and rows, the mask (fitted), and the mirror picture when a set
  // mirrors.
  void Start(const TBitmap32& picture, TBitmap32& mask, const TArrWaveParam& sets);
  // The area table, the runs, the rows each set spans, the rows the water pass may write
  // and the clean rows, from the mask as it is now.
  void RefreshMask();
  // New distortion offsets for every set (draws from the process-wide generator).
  void RefreshDistortion(const TArrWaveParam& sets);
  // The mirror picture from the picture, and the source rows from it.
  void BuildMirror(const TArrWaveParam& sets);
  // The picture changed: the mirror picture made again from it.
  void RefreshMirror(const TArrWaveParam& sets);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const TBitmap32& Picture() const { return *FPicture; }
  bool Mirror() const { return FMirror; }
  const TMaskRuns& Runs() const { return FRuns; }
  // A row without water is never written by the water pass, so there the water frame is
  // the picture.
  bool Wet(int y) const { return !FRuns.Row(y).empty(); }
  // Per row: the picture's row where the water pass writes none, else null.
  const std::vector<const TColor32*>& CleanRows() const { return FCleanRows; }
  // The rows the water pass may write (a displaced pixel lands in a row whose mask has its
  // set).
  const std::vector<TRowSpan>& WaterSpans() const { return FWaterSpans; }
  // The first and last row of each set's area (first > last: none).
  const TIntParam& FirstY() const { return FSMaskY; }
  const TIntParam& LastY() const { return FEMaskY; }
  // The area table: rows of Width() entries, each pixel's set or -1 where dry, with one
  // entry more past the end.
  const int16_t* Areas() const { return FMaskBuff2Data.data(); }
  const int16_t* AreaRow(int y) const { return FMaskBuff2[Ix(y)]; }
  // Row y of what the water samples: the picture, or the mirror picture.
  const TColor32* SourceRow(int y) const { return FImgBuff[Ix(y)]; }
  bool HasDistortion(size_t k) const { return FHasDistortion[k]; }
  const int32_t* Distortion(size_t k) const { return FRandBuff[k].data(); }

private:
  int32_t FWidth = 0, FHeight = 0;
  const TBitmap32* FPicture = nullptr;
  TBitmap32 FImgMirror;
  const TBitmap32* FMask = nullptr;
  TBitmap32 FMaskFit;  // the mask stretched to the picture's size when they differ
  bool FMirror = false;
  std::vector<const TColor32*> FMaskBuff;
  std::vector<int16_t> FMaskBuff2Data;
  std::vector<int16_t*> FMaskBuff2;
  std::vector<const TColor32*> FImgBuff;
  std::vector<TColor32*> FMirrorBuff;
  std::array<std::vector<int32_t>, kWaveSetSlots> FRandBuff;
  std::array<bool, kWaveSetSlots> FHasDistortion{};  // some offset of the set is not 0
  TIntParam FSMaskY{}, FEMaskY{};
  TMaskRuns FRuns;
  std::vector<TRowSpan> FWaterSpans;
  std::vector<const TColor32*> FCleanRows;
};

}  // namespace lumi
