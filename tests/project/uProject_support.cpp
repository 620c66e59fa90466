/*
 * Puts together the inputs of the project tests. TBytes appends fields to one string and returns
 * itself, so TFixedPart::Build can chain them in the order of the file; that order is the format,
 * and a moved call gives a different file. SetObjects goes through the project's own text reader
 * instead of creating objects directly. TMessages takes over the program-wide message sink for as
 * long as it lives.
 */
#include "project/uProject_support.h"

#include "codecs/uJpeg.h"
#include "core/uByteIO.h"
#include "core/uMessages.h"
#include "objects/uAnimImgObject.h"
#include "project/uFileIO.h"

namespace lumi::test {

TBytes& TBytes::Int(int32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  Data.append(reinterpret_cast<char*>(b), 4);
  return *this;
}

TBytes& TBytes::Raw(const std::string& s) {
  Data += s;
  return *this;
}

TBytes& TBytes::Wave(const TWaveParamRec& r) {
  // The buffer has the record's exact stored size, so a record adds the same number of bytes
  // whatever its values.
  uint8_t b[TWaveParamRec::kSize];
  r.WriteTo(b);
  Data.append(reinterpret_cast<char*>(b), sizeof b);
  return *this;
}

TBytes& TBytes::Weather(const TWeatherParamRec& r) {
  uint8_t b[TWeatherParamRec::kSize];
  r.WriteTo(b);
  Data.append(reinterpret_cast<char*>(b), sizeof b);
  return *this;
}

TBytes& TBytes::Sound(const TSoundRec& r) {
  uint8_t b[kSoundRecSize];
  WriteSoundRec(r, b);
  Data.append(reinterpret_cast<char*>(b), sizeof b);
  return *this;
}

TBitmap32 SmallPicture() {
  TBitmap32 b(4, 3);
  // The factors keep each channel within its byte: red reaches 3 * 60 = 180 and green 2 * 100 =
  // 200, so pixel (3, 2) is 0xFFB4C840.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) b.SetPixel(x, y, 0xFF000000u | (x * 60u << 16) | (y * 100u << 8) | 0x40u);
  return b;
}

std::string SmallJpeg() { return EncodeJpeg(SmallPicture(), 90); }

std::string ThumbJpeg() {
  TBitmap32 t;
  MakeThumbnail(SmallPicture(), t);
  return EncodeJpeg(t, 80);
}

TBytes TFixedPart::Build() const {
  TBytes b;
  // The wave count is written as given while all four records follow regardless, so a test can
  // make the two disagree.
  b.Raw("ZQ060697").Text(Title).Text(Description).Text(ThumbJpeg()).Int(WaveGroup1Count);
  for (const auto& w : Waves) b.Wave(w);
  // The mask is preceded by its number of words, not bytes: {4, 3, 121} is stored as 3, 4, 3, 121.
  b.Int(static_cast<int32_t>(MaskWords.size()));
  for (int32_t w : MaskWords) b.Int(w);
  b.Text(PictureJpeg).Text(LegacySound).Weather(Weather);
  return b;
}

void SetObjects(TProject& project, const std::vector<ObjSpec>& objects) {
  std::string text;
  for (size_t i = 0; i < objects.size(); ++i) {
    text += "[Obj" + std::to_string(i) + "]\r\nObjType=" + objects[i].Type + "\r\n";
    if (!objects[i].Filename.empty()) text += "Filename=" + objects[i].Filename + "\r\n";
    if (objects[i].Type == "TXT") text += "Text=O6\r\n";
  }
  project.Objects().CreateObjectsFromData(text);
  // A missing file is redirected to the common images folder on reading; keep the name given.
  for (size_t i = 0; i < objects.size(); ++i)
    if (auto* img = dynamic_cast<TAnimImgObject*>(project.Objects().Objects(static_cast<int32_t>(i))))
      img->SetFilename(objects[i].Filename);
}

TMessages::TMessages() {
  // The sink keeps a pointer to this object, so the object must stay where it is until the
  // destructor removes the sink.
  SetMessageSink([this](const std::string& t) { Texts.push_back(t); });
}
// Clears the sink rather than putting back an earlier one, so two collectors should not overlap.
TMessages::~TMessages() { SetMessageSink(nullptr); }

}  // namespace lumi::test
