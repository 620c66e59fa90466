/*
 * Moves an object's members to and from its description section, driven by tables of rows. Each
 * row pairs a key name with accessors generated at compile time from member pointers, and
 * WriteObjectKeys and ReadObjectKeys walk the rows, taking the integer or the text accessors by
 * what the row holds. Rows are read in table order, and a later row may depend on a member that an
 * earlier one has just filled. A kind's accessors downcast without a check, so its table must only
 * meet objects of that kind. Picture file names also depend on the calling thread's current
 * TObjectFileBase.
 */
#include "objects/uObjectKeys.h"

#include <functional>
#include <type_traits>

#include "core/uPaths.h"
#include "core/uTextCodec.h"
#include "objects/uAnimImgObject.h"
#include "objects/uAnimObject.h"
#include "objects/uGifObject.h"
#include "objects/uObjectFileBase.h"
#include "objects/uTextObject.h"

namespace lumi {
namespace {

// The class a member pointer belongs to.
template <typename>
struct TOwnerOf;
// Matches getters as well as data members, since M may be a function type. C is the class that
// declares the member, so a member named through a derived class yields its base.
template <typename C, typename M>
struct TOwnerOf<M C::*> {
  using Type = C;
};
template <auto Member>
using Owner = typename TOwnerOf<decltype(Member)>::Type;

// A row reaches its member through a path of member pointers (the move area's left side
// is two steps). The first step may reach into a kind: a kind's rows are only ever used
// on objects of that kind. A step may be a getter, for keys that are written only.
template <auto First, auto... Rest, typename T>
auto Value(const T& from) {
  // Unchecked downcast when the first step names a member of a kind; for a later step, such as a
  // side of a rectangle, the types already agree.
  const auto& owner = static_cast<const Owner<First>&>(from);
  // The test must be made at compile time: with no steps left, Value has no First to instantiate.
  if constexpr (sizeof...(Rest) == 0) return std::invoke(First, owner);
  else return Value<Rest...>(std::invoke(First, owner));
}

// The writing twin of Value. It returns a reference all the way down, so an assignment changes the
// object itself and not a copy, and it therefore takes data members only.
template <auto First, auto... Rest, typename T>
auto& Ref(T& from) {
  auto& member = static_cast<Owner<First>&>(from).*First;
  if constexpr (sizeof...(Rest) == 0) return member;
  else return Ref<Rest...>(member);
}

// One getter anywhere in the path makes this false, as there is then no storage to assign to.
template <auto... Path>
constexpr bool kSettable = (std::is_member_object_pointer_v<decltype(Path)> && ...);

template <auto... Path>
constexpr TKeyField Int() {
  // The lambdas capture nothing, the path being part of the type, so they convert to plain
  // function pointers and the whole row can be constexpr.
  TKeyField f{kfInteger};
  f.GetInt = [](const TAnimObject& o) { return static_cast<int32_t>(Value<Path...>(o)); };
  // Ref would not compile for a getter, so SetInt then stays null. Such a row has to be krNotRead,
  // because the reader calls the setter without testing it.
  if constexpr (kSettable<Path...>) f.SetInt = [](TAnimObject& o, int32_t v) { Ref<Path...>(o) = v; };
  return f;
}

template <auto... Path>
constexpr TKeyField Bool() {
  TKeyField f{kfBoolean};
  f.GetInt = [](const TAnimObject& o) { return Value<Path...>(o) ? 1 : 0; };
  f.SetInt = [](TAnimObject& o, int32_t v) { Ref<Path...>(o) = v != 0; };
  return f;
}

// Enumerations are one byte: a stored integer keeps its low byte, as a one-byte field
// would, and is written back as that byte's ordinal.
template <auto... Path>
constexpr TKeyField Enum() {
  TKeyField f{kfEnum};
  f.GetInt = [](const TAnimObject& o) { return static_cast<int32_t>(Value<Path...>(o)); };
  f.SetInt = [](TAnimObject& o, int32_t v) {
    auto& member = Ref<Path...>(o);
    // A stored 258 becomes 2 and -1 becomes 255; the next write then gives 2 or 255.
    member = static_cast<std::remove_reference_t<decltype(member)>>(static_cast<uint8_t>(v));
  };
  return f;
}

template <auto... Path>
constexpr TKeyField Edges() {
  // Filling GetText rather than GetInt is what makes HoldsText true and sends the row down the
  // text path.
  TKeyField f{kfEdges};
  f.GetText = [](const TAnimObject& o) { return OffScreenOptToText(Value<Path...>(o)); };
  f.SetText = [](TAnimObject& o, const std::string& s) { Ref<Path...>(o) = OffScreenOptFromText(s); };
  return f;
}

template <auto... Path>
constexpr TKeyField Lines() {
  TKeyField f{kfLines};
  f.GetText = [](const TAnimObject& o) { return EncodeText(JoinTextLines(Value<Path...>(o))); };
  // Decoding comes before splitting because the writer encodes the joined text as a whole.
  // JoinTextLines ends every line with a break, the last one too, so an empty last line is kept
  // apart from no line.
  f.SetText = [](TAnimObject& o, const std::string& s) { Ref<Path...>(o) = SplitTextLines(DecodeText(s)); };
  return f;
}

// Texts kept as they are; a file name is shortened and expanded by the writer and reader.
template <TKeyForm Form, auto... Path>
constexpr TKeyField Text() {
  TKeyField f{Form};
  f.GetText = [](const TAnimObject& o) { return std::string(Value<Path...>(o)); };
  if constexpr (kSettable<Path...>) f.SetText = [](TAnimObject& o, const std::string& s) { Ref<Path...>(o) = s; };
  return f;
}

// The fallback handed to ReadInteger. It is worked out before the key is looked up, so it sees the
// object as the earlier rows left it.
int32_t IntDefault(const TObjectKey& key, const TAnimObject& obj) {
  switch (key.Read) {
    case krCurrent:
      return key.Field.GetInt(obj);
    case krPictureType: {
      // A PNG brings its own transparency; other formats key on their bottom-left pixel.
      const std::string& file = static_cast<const TAnimImgObject&>(obj).Filename();
      // "a.png" gives ttGif, while "a.bmp" or a name without an extension gives ttAuto.
      return UpperCaseAscii(ExtractFileExt(file)) == ".PNG" ? ttGif : ttAuto;
    }
    default:
      return key.Default;
  }
}

// The two rules that ignore the file are settled first: a krNotRead row may have no setter, and
// krAlwaysTrue must win even over a stored 0.
void ReadObjectKey(const TMemIniFile& ini, const std::string& sec, TAnimObject& obj, const TObjectKey& key) {
  const TKeyField& f = key.Field;
  if (key.Read == krNotRead) return;
  if (key.Read == krAlwaysTrue) return f.SetInt(obj, 1);
  if (!key.HoldsText()) return f.SetInt(obj, ini.ReadInteger(sec, key.Name, IntDefault(key, obj)));
  const std::string v = ini.ReadString(sec, key.Name, key.Read == krCurrent ? f.GetText(obj) : key.TextDefault);
  // Expansion also applies to the fallback, so a file name kept by krCurrent goes through the same
  // lookup as a stored one.
  f.SetText(obj, f.Form == kfFileName ? ExpandObjectFileName(v) : v);
}

}  // namespace

// The tables name the objects' protected members, so they live in a friend of the classes.
struct TObjectKeyTable {
  static TObjectKeys Common();
  static TObjectKeys Gif();
  static TObjectKeys Img();
  static TObjectKeys Txt();
};

TObjectKeys TObjectKeyTable::Common() {
  using O = TAnimObject;
  // Static, because the returned span only points at the rows. Default is one int32_t for all
  // integer forms, so true stands as 1; a text row fills it with 0 merely to reach TextDefault.
  static constexpr TObjectKey kKeys[] = {
      {"Left", Int<&O::Left>(), krNotRead},
      {"Top", Int<&O::Top>(), krNotRead},
      {"Width", Int<&O::FWidth>(), krCurrent},
      {"Height", Int<&O::FHeight>(), krCurrent},
      // Stored objects are always drawn scaled, whatever the file says.
      {"Scaled", Bool<&O::FScaled>(), krAlwaysTrue},
      {"MoveAreaRectleft", Int<&O::FMoveAreaRect, &TRect::Left>(), krCurrent},
      {"MoveAreaRecttop", Int<&O::FMoveAreaRect, &TRect::Top>(), krCurrent},
      {"MoveAreaRectright", Int<&O::FMoveAreaRect, &TRect::Right>(), krCurrent},
      {"MoveAreaRectbottom", Int<&O::FMoveAreaRect, &TRect::Bottom>(), krCurrent},
      {"WidthSize", Int<&O::FWidthSize>(), krDefault, 100},
      {"HeightSize", Int<&O::FHeightSize>(), krDefault, 100},
      {"Speed", Int<&O::FSpeed>(), krDefault, 10},
      {"InitialPos", Enum<&O::FInitialPos>(), krNotRead},
      {"InitialDir", Enum<&O::FInitialDir>(), krCurrent},
      {"PosLeftType", Enum<&O::FPosLeftType>(), krDefault, poCustom},
      {"PosTopType", Enum<&O::FPosTopType>(), krDefault, poCustom},
      {"PosLeft", Int<&O::FPosLeft>(), krDefault, 100},
      {"PosTop", Int<&O::FPosTop>(), krDefault, 100},
      {"ObjFacing", Enum<&O::FObjFacing>(), krDefault, fcRight},
      {"Opacity", Int<&O::FOpacity>(), krDefault, 10},
      {"DisplaySec", Int<&O::FDisplaySec>(), krDefault, 0},
      {"DisplayDurationType", Enum<&O::FDisplayDurationType>(), krDefault, ddForever},
      {"DisplayDurationSec", Int<&O::FDisplayDurationSec>(), krDefault, 60},
      {"DIsplayDurationCycle", Int<&O::FDisplayDurationCycle>(), krDefault, 10},
      {"Motion", Enum<&O::FMotion>(), krDefault, mStill},
      {"MotionSpeed", Int<&O::FMotionSpeed>(), krDefault, 10},
      {"MotionAreaType", Enum<&O::FMotionAreaType>(), krDefault, maUseImage},
      {"DirFlip", Bool<&O::FDirFlip>(), krDefault, false},
      {"Redisplay", Bool<&O::FRedisplay>(), krDefault, true},
      {"RedisplayDelay", Int<&O::FRedisplayDelay>(), krDefault, 30},
      {"RedisplayTimes", Int<&O::FRedisplayTimes>(), krDefault, 0},
      {"ResetPos", Bool<&O::FResetPos>(), krDefault, true},
      {"RestrictArea", Bool<&O::FRestrictArea>(), krDefault, true},
      {"OffScreenOpt", Edges<&O::FOffScreenOpt>(), krDefault, 0, "TBLR"},
      {"AppearEffect", Enum<&O::FAppearEffect>(), krDefault, eNone},
      {"AppearEffectDur", Int<&O::FAppearEffectDur>(), krDefault, 2},
      {"DisappearEffect", Enum<&O::FDisappearEffect>(), krDefault, eNone},
      {"DisappearEffectDur", Int<&O::FDisappearEffectDur>(), krDefault, 2},
  };
  return kKeys;
}

// The rows mix members of TAnimImgObject and TGifObject, so the object must really be a
// TGifObject. Here a missing TransparentType is ttGif whatever the file is called.
TObjectKeys TObjectKeyTable::Gif() {
  using I = TAnimImgObject;
  static constexpr TObjectKey kKeys[] = {
      {"ObjType", Text<kfKind, &TAnimObject::ObjType>(), krNotRead},
      {"Filename", Text<kfFileName, &I::FFilename>(), krCurrent},
      {"AnimSpeed", Int<&TGifObject::FAnimSpeed>(), krDefault, 10},
      {"Transparent", Bool<&I::FTransparent>(), krDefault, true},
      {"TransparentType", Enum<&I::FTransparentType>(), krDefault, ttGif},
      {"TransparentColor", Int<&I::FTransparentColor>(), krCurrent},
      {"RefreshFrame", Bool<&TGifObject::FRefreshFrame>(), krDefault, false},
  };
  return kKeys;
}

TObjectKeys TObjectKeyTable::Img() {
  using I = TAnimImgObject;
  // Filename must stay above TransparentType: krPictureType looks at the name just read, and in
  // the other order it would judge by the object's previous file.
  static constexpr TObjectKey kKeys[] = {
      {"ObjType", Text<kfKind, &TAnimObject::ObjType>(), krNotRead},
      {"Filename", Text<kfFileName, &I::FFilename>(), krCurrent},
      {"Transparent", Bool<&I::FTransparent>(), krDefault, true},
      {"TransparentType", Enum<&I::FTransparentType>(), krPictureType},
      {"TransparentColor", Int<&I::FTransparentColor>(), krCurrent},
  };
  return kKeys;
}

// Unlike Filename in the picture kinds, a missing key here resets its member to the row's default
// instead of keeping the current value.
TObjectKeys TObjectKeyTable::Txt() {
  using T = TTextObject;
  static constexpr TObjectKey kKeys[] = {
      {"ObjType", Text<kfKind, &TAnimObject::ObjType>(), krNotRead},
      {"Text", Lines<&T::FText>(), krDefault, 0, ""},
      {"TextColor", Int<&T::FColor>(), krDefault, 16777215},
      {"FontSize", Int<&T::FFontSize>(), krDefault, 20},
      {"Position", Int<&T::FPosition>(), krDefault, 0},
      {"Font", Text<kfName, &T::FFont>(), krDefault, 0, "Arial"},
  };
  return kKeys;
}

TObjectKeys CommonObjectKeys() { return TObjectKeyTable::Common(); }

TObjectKeys ObjectKindKeys(const std::string& objType) {
  if (objType == "GIF") return TObjectKeyTable::Gif();
  if (objType == "IMG") return TObjectKeyTable::Img();
  if (objType == "TXT") return TObjectKeyTable::Txt();
  // An empty span makes the read and write loops do nothing, so an unknown kind is no error here.
  return {};
}

// The pointer leads into a static table and stays valid. One table is searched per call, so a key
// that may be common or a kind's own takes two lookups.
const TObjectKey* FindObjectKey(TObjectKeys keys, const std::string& name) {
  for (const TObjectKey& k : keys)
    if (SameText(k.Name, name)) return &k;
  return nullptr;
}

// The read rule plays no part in writing: krNotRead rows are stored too. A picture in the common
// images folder goes out as its bare name, such as "cat.gif".
void WriteObjectKeys(TMemIniFile& ini, const std::string& sec, const TAnimObject& obj, TObjectKeys keys) {
  for (const TObjectKey& k : keys) {
    if (!k.HoldsText()) {
      ini.WriteInteger(sec, k.Name, k.Field.GetInt(obj));
      continue;
    }
    const std::string v = k.Field.GetText(obj);
    ini.WriteString(sec, k.Name, k.Field.Form == kfFileName ? ShortenObjectFileName(v) : v);
  }
}

// Keys in the section that have no row are ignored, and members without a row keep their values.
void ReadObjectKeys(const TMemIniFile& ini, const std::string& sec, TAnimObject& obj, TObjectKeys keys) {
  for (const TObjectKey& k : keys) ReadObjectKey(ini, sec, obj, k);
}

}  // namespace lumi
