// The object model and its description text: the list, every kind's keys and defaults,
// the exact written form and byte-for-byte round trips.
#include "objects/uAnimImgObject.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uGifObject.h"
#include "objects/uImgObject.h"
#include "objects/uObjectFileBase.h"
#include "objects/uTextObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/uFolders.h"
#include "core/uTextCodec.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

using namespace lumi;
using lumi::test::TEnvGuard;
using lumi::test::TTempDir;

namespace {

// CR LF joined lines, each followed by CR LF.
std::string CrLf(std::initializer_list<const char*> lines) {
  // The break is added after the last line too, so the result can be joined directly to another
  // section. An empty string in the list becomes a blank line, which is how ProgramWrittenText
  // ends its sections.
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// Every test gets its own common folder, so file-name lookups are predictable.
class ObjectTest : public ::testing::Test {
protected:
  // Must stay declared before FData: members are constructed in declaration order, and FData's
  // initializer already calls FTemp.Path().
  TTempDir FTemp;
  // "data" is appended without a separator, so this and Images() rely on Path() ending in a slash.
  // Images() has to name the same folder under this root, because the file-name tests compare
  // whole paths against it.
  TEnvGuard FData{"XDG_DATA_HOME", FTemp.Path() + "data"};
  std::string Images() const { return FTemp.Path() + "data/Quorvane/Common/images/"; }
};

// The comparison is exact, and whatever is neither "IMG" nor "GIF" becomes a text object. A
// misspelt type in a test table therefore gives a TTextObject and not a null pointer.
std::unique_ptr<TAnimObject> MakeKind(const std::string& type) {
  if (type == "IMG") return std::make_unique<TImgObject>();
  if (type == "GIF") return std::make_unique<TGifObject>();
  return std::make_unique<TTextObject>();
}

// Taking the types in list order lets one comparison check the count, the kinds and the order
// together.
std::vector<std::string> Types(const TAnimObjects& list) {
  std::vector<std::string> t;
  for (int32_t i = 0; i < list.Count(); ++i) t.push_back(list.Objects(i)->ObjType());
  return t;
}

// The value of key in the text of one section ("" when absent).
std::string KeyValue(const std::string& section, const std::string& key) {
  // Looks in the first section and nowhere else, so it suits the text of a single object. An
  // absent key and a key stored empty both give "", so a comparison with "" cannot tell the two
  // apart.
  TMemIniFile ini;
  ini.SetText(section);
  const auto sections = ini.ReadSections();
  return sections.empty() ? "" : ini.ReadString(sections[0], key, "");
}

// Lets a test place an object as the motion code would, to check the computed position.
class TProbe : public TTextObject {
public:
  // Writes the inherited scale factors and object size directly, without Init or Play. The anchor
  // is not set here; the caller adds it with SetDblLeft and SetDblTop.
  void Place(double scaleX, double scaleY, int32_t objW, int32_t objH) {
    FWidthScale = scaleX;
    FHeightScale = scaleY;
    FObjWidth = objW;
    FObjHeight = objH;
  }
};

}  // namespace

// ---------------------------------------------------------------- the list

TEST_F(ObjectTest, CreateObjectsFromDataPicksSectionsByNumberAndExactType) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> types;
  } cases[] = {
      {"empty text", "", {}},
      {"no sections", CrLf({"ObjType=GIF", "; comment"}), {}},
      {"one of each, in number order", CrLf({"[Obj2]", "ObjType=IMG", "[Obj0]", "ObjType=TXT", "[Obj1]", "ObjType=GIF"}),
       {"TXT", "GIF", "IMG"}},
      {"type is case-sensitive", CrLf({"[Obj0]", "ObjType=gif", "[Obj1]", "ObjType=Img", "[Obj2]", "ObjType=TXT"}),
       {"TXT"}},
      {"unknown or missing type", CrLf({"[Obj0]", "ObjType=BMP", "[Obj1]", "Motion=1", "[Obj2]", "ObjType="}), {}},
      {"spaces around = and the line dropped", CrLf({"  [ Obj0 ]  ", "  objtype  =  GIF  "}), {"GIF"}},
      {"section names ignore case", CrLf({"[OBJ0]", "ObjType=IMG"}), {"IMG"}},
      {"leading zeros name another section", CrLf({"[Obj00]", "ObjType=IMG"}), {}},
      {"Obj101 ignored even alone", CrLf({"[Obj101]", "ObjType=GIF"}), {}},
      {"Obj100 is the last one read", CrLf({"[Obj100]", "ObjType=TXT", "[Obj101]", "ObjType=GIF"}), {"TXT"}},
      {"LF line ends", "[Obj0]\nObjType=GIF\n", {"GIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAnimObjects list;
    list.Add(std::make_unique<TTextObject>());  // replaced, not appended to
    list.CreateObjectsFromData(c.text);
    // Comparing the whole type list also shows that sections are taken by ascending number and not
    // by their place in the text: Obj2, Obj0, Obj1 come out as TXT, GIF, IMG.
    EXPECT_EQ(Types(list), c.types);
    // The index is the place in the list, not the number in the section name. The object read from
    // [Obj100] alone gets index 0.
    for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Objects(i)->ObjIndex(), i);
  }
}

// The type is taken from the section that was found, but the other keys are read from the section
// named by the object's list index. Here the IMG of Obj2 lands at index 1 and reads Obj1, so
// Opacity=7, WidthSize=50 and the file name do not reach it.
TEST_F(ObjectTest, AGapMakesTheNextObjectReadTheSectionOfItsListIndex) {
  const std::string text = CrLf({"[Obj0]", "ObjType=GIF", "Opacity=3", "[Obj2]", "ObjType=IMG", "Opacity=7",
                                 "WidthSize=50", "Filename=pic.png"});
  TAnimObjects list;
  list.CreateObjectsFromData(text);
  ASSERT_EQ(Types(list), (std::vector<std::string>{"GIF", "IMG"}));
  EXPECT_EQ(list.Objects(0)->Opacity(), 3);
  // The cast is valid because the ASSERT above ends the test unless entry 1 reports the type IMG.
  auto* img = static_cast<TImgObject*>(list.Objects(1));
  EXPECT_EQ(img->ObjIndex(), 1);
  // Section Obj1 does not exist: every key takes its default.
  EXPECT_EQ(img->Opacity(), 10);
  EXPECT_EQ(img->WidthSize(), 100);
  // A missing Filename leaves the empty name, and the lookup turns an empty name into the images
  // folder itself. That path has no .png extension, hence ttAuto below.
  EXPECT_EQ(img->Filename(), Images());
  EXPECT_EQ(img->TransparentType(), ttAuto);
}

TEST_F(ObjectTest, SaveAsDataOfAnEmptyListIsEmpty) {
  TAnimObjects list;
  EXPECT_EQ(list.SaveAsData(), "");
  list.CreateObjectsFromData("");
  EXPECT_EQ(list.SaveAsData(), "");
}

TEST_F(ObjectTest, AddNumbersObjectsAndDeleteRenumbersTheRest) {
  TAnimObjects list;
  for (const char* t : {"GIF", "IMG", "TXT"}) list.Add(MakeKind(t));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list.Objects(i)->ObjIndex(), i);
  // The two opacities mark the objects, so that after renumbering, saving and loading the test can
  // tell that the values travelled with their objects and not just that the types are in order.
  list.Objects(1)->SetOpacity(4);
  list.Objects(2)->SetOpacity(6);

  // Removing entry 0 moves the IMG from 1 to 0 and the TXT from 2 to 1, and their stored indices
  // have to follow because they choose the section names written below.
  list.Delete(0);
  ASSERT_EQ(Types(list), (std::vector<std::string>{"IMG", "TXT"}));
  EXPECT_EQ(list.Objects(0)->ObjIndex(), 0);
  EXPECT_EQ(list.Objects(1)->ObjIndex(), 1);

  // Written under their new numbers, and read back in the same order.
  const std::string text = list.SaveAsData();
  EXPECT_NE(text.find("[Obj0]\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Obj1]\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[Obj2]"), std::string::npos);
  TAnimObjects back;
  back.CreateObjectsFromData(text);
  ASSERT_EQ(Types(back), (std::vector<std::string>{"IMG", "TXT"}));
  EXPECT_EQ(back.Objects(0)->Opacity(), 4);
  EXPECT_EQ(back.Objects(1)->Opacity(), 6);

  list.Delete(1);
  EXPECT_EQ(Types(list), (std::vector<std::string>{"IMG"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ObjectTest, DeleteInTheMiddleRenumbersOnlyLaterObjects) {
  TAnimObjects list;
  for (const char* t : {"GIF", "IMG", "TXT", "GIF"}) list.Add(MakeKind(t));
  // The addresses are kept to show that Delete moves the entries but not the objects: after
  // removing entry 1, the former entry 3 is the same object at place 2, with index 2.
  TAnimObject* first = list.Objects(0);
  TAnimObject* last = list.Objects(3);
  list.Delete(1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Objects(0), first);
  EXPECT_EQ(list.Objects(2), last);
  EXPECT_EQ(last->ObjIndex(), 2);
  EXPECT_EQ(Types(list), (std::vector<std::string>{"GIF", "TXT", "GIF"}));
}

TEST_F(ObjectTest, SwapExchangesEntriesAndIndices) {
  TAnimObjects list;
  for (const char* t : {"GIF", "IMG", "TXT"}) list.Add(MakeKind(t));
  // Holding both pointers lets the test check the entry and the stored index separately. If Swap
  // exchanged the entries alone, the indices would no longer match the list places, and those
  // indices name the sections on saving.
  TAnimObject* a = list.Objects(0);
  TAnimObject* c = list.Objects(2);
  list.Swap(0, 2);
  EXPECT_EQ(list.Objects(0), c);
  EXPECT_EQ(list.Objects(2), a);
  EXPECT_EQ(c->ObjIndex(), 0);
  EXPECT_EQ(a->ObjIndex(), 2);
  EXPECT_EQ(list.Objects(1)->ObjIndex(), 1);
  // Swapping an entry with itself is allowed and has to leave its index as it was.
  list.Swap(1, 1);
  EXPECT_EQ(list.Objects(1)->ObjIndex(), 1);
  // Drawing order is list order, and the text follows it.
  TAnimObjects back;
  back.CreateObjectsFromData(list.SaveAsData());
  EXPECT_EQ(Types(back), (std::vector<std::string>{"TXT", "IMG", "GIF"}));
}

// ---------------------------------------------------------------- keys and defaults

namespace {

// One integer-valued key: its default when missing or unparsable ("current" keys keep the
// field's value instead), a value to read, and the field.
struct IntKey {
  const char* key;
  bool current;      // the default is the field's current value
  int32_t def;       // the default otherwise
  const char* value; // a stored value
  int32_t read;      // what that value reads as
  // Enumerations and booleans are converted to int32_t, so one comparison serves every row of the
  // tables.
  std::function<int32_t(TAnimObject&)> get;
  // Set just for the "current" rows and nullptr in the others. Callers test current first, since
  // calling an empty std::function throws std::bad_function_call.
  std::function<void(TAnimObject&, int32_t)> set;
};

// The 33 common keys that are both read and written as plain integers. Left, Top, Scaled,
// InitialPos and OffScreenOpt follow other rules and have tests of their own; with them the common
// part has the 38 keys that KindKeysFollowTheCommonKeysInTheirOrder counts.
std::vector<IntKey> CommonKeys() {
  using O = TAnimObject;
  // Where a row has a fixed default, its stored value differs from it, so a key that is not read
  // shows up as a failure. New rows should keep to this. The setters for the area change one side
  // of a copy and store it whole, leaving the other three sides alone.
  return {
      {"Width", true, 0, "640", 640, [](O& o) { return o.Width(); }, [](O& o, int32_t v) { o.SetWidth(v); }},
      {"Height", true, 0, "-480", -480, [](O& o) { return o.Height(); }, [](O& o, int32_t v) { o.SetHeight(v); }},
      {"MoveAreaRectleft", true, 0, "11", 11, [](O& o) { return o.MoveAreaRect().Left; },
       [](O& o, int32_t v) { TRect r = o.MoveAreaRect(); r.Left = v; o.SetMoveAreaRect(r); }},
      {"MoveAreaRecttop", true, 0, "12", 12, [](O& o) { return o.MoveAreaRect().Top; },
       [](O& o, int32_t v) { TRect r = o.MoveAreaRect(); r.Top = v; o.SetMoveAreaRect(r); }},
      {"MoveAreaRectright", true, 0, "813", 813, [](O& o) { return o.MoveAreaRect().Right; },
       [](O& o, int32_t v) { TRect r = o.MoveAreaRect(); r.Right = v; o.SetMoveAreaRect(r); }},
      {"MoveAreaRectbottom", true, 0, "614", 614, [](O& o) { return o.MoveAreaRect().Bottom; },
       [](O& o, int32_t v) { TRect r = o.MoveAreaRect(); r.Bottom = v; o.SetMoveAreaRect(r); }},
      {"WidthSize", false, 100, "150", 150, [](O& o) { return o.WidthSize(); }, nullptr},
      {"HeightSize", false, 100, "75", 75, [](O& o) { return o.HeightSize(); }, nullptr},
      {"Speed", false, 10, "70", 70, [](O& o) { return o.Speed(); }, nullptr},
      {"InitialDir", true, 0, "6", 6, [](O& o) { return static_cast<int32_t>(o.InitialDir()); },
       [](O& o, int32_t v) { o.SetInitialDir(static_cast<TDirection>(v)); }},
      {"PosLeftType", false, 0, "5", 5, [](O& o) { return static_cast<int32_t>(o.PosLeftType()); }, nullptr},
      {"PosTopType", false, 0, "3", 3, [](O& o) { return static_cast<int32_t>(o.PosTopType()); }, nullptr},
      {"PosLeft", false, 100, "-40", -40, [](O& o) { return o.PosLeft(); }, nullptr},
      {"PosTop", false, 100, "345", 345, [](O& o) { return o.PosTop(); }, nullptr},
      {"ObjFacing", false, 1, "0", 0, [](O& o) { return static_cast<int32_t>(o.ObjFacing()); }, nullptr},
      {"Opacity", false, 10, "3", 3, [](O& o) { return o.Opacity(); }, nullptr},
      {"DisplaySec", false, 0, "4", 4, [](O& o) { return o.DisplaySec(); }, nullptr},
      {"DisplayDurationType", false, 0, "2", 2, [](O& o) { return static_cast<int32_t>(o.DisplayDurationType()); },
       nullptr},
      {"DisplayDurationSec", false, 60, "5", 5, [](O& o) { return o.DisplayDurationSec(); }, nullptr},
      {"DIsplayDurationCycle", false, 10, "3", 3, [](O& o) { return o.DisplayDurationCycle(); }, nullptr},
      {"Motion", false, 0, "9", 9, [](O& o) { return static_cast<int32_t>(o.Motion()); }, nullptr},
      {"MotionSpeed", false, 10, "17", 17, [](O& o) { return o.MotionSpeed(); }, nullptr},
      {"MotionAreaType", false, 0, "1", 1, [](O& o) { return static_cast<int32_t>(o.MotionAreaType()); }, nullptr},
      {"DirFlip", false, 0, "1", 1, [](O& o) { return static_cast<int32_t>(o.DirFlip()); }, nullptr},
      {"Redisplay", false, 1, "0", 0, [](O& o) { return static_cast<int32_t>(o.Redisplay()); }, nullptr},
      {"RedisplayDelay", false, 30, "12", 12, [](O& o) { return o.RedisplayDelay(); }, nullptr},
      {"RedisplayTimes", false, 0, "8", 8, [](O& o) { return o.RedisplayTimes(); }, nullptr},
      {"ResetPos", false, 1, "0", 0, [](O& o) { return static_cast<int32_t>(o.ResetPos()); }, nullptr},
      {"RestrictArea", false, 1, "0", 0, [](O& o) { return static_cast<int32_t>(o.RestrictArea()); }, nullptr},
      {"AppearEffect", false, 0, "1", 1, [](O& o) { return static_cast<int32_t>(o.AppearEffect()); }, nullptr},
      {"AppearEffectDur", false, 2, "5", 5, [](O& o) { return o.AppearEffectDur(); }, nullptr},
      {"DisappearEffect", false, 0, "1", 1, [](O& o) { return static_cast<int32_t>(o.DisappearEffect()); }, nullptr},
      {"DisappearEffectDur", false, 2, "7", 7, [](O& o) { return o.DisappearEffectDur(); }, nullptr},
  };
}

std::vector<IntKey> ImgKeys() {
  // The rows below capture this helper by value, because their functions outlive this call and a
  // reference would dangle. The cast holds as long as these rows are applied to objects that
  // MakeKind made for "IMG"; the other two tables work the same way.
  auto img = [](TAnimObject& o) -> TImgObject& { return static_cast<TImgObject&>(o); };
  return {
      {"Transparent", false, 1, "0", 0, [=](TAnimObject& o) { return static_cast<int32_t>(img(o).Transparent()); },
       nullptr},
      // The default depends on the file name (see the PNG test); the file here is a BMP.
      {"TransparentType", false, 1, "2", 2,
       [=](TAnimObject& o) { return static_cast<int32_t>(img(o).TransparentType()); }, nullptr},
      {"TransparentColor", true, 0, "255", 255, [=](TAnimObject& o) { return img(o).TransparentColor(); },
       [=](TAnimObject& o, int32_t v) { img(o).SetTransparentColor(v); }},
  };
}

std::vector<IntKey> GifKeys() {
  auto gif = [](TAnimObject& o) -> TGifObject& { return static_cast<TGifObject&>(o); };
  // TransparentType has the fixed default 0 here, while for an IMG it depends on the file name.
  // The negative TransparentColor checks that colours are read and written as signed 32-bit
  // numbers.
  return {
      {"AnimSpeed", false, 10, "20", 20, [=](TAnimObject& o) { return gif(o).AnimSpeed(); }, nullptr},
      {"Transparent", false, 1, "0", 0, [=](TAnimObject& o) { return static_cast<int32_t>(gif(o).Transparent()); },
       nullptr},
      {"TransparentType", false, 0, "2", 2,
       [=](TAnimObject& o) { return static_cast<int32_t>(gif(o).TransparentType()); }, nullptr},
      {"TransparentColor", true, 0, "-16777201", -16777201, [=](TAnimObject& o) { return gif(o).TransparentColor(); },
       [=](TAnimObject& o, int32_t v) { gif(o).SetTransparentColor(v); }},
      {"RefreshFrame", false, 0, "1", 1, [=](TAnimObject& o) { return static_cast<int32_t>(gif(o).RefreshFrame()); },
       nullptr},
  };
}

std::vector<IntKey> TxtKeys() {
  auto txt = [](TAnimObject& o) -> TTextObject& { return static_cast<TTextObject&>(o); };
  // Text and Font are missing from these rows because they are not integers;
  // CaptionTextFontAndLines covers them.
  return {
      {"TextColor", false, 16777215, "255", 255, [=](TAnimObject& o) { return txt(o).Color(); }, nullptr},
      {"FontSize", false, 20, "36", 36, [=](TAnimObject& o) { return txt(o).FontSize(); }, nullptr},
      {"Position", false, 0, "8", 8, [=](TAnimObject& o) { return txt(o).Position(); }, nullptr},
  };
}

struct Kind {
  const char* type;
  std::vector<IntKey> keys;  // the kind's own keys followed by the common ones
  // For an IMG this is more than filler: the .bmp name is what makes the TransparentType default
  // of 1 in ImgKeys hold, since a .png name would give another one.
  std::string extra;         // further key lines of the kind's section
};

std::vector<Kind> Kinds() {
  std::vector<Kind> kinds = {{"IMG", ImgKeys(), "Filename=pic.bmp"},
                             {"GIF", GifKeys(), "Filename=anim.gif"},
                             {"TXT", TxtKeys(), ""}};
  // The common rows are copied into each kind, so shared keys are checked through every class and
  // a class that loses one is caught.
  for (Kind& k : kinds) {
    auto common = CommonKeys();
    k.keys.insert(k.keys.end(), common.begin(), common.end());
  }
  return kinds;
}

// The callback returns a key's line without its break, and an empty string leaves the key out
// altogether. That is how one builder serves stored values, junk values and missing keys. The
// section is Obj0, which is the one a new object reads.
std::string SectionText(const Kind& k, const std::function<std::string(const IntKey&)>& line) {
  std::string s = "[Obj0]\r\nObjType=" + std::string(k.type) + "\r\n";
  if (!k.extra.empty()) s += k.extra + "\r\n";
  for (const IntKey& key : k.keys) {
    std::string l = line(key);
    if (!l.empty()) s += l + "\r\n";
  }
  return s;
}

constexpr int32_t kSentinel = 42;  // fits the one-byte enumerations too

}  // namespace

TEST_F(ObjectTest, EveryKeyReadsItsStoredValueAndIsWrittenBack) {
  for (const Kind& k : Kinds()) {
    const std::string text =
        SectionText(k, [](const IntKey& key) { return std::string(key.key) + "=" + key.value; });
    auto obj = MakeKind(k.type);
    obj->SetData(text);
    // The written value is compared as text, so the stored values in the tables must already be in
    // the form GetData uses: plain decimal, with 0 or 1 for a boolean. A row holding "0x10" would
    // read well but fail here.
    const std::string written = obj->GetData();
    for (const IntKey& key : k.keys) {
      SCOPED_TRACE(std::string(k.type) + " " + key.key);
      EXPECT_EQ(key.get(*obj), key.read);
      EXPECT_EQ(KeyValue(written, key.key), key.value);
    }
  }
}

TEST_F(ObjectTest, MissingKeysTakeTheirDefaults) {
  for (const Kind& k : Kinds()) {
    const std::string text = SectionText(k, [](const IntKey&) { return std::string(); });
    auto obj = MakeKind(k.type);
    // The sentinel has to be in place before SetData. A "current" key that is missing must leave
    // 42 behind, whereas a read that fell back to a constant would overwrite it.
    for (const IntKey& key : k.keys)
      if (key.current) key.set(*obj, kSentinel);
    obj->SetData(text);
    for (const IntKey& key : k.keys) {
      SCOPED_TRACE(std::string(k.type) + " " + key.key);
      EXPECT_EQ(key.get(*obj), key.current ? kSentinel : key.def);
    }
    // Scaled becomes true although the section has no such key. A missing OffScreenOpt means all
    // four edges, in contrast to one stored empty, which means none.
    EXPECT_TRUE(obj->Scaled());
    EXPECT_EQ(obj->OffScreenOpt(), kAllEdges);
  }
}

TEST_F(ObjectTest, UnparsableIntegersTakeTheirDefaults) {
  // A value is rejected as a whole and never read up to the first bad character: "12x" does not
  // give 12, nor "1.5" 1. "99999999999" does not fit 32 bits, "- 3" has a blank after the sign,
  // and a key stored empty counts as unparsable too.
  for (const char* junk : {"abc", "12x", "", "1.5", "99999999999", "- 3"}) {
    for (const Kind& k : Kinds()) {
      const std::string text = SectionText(k, [&](const IntKey& key) { return std::string(key.key) + "=" + junk; });
      auto obj = MakeKind(k.type);
      for (const IntKey& key : k.keys)
        if (key.current) key.set(*obj, kSentinel);
      obj->SetData(text);
      for (const IntKey& key : k.keys) {
        SCOPED_TRACE(std::string(k.type) + " " + key.key + "=" + junk);
        EXPECT_EQ(key.get(*obj), key.current ? kSentinel : key.def);
      }
    }
  }
}

TEST_F(ObjectTest, KeyNamesIgnoreCaseAndBooleansAreAnyNonZeroInteger) {
  auto obj = std::make_unique<TGifObject>();
  // Both "$" and "0x" introduce hexadecimal numbers, and "0x3" is 3, mHBounce. Saving normalises
  // what was read: -7 and $10 become the boolean 1, and the motion is written in decimal.
  obj->SetData(CrLf({"[obj0]", "OPACITY = 4", "dirflip=-7", "redisplay=0", "refreshframe=$10", "MOTION=0x3"}));
  EXPECT_EQ(obj->Opacity(), 4);
  EXPECT_TRUE(obj->DirFlip());
  EXPECT_FALSE(obj->Redisplay());
  EXPECT_TRUE(obj->RefreshFrame());
  EXPECT_EQ(obj->Motion(), mHBounce);
  const std::string written = obj->GetData();
  EXPECT_EQ(KeyValue(written, "DirFlip"), "1");
  EXPECT_EQ(KeyValue(written, "RefreshFrame"), "1");
  EXPECT_EQ(KeyValue(written, "Motion"), "3");
}

TEST_F(ObjectTest, KeysThatAreWrittenButNotRead) {
  auto obj = std::make_unique<TTextObject>();
  // Given a value other than the stored 3, so the test can tell "not read" from "read". It is
  // written back as 10.
  obj->SetInitialPos(ipbottomleft);
  obj->SetData(CrLf({"[Obj0]", "Left=300", "Top=200", "InitialPos=3", "Scaled=0"}));
  EXPECT_EQ(obj->InitialPos(), ipbottomleft);  // keeps what it had
  EXPECT_TRUE(obj->Scaled());                  // always drawn scaled after reading
  EXPECT_EQ(obj->Left(), 0);                   // never initialised: scale factors are 0
  EXPECT_EQ(obj->Top(), 0);
  const std::string written = obj->GetData();
  EXPECT_EQ(KeyValue(written, "Left"), "0");
  EXPECT_EQ(KeyValue(written, "Top"), "0");
  EXPECT_EQ(KeyValue(written, "InitialPos"), "10");
  EXPECT_EQ(KeyValue(written, "Scaled"), "1");
}

TEST_F(ObjectTest, NewObjectsStartFromTheirCreationValues) {
  for (const char* type : {"IMG", "GIF", "TXT"}) {
    SCOPED_TRACE(type);
    auto obj = MakeKind(type);
    // Creation values are not the defaults for missing keys: Speed is 100 here and 10 after
    // reading an empty section, Opacity 0 and not 10, Scaled false and not true, and no edge is
    // set where reading gives all four. An object built in code must set what it needs itself.
    EXPECT_EQ(obj->Speed(), 100);
    EXPECT_TRUE(obj->Enabled());
    EXPECT_TRUE(obj->UseTimer());
    EXPECT_FALSE(obj->MoveThreadRunning());
    EXPECT_FALSE(obj->Scaled());
    EXPECT_FALSE(obj->Visible());
    EXPECT_EQ(obj->Opacity(), 0);
    EXPECT_EQ(obj->ObjFacing(), fcLeft);
    const std::string written = obj->GetData();
    EXPECT_EQ(KeyValue(written, "Speed"), "100");
    EXPECT_EQ(KeyValue(written, "Scaled"), "0");
    EXPECT_EQ(KeyValue(written, "OffScreenOpt"), "");
  }
}

TEST_F(ObjectTest, EnumerationsOutsideTheirRangeKeepTheirByte) {
  auto obj = std::make_unique<TImgObject>();
  // The low byte is kept, with no clamping or fallback: 300 - 256 = 44, and -1 becomes 255. The
  // reduced number is what gets written, so the stored 300 does not survive a save.
  obj->SetData(CrLf({"[Obj0]", "Motion=12", "TransparentType=300", "InitialDir=-1"}));
  EXPECT_EQ(static_cast<int>(obj->Motion()), 12);
  EXPECT_EQ(static_cast<int>(obj->TransparentType()), 44);
  EXPECT_EQ(static_cast<int>(obj->InitialDir()), 255);
  const std::string written = obj->GetData();
  EXPECT_EQ(KeyValue(written, "Motion"), "12");
  EXPECT_EQ(KeyValue(written, "TransparentType"), "44");
}

TEST_F(ObjectTest, CaptionTextFontAndLines) {
  struct Case {
    const char* name;
    std::string stored;  // the decoded value of "Text"
    bool present;        // whether the key is there at all
    std::vector<std::string> lines;
  } cases[] = {
      {"missing", "", false, {}},
      {"empty", "", true, {}},
      {"CR LF after every line", "one\r\ntwo\r\n", true, {"one", "two"}},
      {"last line without a break", "one\r\ntwo", true, {"one", "two"}},
      {"CR and LF alone break too", "a\rb\nc", true, {"a", "b", "c"}},
      {"empty lines kept", "\r\n\r\nx\r\n", true, {"", "", "x"}},
      {"LF CR is two breaks", "a\n\rb", true, {"a", "", "b"}},
      {"high bytes", "caf\xe9 \x80\r\n", true, {"caf\xe9 \x80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "[Obj0]\r\n";
    // The caption goes through EncodeText, so its own line breaks and "=" signs do not disturb the
    // line structure of the section.
    if (c.present) text += "Text=" + EncodeText(c.stored) + "\r\n";
    TTextObject obj;
    // The old line must vanish even when the key is missing: Text falls back to no lines, unlike
    // the "current" keys, which keep the field's value.
    obj.SetText({"old"});
    obj.SetData(text);
    EXPECT_EQ(obj.Text(), c.lines);
    EXPECT_EQ(obj.Font(), "Arial");
  }
  TTextObject obj;
  // Blanks around the font name are dropped while the one inside it stays.
  obj.SetData(CrLf({"[Obj0]", "Font=  Liberation Sans  ", "Text=" }));
  EXPECT_EQ(obj.Font(), "Liberation Sans");
  obj.SetText({"Hi"});
  // Pins the encoded form of a one-line caption. GetDataWritesTheExactSection expects the same
  // string, so a change of the encoding fails in both places.
  EXPECT_EQ(KeyValue(obj.GetData(), "Text"), "I6aD2W");
}

// ---------------------------------------------------------------- OffScreenOpt

TEST_F(ObjectTest, OffScreenOptReading) {
  // Reading looks for the capital letters T, B, L and R in any order, ignores repeats and skips
  // other characters. So "Top Right" gives top and right, because its remaining letters are lower
  // case, and "tb" gives nothing.
  const TSetEdge T = EdgeBit(eTop), B = EdgeBit(eBottom), L = EdgeBit(eLeft), R = EdgeBit(eRight);
  struct Case {
    const char* line;  // nullptr: key missing
    TSetEdge opt;
  } cases[] = {
      {nullptr, kAllEdges},
      {"OffScreenOpt=TBLR", kAllEdges},
      {"OffScreenOpt=RLBT", kAllEdges},
      {"OffScreenOpt=tb", 0},
      {"OffScreenOpt=tblr", 0},
      {"OffScreenOpt=", 0},
      {"OffScreenOpt=T", T},
      {"OffScreenOpt=xBx", B},
      {"OffScreenOpt=L R", static_cast<TSetEdge>(L | R)},
      {"OffScreenOpt=TTTT", T},
      {"OffScreenOpt=Top Right", static_cast<TSetEdge>(T | R)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(missing)");
    TTextObject obj;
    // A null line leaves a blank line in the section, so the key is truly absent. That has to stay
    // distinct from "OffScreenOpt=", which turns all edges off.
    obj.SetData("[Obj0]\r\n" + std::string(c.line ? c.line : "") + "\r\n");
    EXPECT_EQ(obj.OffScreenOpt(), c.opt);
  }
}

TEST(OffScreenOpt, WritingKeepsTheOrderTBLRAndRoundTrips) {
  EXPECT_EQ(OffScreenOptToText(kAllEdges), "TBLR");
  EXPECT_EQ(OffScreenOptToText(0), "");
  EXPECT_EQ(OffScreenOptToText(static_cast<TSetEdge>(EdgeBit(eRight) | EdgeBit(eTop))), "TR");
  EXPECT_EQ(OffScreenOptToText(static_cast<TSetEdge>(EdgeBit(eLeft) | EdgeBit(eBottom))), "BL");
  // Four edges give 2^4 = 16 sets, so this covers them all. It relies on the edge bits being the
  // lowest four, which makes s itself the set to compare with.
  for (int s = 0; s < 16; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(OffScreenOptFromText(OffScreenOptToText(static_cast<TSetEdge>(s))), s);
  }
}

// ---------------------------------------------------------------- file names

TEST_F(ObjectTest, FileNamesInTheCommonImagesFolderAreWrittenBare) {
  // A name is shortened when the file lies directly in the images folder. One in a subfolder keeps
  // its full path, and the folder is compared with regard to case, so "DATA" does not match
  // "data".
  struct Case {
    std::string full;
    std::string written;
  } cases[] = {
      {Images() + "fish.gif", "fish.gif"},
      {Images() + "sub/fish.gif", Images() + "sub/fish.gif"},
      {FTemp.Path() + "elsewhere/fish.gif", FTemp.Path() + "elsewhere/fish.gif"},
      {"fish.gif", "fish.gif"},
      {"C:\\Pictures\\fish.gif", "C:\\Pictures\\fish.gif"},
      {FTemp.Path() + "DATA/Quorvane/Common/images/fish.gif", FTemp.Path() + "DATA/Quorvane/Common/images/fish.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(ShortenObjectFileName(c.full), c.written);
    TGifObject obj;
    obj.SetFilename(c.full);
    EXPECT_EQ(KeyValue(obj.GetData(), "Filename"), c.written);
  }
}

TEST_F(ObjectTest, FileNamesThatNameNoFileAreLookedUpInTheCommonImagesFolder) {
  // This file exists outside the images folder, so its path must be kept; without it the first row
  // would be redirected like the missing ones.
  const std::string existing = FTemp.MakeFile("pics/bird.png");
  FTemp.MakeFile("data/Quorvane/Common/images/stock.gif");
  struct Case {
    const char* name;
    std::string stored;
    std::string expanded;
  } cases[] = {
      {"existing file kept", existing, existing},
      {"missing full path", FTemp.Path() + "gone/bird.png", Images() + "bird.png"},
      {"windows path", "C:\\Program Files\\Quorvane\\Common\\images\\stock.gif", Images() + "stock.gif"},
      {"bare stock name", "stock.gif", Images() + "stock.gif"},
      {"bare name of a missing file", "nothing.gif", Images() + "nothing.gif"},
      {"empty", "", Images()},
      {"a folder is not a file", FTemp.Path() + "pics", Images() + "pics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup keeps the part after the last slash or backslash and puts the images folder
    // before it. It does not need the result to exist: nothing.gif is expanded just as stock.gif
    // is, although no such file was made.
    EXPECT_EQ(ExpandObjectFileName(c.stored), c.expanded);
    TImgObject img;
    img.SetData("[Obj0]\r\nFilename=" + c.stored + "\r\n");
    EXPECT_EQ(img.Filename(), c.expanded);
  }
  // Missing key: the current name goes through the same lookup.
  TGifObject gif;
  gif.SetFilename("C:\\x\\stock.gif");
  gif.SetData("[Obj0]\r\n");
  EXPECT_EQ(gif.Filename(), Images() + "stock.gif");
  EXPECT_EQ(KeyValue(gif.GetData(), "Filename"), "stock.gif");
}

TEST_F(ObjectTest, ImageTransparentTypeDefaultFollowsThePngExtension) {
  // The rule looks at the last extension of the file name and ignores its case. "a.png.bmp" ends
  // in .bmp, "apng" has no dot, and in "C:\\dir.png\\a" the extension belongs to the folder, so
  // these three get ttAuto.
  struct Case {
    const char* file;
    TTransparentType def;
  } cases[] = {
      {"a.png", ttGif}, {"a.PNG", ttGif}, {"a.PnG", ttGif}, {"a.bmp", ttAuto},
      {"a.png.bmp", ttAuto}, {"apng", ttAuto}, {"a.jpg", ttAuto}, {"C:\\dir.png\\a", ttAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TImgObject img;
    img.SetData("[Obj0]\r\nFilename=" + std::string(c.file) + "\r\n");
    EXPECT_EQ(img.TransparentType(), c.def);
  }
}

// ---------------------------------------------------------------- position

TEST(ObjectPosition, LeftAndTopAreTheCornerInFramePixels) {
  struct Case {
    const char* name;
    // Decides whether the object size is scaled as well. When true, the corner is (anchor - size /
    // 2) * scale: (100 - 25) * 2 = 150 and (60 - 10) * 0.5 = 25. When false, it is anchor * scale
    // - size / 2: 200 - 25 = 175 and 30 - 10 = 20.
    bool scaled;
    double anchorX, anchorY, scaleX, scaleY;
    // The expected corners are rounded once, at the end, with halves going to the even number: 10
    // - 2.5 = 7.5 gives 8, 10 - 1.5 = 8.5 also gives 8, and 10.25 * 2 = 20.5 gives 20. Halving the
    // size as an integer first would give 9 in the second case.
    int32_t objW, objH, left, top;
  } cases[] = {
      {"scaled", true, 100, 60, 2.0, 0.5, 50, 20, 150, 25},
      {"unscaled", false, 100, 60, 2.0, 0.5, 50, 20, 175, 20},
      {"odd size uses the exact half", true, 10, 10, 1.0, 1.0, 5, 3, 8, 8},
      {"halves go to even", true, 10.25, 10.75, 2.0, 2.0, 0, 0, 20, 22},
      {"never initialised", true, 300, 200, 0.0, 0.0, 64, 48, 0, 0},
      {"negative", true, 5, 5, 1.0, 1.0, 40, 40, -15, -15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProbe o;
    o.SetScaled(c.scaled);
    o.Place(c.scaleX, c.scaleY, c.objW, c.objH);
    o.SetDblLeft(c.anchorX);
    o.SetDblTop(c.anchorY);
    EXPECT_EQ(o.Left(), c.left);
    EXPECT_EQ(o.Top(), c.top);
    EXPECT_EQ(o.IntLeft(), c.left);
    EXPECT_EQ(o.IntTop(), c.top);
    // The written Left and Top are the computed corner in frame pixels, not the anchor that was
    // set.
    const std::string written = o.GetData();
    EXPECT_EQ(KeyValue(written, "Left"), std::to_string(c.left));
    EXPECT_EQ(KeyValue(written, "Top"), std::to_string(c.top));
  }
}

// ---------------------------------------------------------------- written form

TEST_F(ObjectTest, GetDataWritesTheExactSection) {
  TTextObject t;
  // The object is in no list, so its index is set by hand; it does nothing here but choose the
  // header [Obj3].
  t.SetObjIndex(3);
  t.SetText({"Hi"});
  t.SetColor(255);
  t.SetFontSize(30);
  t.SetPosition(2);
  t.SetFont("Tahoma");
  t.SetScaled(true);
  t.SetWidth(120);
  t.SetHeight(40);
  t.SetMoveAreaRect(TRect{1, 2, 3, 4});
  t.SetWidthSize(100);
  t.SetHeightSize(90);
  t.SetInitialPos(iptopright);
  t.SetInitialDir(dBottomLeft);
  t.SetPosLeftType(poRandom);
  t.SetPosTopType(poCenter);
  t.SetPosLeft(-5);
  t.SetPosTop(7);
  t.SetObjFacing(fcRight);
  t.SetOpacity(10);
  t.SetDisplaySec(1);
  t.SetDisplayDurationType(ddSec);
  t.SetDisplayDurationSec(60);
  t.SetDisplayDurationCycle(10);
  t.SetMotion(mEllipse);
  t.SetMotionSpeed(10);
  t.SetMotionAreaType(maCustom);
  t.SetDirFlip(true);
  t.SetRedisplay(true);
  t.SetRedisplayDelay(30);
  t.SetRedisplayTimes(0);
  t.SetResetPos(false);
  t.SetRestrictArea(true);
  t.SetOffScreenOpt(static_cast<TSetEdge>(EdgeBit(eBottom) | EdgeBit(eRight)));
  t.SetAppearEffect(eFade);
  t.SetAppearEffectDur(2);
  t.SetDisappearEffect(eNone);
  t.SetDisappearEffectDur(3);
  // Fixes the key order, the CR LF breaks and the blank line that ends a section. It also fixes
  // the numbers behind the enumerations, such as 7 for mEllipse and 4 for poRandom: renumbering
  // one would change the meaning of descriptions already stored. Left and Top are 0 because the
  // scale factors were never set.
  const std::string expected =
      "[Obj3]\r\n"
      "Left=0\r\n"
      "Top=0\r\n"
      "Width=120\r\n"
      "Height=40\r\n"
      "Scaled=1\r\n"
      "MoveAreaRectleft=1\r\n"
      "MoveAreaRecttop=2\r\n"
      "MoveAreaRectright=3\r\n"
      "MoveAreaRectbottom=4\r\n"
      "WidthSize=100\r\n"
      "HeightSize=90\r\n"
      "Speed=100\r\n"
      "InitialPos=9\r\n"
      "InitialDir=7\r\n"
      "PosLeftType=4\r\n"
      "PosTopType=3\r\n"
      "PosLeft=-5\r\n"
      "PosTop=7\r\n"
      "ObjFacing=1\r\n"
      "Opacity=10\r\n"
      "DisplaySec=1\r\n"
      "DisplayDurationType=1\r\n"
      "DisplayDurationSec=60\r\n"
      "DIsplayDurationCycle=10\r\n"
      "Motion=7\r\n"
      "MotionSpeed=10\r\n"
      "MotionAreaType=1\r\n"
      "DirFlip=1\r\n"
      "Redisplay=1\r\n"
      "RedisplayDelay=30\r\n"
      "RedisplayTimes=0\r\n"
      "ResetPos=0\r\n"
      "RestrictArea=1\r\n"
      "OffScreenOpt=BR\r\n"
      "AppearEffect=1\r\n"
      "AppearEffectDur=2\r\n"
      "DisappearEffect=0\r\n"
      "DisappearEffectDur=3\r\n"
      "ObjType=TXT\r\n"
      "Text=I6aD2W\r\n"
      "TextColor=255\r\n"
      "FontSize=30\r\n"
      "Position=2\r\n"
      "Font=Tahoma\r\n"
      "\r\n";
  EXPECT_EQ(t.GetData(), expected);
  // A second call renders afresh, not on top of the first.
  EXPECT_EQ(t.GetData(), expected);
}

TEST_F(ObjectTest, KindKeysFollowTheCommonKeysInTheirOrder) {
  struct Case {
    const char* type;
    std::vector<std::string> tail;
  } cases[] = {
      {"IMG", {"ObjType", "Filename", "Transparent", "TransparentType", "TransparentColor"}},
      {"GIF", {"ObjType", "Filename", "AnimSpeed", "Transparent", "TransparentType", "TransparentColor",
               "RefreshFrame"}},
      {"TXT", {"ObjType", "Text", "TextColor", "FontSize", "Position", "Font"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto obj = MakeKind(c.type);
    TMemIniFile ini;
    ini.SetText(obj->GetData());
    const std::vector<std::string> keys = ini.ReadSection("Obj0");
    // The common keys take places 0 to 37 and the kind's own keys follow, giving 43 for IMG, 45
    // for GIF and 44 for TXT. This has to be an ASSERT, because the lines below index and slice
    // the vector at these places.
    ASSERT_EQ(keys.size(), 38 + c.tail.size());
    EXPECT_EQ(keys.front(), "Left");
    EXPECT_EQ(keys[37], "DisappearEffectDur");
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 38, keys.end()), c.tail);
    EXPECT_EQ(ini.ReadString("Obj0", "ObjType", ""), c.type);
  }
}

// ---------------------------------------------------------------- round trips

namespace {

// A description as the program writes it for loaded objects: every kind, non-default values.
std::string ProgramWrittenText(const std::string& existingPicture) {
  // Builds the common part, which differs between the sections in its number and motion alone.
  // Left, Top and InitialPos are 0 and Scaled is 1 because those keys are not read; another value
  // would not come back and the byte comparison would fail.
  auto common = [](const char* section, const char* motion) {
    return std::string("[") + section + "]\r\n" + CrLf({"Left=0", "Top=0", "Width=200", "Height=150", "Scaled=1",
                                                         "MoveAreaRectleft=10", "MoveAreaRecttop=20",
                                                         "MoveAreaRectright=600", "MoveAreaRectbottom=400",
                                                         "WidthSize=80", "HeightSize=120", "Speed=10", "InitialPos=0",
                                                         "InitialDir=3", "PosLeftType=5", "PosTopType=1",
                                                         "PosLeft=-20", "PosTop=300", "ObjFacing=0", "Opacity=7",
                                                         "DisplaySec=3", "DisplayDurationType=2",
                                                         "DisplayDurationSec=60", "DIsplayDurationCycle=10"}) +
           "Motion=" + motion + "\r\n" +
           CrLf({"MotionSpeed=15", "MotionAreaType=1", "DirFlip=1", "Redisplay=0", "RedisplayDelay=45",
                 "RedisplayTimes=2", "ResetPos=1", "RestrictArea=0", "OffScreenOpt=TLR", "AppearEffect=1",
                 "AppearEffectDur=2", "DisappearEffect=1", "DisappearEffectDur=4"});
  };
  // Each section has a blank line before its header and one after its last key, so two stand
  // between neighbours. The caption ends with a line break on purpose: text with and without a
  // final break reads as the same lines, so just one of the two forms can be written back
  // unchanged.
  return "\r\n" + common("Obj0", "2") +
         CrLf({"ObjType=GIF", "Filename=fish.gif", "AnimSpeed=14", "Transparent=1", "TransparentType=1",
               "TransparentColor=-16777201", "RefreshFrame=1", ""}) +
         "\r\n" + common("Obj1", "7") + "ObjType=IMG\r\nFilename=" + existingPicture + "\r\n" +
         CrLf({"Transparent=0", "TransparentType=2", "TransparentColor=65280", ""}) + "\r\n" + common("Obj2", "9") +
         "ObjType=TXT\r\nText=" + EncodeText("Hello\r\n\r\nwor=ld \xe9\r\n") + "\r\n" +
         CrLf({"TextColor=16711680", "FontSize=48", "Position=8", "Font=DejaVu Sans", ""});
}

}  // namespace

TEST_F(ObjectTest, AProgramWrittenDescriptionComesBackByteForByte) {
  // The picture must exist, otherwise loading would redirect its name to the images folder and
  // saving would write it bare. The GIF needs no file: "fish.gif" is expanded to the images folder
  // on loading and shortened again on saving.
  const std::string picture = FTemp.MakeFile("my pictures/sun.png");
  const std::string text = ProgramWrittenText(picture);
  TAnimObjects list;
  list.CreateObjectsFromData(text);
  ASSERT_EQ(Types(list), (std::vector<std::string>{"GIF", "IMG", "TXT"}));
  EXPECT_EQ(list.SaveAsData(), text);
  // Saving does not change the objects: a second save is the same.
  EXPECT_EQ(list.SaveAsData(), text);
}

TEST_F(ObjectTest, ObjectsBuiltInCodeSurviveWriteAndRead) {
  // Every stored value of each kind comes back, except Left/Top (not read), InitialPos
  // (not read), Scaled (always true) and Speed (kept here as it was written).
  const std::string picture = FTemp.MakeFile("p/rock.bmp");
  TAnimObjects list;
  auto gif = std::make_unique<TGifObject>();
  gif->SetFilename(Images() + "bee.gif");
  gif->SetAnimSpeed(3);
  gif->SetTransparentType(ttManual);
  gif->SetTransparentColor(0x00FF00);
  auto img = std::make_unique<TImgObject>();
  img->SetFilename(picture);
  img->SetTransparent(true);
  img->SetTransparentType(ttAuto);
  auto txt = std::make_unique<TTextObject>();
  txt->SetText({"line one", "", "line \x01\xff three"});
  txt->SetFont("Liberation Serif");
  txt->SetColor(0x123456);
  txt->SetFontSize(12);
  txt->SetPosition(5);
  // The shared values are set through plain pointers before the objects are moved into the list,
  // since the three unique_ptrs are null afterwards.
  for (TAnimObject* o : {static_cast<TAnimObject*>(gif.get()), static_cast<TAnimObject*>(img.get()),
                         static_cast<TAnimObject*>(txt.get())}) {
    // Reading turns Scaled on regardless of the text. Left false, the first save would have
    // Scaled=0 and the second Scaled=1, and the two texts would differ.
    o->SetScaled(true);
    o->SetMotion(mAimless);
    o->SetOpacity(6);
    o->SetOffScreenOpt(EdgeBit(eLeft));
    o->SetWidthSize(33);
    // Differs from both the creation value 100 and the missing-key default 10, so 90 can come back
    // only if it was really written and read.
    o->SetSpeed(90);
    o->SetRedisplayTimes(4);
  }
  list.Add(std::move(gif));
  list.Add(std::move(img));
  list.Add(std::move(txt));
  const std::string text = list.SaveAsData();

  TAnimObjects back;
  back.CreateObjectsFromData(text);
  ASSERT_EQ(Types(back), (std::vector<std::string>{"GIF", "IMG", "TXT"}));
  EXPECT_EQ(back.SaveAsData(), text);
  auto* g = static_cast<TGifObject*>(back.Objects(0));
  EXPECT_EQ(g->Filename(), Images() + "bee.gif");
  EXPECT_EQ(g->AnimSpeed(), 3);
  EXPECT_EQ(g->TransparentType(), ttManual);
  EXPECT_EQ(g->TransparentColor(), 0x00FF00);
  // Nothing above set this flag, so it was false from creation and written as 0. A key lost on the
  // way would read as the default 1.
  EXPECT_FALSE(g->Transparent());
  auto* i = static_cast<TImgObject*>(back.Objects(1));
  EXPECT_EQ(i->Filename(), picture);
  EXPECT_TRUE(i->Transparent());
  EXPECT_EQ(i->TransparentType(), ttAuto);
  auto* t = static_cast<TTextObject*>(back.Objects(2));
  EXPECT_EQ(t->Text(), (std::vector<std::string>{"line one", "", "line \x01\xff three"}));
  EXPECT_EQ(t->Font(), "Liberation Serif");
  EXPECT_EQ(t->Color(), 0x123456);
  EXPECT_EQ(t->FontSize(), 12);
  EXPECT_EQ(t->Position(), 5);
  for (int32_t k = 0; k < back.Count(); ++k) {
    SCOPED_TRACE(k);
    TAnimObject* o = back.Objects(k);
    EXPECT_EQ(o->Motion(), mAimless);
    EXPECT_EQ(o->Opacity(), 6);
    EXPECT_EQ(o->OffScreenOpt(), EdgeBit(eLeft));
    EXPECT_EQ(o->WidthSize(), 33);
    EXPECT_EQ(o->Speed(), 90);
    EXPECT_EQ(o->RedisplayTimes(), 4);
  }
}

TEST_F(ObjectTest, AForeignlyFormattedDescriptionSettlesAfterOneSave) {
  // Lower-case keys, blanks, comments, hexadecimal numbers, LF line ends and a gap: the
  // first save normalises, and from then on load and save are stable.
  const std::string text =
      "; made by hand\n[Obj0]\nobjtype = IMG\n filename = x.png \nopacity=$A\nmotion = 2\n\n"
      "[Obj3]\nObjType=TXT\nText=" +
      EncodeText("no break at the end") + "\n";
  TAnimObjects list;
  list.CreateObjectsFromData(text);
  // The caption object sits in Obj3 but becomes entry 1 and therefore reads the absent Obj1, so
  // its text is already gone at this point. The save closes the gap by writing it as Obj1, which
  // is why the next load finds each object under its own index.
  const std::string first = list.SaveAsData();
  TAnimObjects again;
  again.CreateObjectsFromData(first);
  EXPECT_EQ(again.SaveAsData(), first);
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Objects(0)->Opacity(), 10);
  EXPECT_EQ(again.Objects(0)->Motion(), mBounce);
}

TEST_F(ObjectTest, TheListReadsEachObjectAsItsOwnSetDataWould) {
  const std::string picture = FTemp.MakeFile("pics/leaf.png");
  // The added section holds little more than a type, so the comparison also covers an object that
  // takes nearly all its values from defaults.
  const std::string text = ProgramWrittenText(picture) + CrLf({"[Obj3]", "ObjType=GIF", "Opacity=2"});
  TAnimObjects list;
  list.CreateObjectsFromData(text);
  ASSERT_EQ(list.Count(), 4);
  for (int32_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    auto single = MakeKind(list.Objects(i)->ObjType());
    // Must come before SetData, because the index chooses which section of the shared text the
    // object reads.
    single->SetObjIndex(i);
    single->SetData(text);
    // Comparing the written sections checks all stored keys at once, so a difference between the
    // list's way of reading and SetData shows up without a getter for each field.
    EXPECT_EQ(single->GetData(), list.Objects(i)->GetData());
  }
}
