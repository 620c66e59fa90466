#pragma once
// The keys of the object description, as tables: the common keys every object stores and
// the keys of each kind. One row names a key, the member it stores, how the member is
// written (its form) and how a read fills it (its read rule and default). Rows stand in
// written order.
//
// Who uses them: the objects write their section with WriteObjectKeys (GetData) and read
// it with ReadObjectKeys (SetData, CreateObjectsFromData), a kind's own keys first and then
// the common ones; the studio's scene command asks which keys an object section may hold
// and which of them hold texts. All on the main thread while no object plays.
#include <cstdint>
#include <span>
#include <string>

#include "core/uIniFiles.h"

namespace lumi {

class TAnimObject;

// How a member is written and read.
enum TKeyForm : uint8_t {
  kfInteger,   // decimal
  kfBoolean,   // "1" / "0"; any integer other than 0 reads as true
  kfEnum,      // the ordinal; a read keeps the low byte, as a one-byte field would
  kfEdges,     // a set of edges as the letters T, B, L, R
  kfKind,      // the kind's name: decides the kind, never read into a member
  kfFileName,  // a picture file, shortened on writing and expanded on reading
  kfLines,     // caption lines, joined and encoded
  kfName,      // a text kept as its bytes
};

// What a read takes when the key is missing or its integer does not parse.
enum TKeyRead : uint8_t {
  krDefault,      // the row's default
  krCurrent,      // the value the member already holds
  krNotRead,      // written for the studio, never read back
  krAlwaysTrue,   // the member becomes true whatever is stored
  krPictureType,  // ttGif when the file name read before ends in ".png" (any case), else ttAuto
};

// Reaches one member of an object as the integer (integer, Boolean, enumeration forms)
// or the text (the other forms) that the description holds. A setter is missing where
// the key is never read.
struct TKeyField {
  TKeyForm Form;
  int32_t (*GetInt)(const TAnimObject&) = nullptr;
  void (*SetInt)(TAnimObject&, int32_t) = nullptr;
  std::string (*GetText)(const TAnimObject&) = nullptr;
  void (*SetText)(TAnimObject&, const std::string&) = nullptr;
};

struct TObjectKey {
  const char* Name;
  TKeyField Field;
  TKeyRead Read;
  int32_t Default = 0;            // integer forms read by krDefault
  const char* TextDefault = "";   // text forms read by krDefault

  bool HoldsText() const { return Field.GetText != nullptr; }
};

using TObjectKeys = std::span<const TObjectKey>;

// The keys every object stores, written before its kind's keys.
TObjectKeys CommonObjectKeys();
// The keys of the kind named "GIF", "IMG" or "TXT" (exact case); empty for any other name.
TObjectKeys ObjectKindKeys(const std::string& objType);
// The row of key `name` (letter case ignored, as the description's reader does), or null.
const TObjectKey* FindObjectKey(TObjectKeys keys, const std::string& name);

// Writes the keys' values of obj into section sec.
void WriteObjectKeys(TMemIniFile& ini, const std::string& sec, const TAnimObject& obj, TObjectKeys keys);
// Reads the keys of section sec into obj, row by row.
void ReadObjectKeys(const TMemIniFile& ini, const std::string& sec, TAnimObject& obj, TObjectKeys keys);

}  // namespace lumi
