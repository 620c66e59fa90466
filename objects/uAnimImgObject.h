#pragma once
// TAnimImgObject: the base of the two bitmap kinds (TImgObject, TGifObject): the picture
// file and its transparency settings; and what those kinds share about their pictures:
// stored Windows colours, and the warning about a file an object plays without.
//
// Who calls what: the player points image and GIF objects at their extracted files
// (SetFilename). The settings change only on the main thread while the motion thread is
// paused (objects/uAnimObject.h).
#include <cstdint>
#include <string>

#include "core/uBitmap32.h"
#include "objects/uAnimObject.h"

namespace lumi {

enum TTransparentType : uint8_t { ttGif, ttAuto, ttManual };

class TAnimImgObject : public TAnimObject {
public:
  // Full path of the picture file.
  const std::string& Filename() const { return FFilename; }
  void SetFilename(const std::string& v) { FFilename = v; }
  TColor32 BackgroundColor() const { return FBackgroundColor; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; }
  TTransparentType TransparentType() const { return FTransparentType; }
  void SetTransparentType(TTransparentType v) { FTransparentType = v; }
  // Windows colour 0x00BBGGRR; negative values name system colours and are kept as stored.
  int32_t TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(int32_t v) { FTransparentColor = v; }

protected:
  friend struct TObjectKeyTable;

  std::string FFilename;
  TColor32 FBackgroundColor = 0;  // key colour: pixels of exactly this value are not drawn
  bool FTransparent = false;
  TTransparentType FTransparentType = ttGif;
  int32_t FTransparentColor = 0;
};

// A stored Windows colour (0x00BBGGRR, or 0x80000000 | index for a system colour, which
// takes the stock Windows value) as 0x00BBGGRR.
uint32_t ResolveWinColor(int32_t color);

// A warning about one object's file on stderr; the scene plays on without it.
void WarnObjectFile(const std::string& fileName, const std::string& why);

}  // namespace lumi
