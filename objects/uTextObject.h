#pragma once
// TTextObject: a caption: lines of text that the renderer draws at one of nine places of
// the frame; and the caption lines' form in the description text.
//
// Threads and calls: those of every object (objects/uAnimObject.h): the text, font, size,
// place and colour change only on the main thread while the motion thread is paused; the
// renderer reads them and CurrOpacity every frame.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "objects/uAnimObject.h"

namespace lumi {

class TTextObject : public TAnimObject {
public:
  TTextObject();
  ~TTextObject() override;
  std::string ObjType() const override { return "TXT"; }
  // CurrOpacity 255 and Opacity 10 (a caption's stored opacity is not used), then the
  // base Init.
  void Init() override;

  // Lines as bytes: character codes 0..255 (the text codec's range).
  const std::vector<std::string>& Text() const { return FText; }
  void SetText(std::vector<std::string> lines) { FText = std::move(lines); }
  const std::string& Font() const { return FFont; }
  void SetFont(const std::string& v) { FFont = v; }
  // 0 top centre, 1 bottom centre, 2 centre, 3 middle left, 4 middle right, 5 top left,
  // 6 top right, 7 bottom left, 8 bottom right.
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t v) { FPosition = v; }
  int32_t CurrOpacity() const { return MasterAlpha(); }
  void SetCurrOpacity(int32_t v) { SetMasterAlpha(v); }
  // Size at a frame 768 pixels high.
  int32_t FontSize() const { return FFontSize; }
  void SetFontSize(int32_t v) { FFontSize = v; }
  // Windows colour 0x00BBGGRR of the text (key "TextColor").
  int32_t Color() const { return FColor; }
  void SetColor(int32_t v) { FColor = v; }

protected:
  friend struct TObjectKeyTable;

  std::vector<std::string> FText;
  std::string FFont;
  int32_t FPosition = 0;
  int32_t FFontSize = 0;
  int32_t FColor = 0;
};

// Caption lines <-> one text: every line followed by CR LF; splitting breaks at CR LF, CR
// or LF, and a final line break ends the last line rather than starting an empty one.
std::string JoinTextLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitTextLines(const std::string& text);

}  // namespace lumi
