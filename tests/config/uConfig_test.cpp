// The studio's configuration store: catalogue file, display options and export settings.
#include "config/uConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/uErrors.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Gives "1,2,...,169" without spaces or a trailing comma. The tests compare it as text with what
// the configuration returns, so the format matters as much as the numbers.
std::string AllEffects() {
  std::string s;
  for (int i = 1; i <= 169; ++i) {
    if (i > 1) s += ',';
    s += std::to_string(i);
  }
  return s;
}

// One property of TConfig: how to read it and to write a value other than its default.
struct TConfigKey {
  // Also names the row's ini file in the scratch folder, so two rows must not share it: the second
  // would find the first one's file instead of its defaults.
  const char* name;
  std::string fileDefault;                   // what an empty file reads as
  std::function<std::string(TConfig&)> get;  // the value as text
  // Must change a single property, because the test compares the whole saved file with `line`.
  std::function<void(TConfig&)> setOther;
  // Differs from the written value in the FileNameSelected row: RUN is stored, but the getter
  // answers with an empty text while the catalogue is empty.
  std::string other;                         // what get answers after setOther
  // Spelling counts here, including the space in "TRANSITION EFFECT", the small t in
  // "Transitiontime" and the "[Config]" header of the two clock keys. These are the names used
  // when the file has no such section or key yet.
  std::string line;                          // the section and line setOther puts in the file
};

// The same "1" and "0" that the file stores for a boolean.
std::string B(bool b) { return b ? "1" : "0"; }

const std::vector<TConfigKey>& ConfigKeys() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TConfigKey> keys = {
      {"Stretch", "1", [](TConfig& c) { return B(c.GetStretch()); }, [](TConfig& c) { c.SetStretch(false); }, "0", "[CONFIG]\r\nSTRETCH=0"},
      {"Random", "1", [](TConfig& c) { return B(c.GetRandom()); }, [](TConfig& c) { c.SetRandom(false); }, "0", "[CONFIG]\r\nRANDOM=0"},
      {"Duration", "60", [](TConfig& c) { return std::to_string(c.GetDuration()); }, [](TConfig& c) { c.SetDuration(15); }, "15", "[CONFIG]\r\nDURATION=15"},
      {"Speed", "100", [](TConfig& c) { return std::to_string(c.GetSpeed()); }, [](TConfig& c) { c.SetSpeed(75); }, "75", "[CONFIG]\r\nSPEED=75"},
      {"Proportional", "0", [](TConfig& c) { return B(c.GetProportional()); }, [](TConfig& c) { c.SetProportional(true); }, "1", "[CONFIG]\r\nPROPORTIONAL=1"},
      {"TransitionEffect", "1", [](TConfig& c) { return B(c.GetTransitionEffect()); }, [](TConfig& c) { c.SetTransitionEffect(false); }, "0", "[CONFIG]\r\nTRANSITION EFFECT=0"},
      {"TransitionTime", "2000", [](TConfig& c) { return std::to_string(c.GetTransitionTime()); }, [](TConfig& c) { c.SetTransitionTime(1500); }, "1500", "[CONFIG]\r\nTransitiontime=1500"},
      {"TransitionEffects", AllEffects(), [](TConfig& c) { return c.GetTransitionEffects(); }, [](TConfig& c) { c.SetTransitionEffects("3,5"); }, "3,5", "[CONFIG]\r\nTransitionEffects=3,5"},
      {"Sound", "1", [](TConfig& c) { return B(c.GetSound()); }, [](TConfig& c) { c.SetSound(false); }, "0", "[CONFIG]\r\nSOUND=0"},
      {"SoundVolume", "80", [](TConfig& c) { return std::to_string(c.GetSoundVolume()); }, [](TConfig& c) { c.SetSoundVolume(5); }, "5", "[CONFIG]\r\nSoundVolume=5"},
      {"Zoom", "0", [](TConfig& c) { return B(c.GetZoom()); }, [](TConfig& c) { c.SetZoom(true); }, "1", "[CONFIG]\r\nZOOM=1"},
      {"LivingZoom", "0", [](TConfig& c) { return B(c.GetLivingZoom()); }, [](TConfig& c) { c.SetLivingZoom(true); }, "1", "[CONFIG]\r\nLIVINGZOOM=1"},
      {"ZoomDuration", "2", [](TConfig& c) { return std::to_string(c.GetZoomDuration()); }, [](TConfig& c) { c.SetZoomDuration(7); }, "7", "[CONFIG]\r\nZOOMDURATION=7"},
      {"AutoWallpaper", "0", [](TConfig& c) { return B(c.GetAutoWallpaper()); }, [](TConfig& c) { c.SetAutoWallpaper(true); }, "1", "[CONFIG]\r\nAUTOWALLPAPER=1"},
      {"Music", "1", [](TConfig& c) { return B(c.GetMusic()); }, [](TConfig& c) { c.SetMusic(false); }, "0", "[CONFIG]\r\nMUSIC=0"},
      {"MusicRandom", "1", [](TConfig& c) { return B(c.GetMusicRandom()); }, [](TConfig& c) { c.SetMusicRandom(false); }, "0", "[CONFIG]\r\nMUSICRANDOM=0"},
      {"Sequential", "0", [](TConfig& c) { return B(c.GetSequential()); }, [](TConfig& c) { c.SetSequential(true); }, "1", "[CONFIG]\r\nSEQUENTIAL=1"},
      {"DirectX", "0", [](TConfig& c) { return B(c.GetDirectX()); }, [](TConfig& c) { c.SetDirectX(true); }, "1", "[CONFIG]\r\nDIRECTX=1"},
      {"ImageQuality", "1", [](TConfig& c) { return std::to_string(c.GetImageQuality()); }, [](TConfig& c) { c.SetImageQuality(3); }, "3", "[CONFIG]\r\nIMAGEQUALITY=3"},
      {"MusicVolume", "80", [](TConfig& c) { return std::to_string(c.GetMusicVolume()); }, [](TConfig& c) { c.SetMusicVolume(9); }, "9", "[CONFIG]\r\nMusicVolume=9"},
      {"ShowClock", "1", [](TConfig& c) { return B(c.GetShowClock()); }, [](TConfig& c) { c.SetShowClock(false); }, "0", "[Config]\r\nShowClock=0"},
      {"ClockPos", "1", [](TConfig& c) { return std::to_string(c.GetClockPos()); }, [](TConfig& c) { c.SetClockPos(3); }, "3", "[Config]\r\nClockPos=3"},
      {"FileNameSelected", "", [](TConfig& c) { return c.GetFileNameSelected(); }, [](TConfig& c) { c.SetFileNameSelected("b.zqp"); }, "", "[CONFIG]\r\nRUN=b.zqp"},
  };
  return keys;
}

// Each entry comes back as "name=value", also when the value is empty, hence the trailing '=' in
// many expected lists.
std::vector<std::string> Catalog(const TConfig& c) {
  std::vector<std::string> list;
  c.ReadCatalog(list);
  return list;
}

}  // namespace

TEST(Config, EveryKeyHasItsDefaultAndIsWrittenUnderItsName) {
  TTempDir dir;
  for (const TConfigKey& k : ConfigKeys()) {
    SCOPED_TRACE(k.name);
    // A file of its own for each row keeps the other rows' keys out of the comparison below.
    const std::string path = dir / (std::string(k.name) + ".ini");
    TConfig c(path);
    // The file does not exist yet, so this reads the default. The comparison after Save also shows
    // that reading a default does not store it.
    EXPECT_EQ(k.get(c), k.fileDefault);
    k.setOther(c);
    c.Save();
    // The section ends with an empty line and line ends are CR LF. The exact match proves that no
    // second key was written along with the one changed.
    EXPECT_EQ(ReadFile(path), k.line + "\r\n\r\n");
    // FileNameSelected stays empty while the catalogue is: the other rows read back.
    EXPECT_EQ(k.get(c), k.other);
    // A second object can know the value only from the disk, which rules out an answer from the
    // first one's memory.
    TConfig again(path);
    EXPECT_EQ(k.get(again), k.other);
  }
}

// Besides the case of names, the rows pin how values are read: a text that is no integer gives the
// default, and an effect list stored as empty stays empty, while "nil" stands for the full list.
TEST(Config, NamesMatchWithoutRegardToCase) {
  TTempDir dir;
  struct Case {
    const char* name;
    std::string file;
    std::function<std::string(TConfig&)> get;
    // Rows that read two properties join their texts: "1000" is speed 100 followed by 0 for
    // AutoWallpaper, and "02" is the clock switched off followed by position 2.
    std::string expected;
  } cases[] = {
      {"lower-case section and key", "[config]\nspeed=75\n", [](TConfig& c) { return std::to_string(c.GetSpeed()); }, "75"},
      {"TransitionTime as written", "[CONFIG]\nTransitiontime=1500\n",
       [](TConfig& c) { return std::to_string(c.GetTransitionTime()); }, "1500"},
      {"TransitionTime upper case", "[CONFIG]\nTRANSITIONTIME=900\n",
       [](TConfig& c) { return std::to_string(c.GetTransitionTime()); }, "900"},
      {"clock under CONFIG", "[CONFIG]\nSHOWCLOCK=0\nclockpos=2\n",
       [](TConfig& c) { return B(c.GetShowClock()) + std::to_string(c.GetClockPos()); }, "02"},
      {"not an integer reads as the default", "[CONFIG]\nSPEED=fast\nAUTOWALLPAPER=yes\n",
       [](TConfig& c) { return std::to_string(c.GetSpeed()) + B(c.GetAutoWallpaper()); }, "1000"},
      {"any integer but 0 is true", "[CONFIG]\nZOOM=-3\n", [](TConfig& c) { return B(c.GetZoom()); }, "1"},
      {"stored empty effect list", "[CONFIG]\nTransitionEffects=\n", [](TConfig& c) { return c.GetTransitionEffects(); }, ""},
      {"stored nil effect list", "[CONFIG]\nTransitionEffects=nil\n",
       [](TConfig& c) { return c.GetTransitionEffects(); }, AllEffects()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "a.ini", c.file);
    // Made after the file is written, since a TConfig reads its file when it is constructed.
    TConfig config(dir / "a.ini");
    EXPECT_EQ(c.get(config), c.expected);
  }
}

TEST(Config, WritingAKeyKeepsTheSpellingAlreadyStored) {
  TTempDir dir;
  // Both the header and the key are spelled differently from what a new file would get: "[CONFIG]"
  // and "Transitiontime".
  WriteFile(dir / "a.ini", "[Config]\nTransitionTime=100\n");
  TConfig c(dir / "a.ini");
  c.SetTransitionTime(1500);
  c.SetShowClock(true);
  c.SetStretch(false);
  c.Save();
  // The stored spellings survive, and STRETCH joins "[Config]" instead of opening a "[CONFIG]" of
  // its own. New keys follow the old one in the order they were set, and the bare line feeds have
  // become CR LF.
  EXPECT_EQ(ReadFile(dir / "a.ini"), "[Config]\r\nTransitionTime=1500\r\nShowClock=1\r\nSTRETCH=0\r\n\r\n");
}

TEST(Config, ClockKeysShareTheSectionOfTheOthers) {
  TTempDir dir;
  TConfig c(dir / "a.ini");
  // Set first on purpose: it creates the "[CONFIG]" header. ClockPos alone would write "[Config]",
  // but section names match in any case, so it has to land in the section already there.
  c.SetStretch(false);
  c.SetClockPos(2);
  c.Save();
  EXPECT_EQ(ReadFile(dir / "a.ini"), "[CONFIG]\r\nSTRETCH=0\r\nClockPos=2\r\n\r\n");
}

TEST(Config, ChangesStayInMemoryUntilSave) {
  TTempDir dir;
  {
    // The inner scope destroys the object before the checks, so a destructor that saved would be
    // caught as well.
    TConfig c(dir / "a.ini");
    c.SetSpeed(50);
  }
  EXPECT_FALSE(Exists(dir / "a.ini"));
  EXPECT_EQ(TConfig(dir / "a.ini").GetSpeed(), 100);
}

TEST(Config, ReadCatalogReadsWhatSaveWrote) {
  TTempDir dir;
  TConfig c(dir / "a.ini");
  c.AddToCatalog("/p/sea.zqp");
  EXPECT_TRUE(Catalog(c).empty());  // not saved yet: the file has no catalogue
  c.Save();
  EXPECT_EQ(Catalog(c), std::vector<std::string>{"/p/sea.zqp="});
  // Neither this change nor the next is saved: the new value shows at once, but the added lake
  // does not appear in the list yet.
  c.UpdateActive("/p/sea.zqp", "1");
  c.AddToCatalog("/p/lake.zqp");
  // Names come from the file, values from the document.
  EXPECT_EQ(Catalog(c), std::vector<std::string>{"/p/sea.zqp=1"});
  c.RemoveFromCatalog("/p/sea.zqp");
  EXPECT_EQ(Catalog(c), std::vector<std::string>{"/p/sea.zqp=1"});  // "1": no longer in the document
  // Writes both pending changes together: sea leaves the file and lake enters it with its empty
  // value.
  c.Save();
  EXPECT_EQ(Catalog(c), std::vector<std::string>{"/p/lake.zqp="});
  c.ClearCatalog();
  c.Save();
  EXPECT_TRUE(Catalog(c).empty());
}

TEST(Config, ReadCatalogLines) {
  TTempDir dir;
  struct Case {
    const char* name;
    // Empty means that no file is made for the row.
    std::string file;
    // In the "a=b.zqp=" row the name is taken as "a=b.zqp", which the document does not hold under
    // that name, so its value reads "1", just as for an item removed but not yet saved.
    std::vector<std::string> expected;
  } cases[] = {
      {"no file", "", {}},
      {"no catalogue section", "[CONFIG]\r\nRUN=a\r\n", {}},
      {"header in any case, empty lines skipped, next section ends it",
       "[CONFIG]\r\nA=1\r\n[catalog]\r\n\r\na.zqp=\r\n\r\nb.zqp=x\r\n[MUSICLIST]\r\nm.mp3=\r\n",
       {"a.zqp=", "b.zqp=x"}},
      {"a name holding '=' keeps all before the last one", "[CATALOG]\na=b.zqp=\n", {"a=b.zqp=1"}},
      {"lines without '=' or starting with it give nothing", "[CATALOG]\nplain\n=x\nc.zqp=\n", {"c.zqp="}},
      {"bare line ends", "[CATALOG]\ra.zqp=\rb.zqp=", {"a.zqp=", "b.zqp="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "cat.ini";
    // Clears the previous row's file, without which an empty `file` would not test a missing one.
    // There is nothing to remove in the first round, and the failure is ignored.
    std::remove(path.c_str());
    if (!c.file.empty()) WriteFile(path, c.file);
    EXPECT_EQ(Catalog(TConfig(path)), c.expected);
  }
}

TEST(Config, FileNameSelectedFollowsTheCatalogue) {
  TTempDir dir;
  struct Case {
    const char* name;
    std::string file;
    // RUN need not be in the catalogue itself: sea is returned while lake alone is listed. Without
    // RUN the answer is the whole first catalogue entry, so it keeps its "=" at the end.
    std::string expected;
  } cases[] = {
      {"empty catalogue hides RUN", "[CONFIG]\nRUN=/p/sea.zqp\n", ""},
      {"RUN when the catalogue has items", "[CONFIG]\nRUN=/p/sea.zqp\n[CATALOG]\n/p/lake.zqp=\n", "/p/sea.zqp"},
      {"no RUN: the first catalogue item", "[CATALOG]\n/p/lake.zqp=\n/p/sea.zqp=\n", "/p/lake.zqp="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "a.ini", c.file);
    EXPECT_EQ(TConfig(dir / "a.ini").GetFileNameSelected(), c.expected);
  }
}

TEST(Config, AnEmptyNameIsNotCatalogued) {
  TTempDir dir;
  TConfig c(dir / "a.ini");
  // Ignored without an exception, unlike names with control characters, which throw in the last
  // test.
  c.AddToCatalog("");
  c.Save();
  EXPECT_EQ(ReadFile(dir / "a.ini"), "");
}

TEST(Config, MusicListKeepsItsOrder) {
  TTempDir dir;
  TConfig c(dir / "a.ini");
  // Neither ascending nor descending, so sorting in either direction would show.
  c.SetMusicList({"z.mp3", "a.ogg", "m.wav"});
  // The old entry must be gone after the call: GetMusicList replaces the list it is given.
  std::vector<std::string> list = {"old"};
  // Nothing is saved yet, so unlike ReadCatalog this answers from memory.
  c.GetMusicList(list);
  EXPECT_EQ(list, (std::vector<std::string>{"z.mp3", "a.ogg", "m.wav"}));
  // A shorter list must leave none of the three earlier names behind, in memory or in the file.
  c.SetMusicList({"b.mp3"});
  c.Save();
  TConfig again(dir / "a.ini");
  again.GetMusicList(list);
  EXPECT_EQ(list, std::vector<std::string>{"b.mp3"});
}

TEST(Config, TheCatalogueLivesInTheCommonFolder) {
  TTempDir dir;
  // Has to come before the default TConfig below, which works on the file under this folder;
  // otherwise the test would write into the user's own catalogue.
  TEnvGuard data("XDG_DATA_HOME", dir.Path());
  EXPECT_EQ(TConfig::CatalogFileName(), dir / "Quorvane/Common/Driftmere.ini");
  TConfig c;
  // The folder is returned with its closing slash.
  EXPECT_EQ(c.GetCommonFolder(), dir / "Quorvane/Common/");
  c.AddToCatalog("/p/sea.zqp");
  c.Save();  // makes the folder
  EXPECT_EQ(ReadFile(dir / "Quorvane/Common/Driftmere.ini"), "[CATALOG]\r\n/p/sea.zqp=\r\n\r\n");
}

TEST(VXConfig, EveryKeyWritesThroughUnderItsSection) {
  TTempDir dir;
  // TVXConfig finds its file through this variable, so it is set before the first path is asked
  // for, keeping the user's own settings out of the test.
  TEnvGuard config("XDG_CONFIG_HOME", dir.Path());
  EXPECT_EQ(TVXConfig::VXFileName(), dir / "Quorvane/VXStudio.ini");
  struct Case {
    const char* name;
    std::string def;
    std::function<std::string(TVXConfig&)> get;
    std::function<void(TVXConfig&)> setOther;
    // A key's name in the file can differ from the property's: AVISpeed is stored as WaterSpeed
    // and Lang as LANG, while the AVI prefix gives way to the "[AVI]" section.
    std::string other, line;
  } cases[] = {
      {"Codec", "DIB", [](TVXConfig& c) { return c.GetCodec(); }, [](TVXConfig& c) { c.SetCodec("XVID"); }, "XVID", "[AVI]\r\nCodec=XVID"},
      {"AVIWidth", "320", [](TVXConfig& c) { return std::to_string(c.GetAVIWidth()); }, [](TVXConfig& c) { c.SetAVIWidth(640); }, "640", "[AVI]\r\nWidth=640"},
      {"AVIHeight", "240", [](TVXConfig& c) { return std::to_string(c.GetAVIHeight()); }, [](TVXConfig& c) { c.SetAVIHeight(480); }, "480", "[AVI]\r\nHeight=480"},
      {"AVIAutoView", "1", [](TVXConfig& c) { return B(c.GetAVIAutoView()); }, [](TVXConfig& c) { c.SetAVIAutoView(false); }, "0", "[AVI]\r\nAutoView=0"},
      {"AVISizeIdx", "0", [](TVXConfig& c) { return std::to_string(c.GetAVISizeIdx()); }, [](TVXConfig& c) { c.SetAVISizeIdx(2); }, "2", "[AVI]\r\nSizeIdx=2"},
      {"AVISpeed", "6", [](TVXConfig& c) { return std::to_string(c.GetAVISpeed()); }, [](TVXConfig& c) { c.SetAVISpeed(3); }, "3", "[AVI]\r\nWaterSpeed=3"},
      {"AVIFps", "30", [](TVXConfig& c) { return std::to_string(c.GetAVIFps()); }, [](TVXConfig& c) { c.SetAVIFps(25); }, "25", "[AVI]\r\nFPS=25"},
      {"AVIWeather", "1", [](TVXConfig& c) { return B(c.GetAVIWeather()); }, [](TVXConfig& c) { c.SetAVIWeather(false); }, "0", "[AVI]\r\nWeather=0"},
      {"AVILength", "10", [](TVXConfig& c) { return std::to_string(c.GetAVILength()); }, [](TVXConfig& c) { c.SetAVILength(60); }, "60", "[AVI]\r\nLength=60"},
      {"AVIProportional", "1", [](TVXConfig& c) { return B(c.GetAVIProportional()); }, [](TVXConfig& c) { c.SetAVIProportional(false); }, "0", "[AVI]\r\nProportional=0"},
      {"Skin", "Athen", [](TVXConfig& c) { return c.GetSkin(); }, [](TVXConfig& c) { c.SetSkin("Plain"); }, "Plain", "[General]\r\nSkin=Plain"},
      {"Lang", "0", [](TVXConfig& c) { return std::to_string(c.GetLang()); }, [](TVXConfig& c) { c.SetLang(4); }, "4", "[General]\r\nLANG=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one file and setters write to it at once, so the previous row's key has to go
    // before the defaults and the exact file text can be checked.
    std::remove(TVXConfig::VXFileName().c_str());
    TVXConfig vx;
    EXPECT_EQ(c.get(vx), c.def);
    c.setOther(vx);
    // On disk at once, and read back from there by another object.
    EXPECT_EQ(ReadFile(TVXConfig::VXFileName()), c.line + "\r\n\r\n");
    TVXConfig other;
    EXPECT_EQ(c.get(other), c.other);
  }
}

TEST(VXConfig, ReadsWhatAnotherWriterPutThereSince) {
  TTempDir dir;
  // Both objects exist before either writes, so what one knows of the other's change cannot come
  // from its construction.
  TVXConfig a(dir / "vx.ini"), b(dir / "vx.ini");
  // Reads the default before b writes. Had a kept this 0, the later check for 2 would fail.
  EXPECT_EQ(a.GetLang(), 0);
  b.SetLang(2);
  a.SetSkin("Plain");  // keeps b's key: every write starts from the file
  EXPECT_EQ(a.GetLang(), 2);
  // A third object confirms that a's write reached the file next to b's key.
  EXPECT_EQ(TVXConfig(dir / "vx.ini").GetSkin(), "Plain");
}

// Both stores refuse a file that is there but cannot be read (here a link to a disk that
// is not mounted) instead of writing it back from nothing, and the catalogue keeps no
// name that would split its line.
TEST(Config, NothingIsWrittenOverAFileThatCouldNotBeRead) {
  TTempDir dir;
  const std::string link = dir / "a.ini";
  // symlink() succeeds although its target does not exist. That leaves a path which is present in
  // the folder but cannot be opened for reading.
  ASSERT_EQ(::symlink((dir / "unmounted/a.ini").c_str(), link.c_str()), 0);
  // The two stores refuse at different moments: TConfig reads in its constructor and throws there,
  // while TVXConfig can be constructed and throws when a setter has to read the file before
  // writing.
  EXPECT_THROW(TConfig{link}, ELumiError);
  TVXConfig vx(link);
  EXPECT_THROW(vx.SetSkin("Plain"), ELumiError);
  // Beside it only the lock taken for the read-modify-write.
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{".a.ini.lock", "a.ini"}));

  TConfig c(dir / "b.ini");
  // The first name would put a section header of its own into the file, and the second breaks its
  // line because a lone CR counts as a line end here. The third splits nothing but holds an escape
  // character, which is refused too.
  for (const char* name : {"/p/x\n[Evil]\ny.zqp", "/p/a\rb.zqp", "/p/\x1B[2J.zqp"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(c.AddToCatalog(name), ELumiError);
    // CatalogNameFault gives a non-empty text for the same names that AddToCatalog throws on, so a
    // caller can ask beforehand.
    EXPECT_NE(TConfig::CatalogNameFault(name), "");
  }
  c.AddToCatalog("/p/sea \xE9t\xE9.zqp");  // 8-bit names are kept as they are
  c.Save();
  // The same object refused three names before this one; the exact text shows that they left
  // nothing behind, and that the two 0xE9 bytes were stored without conversion.
  EXPECT_EQ(ReadFile(dir / "b.ini"), "[CATALOG]\r\n/p/sea \xE9t\xE9.zqp=\r\n\r\n");
}
