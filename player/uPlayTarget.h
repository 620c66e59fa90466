#pragma once
// TPlayTarget: where the player's frames go. The player window's life is the same for
// every target; what differs between full screen, a program window, a foreign X11 window
// and memory lives behind this interface, and only MakePlayTarget picks one. Each target
// is a file of its own (player/uFullScreenTarget, uWindowTarget, uForeignTarget over
// uSdlTarget, uMemoryTarget); nothing of SDL shows here: events carry kinds and key codes
// of our own.
//
//   full screen       every monitor (one window each, the primary's frame copied to the
//                     others as a screen of that size would show it); cursor hidden; any
//                     input ends the run
//   program window    a normal resizable window sized to the picture (or the largest of
//                     its aspect that fits the usable area), frames scaled to the client
//                     area when the user resizes it; input ignored
//   foreign window    an X11 window someone else made (-root, -window-id, xscreensaver):
//                     no cursor or input business, its size and end watched on an X
//                     connection of our own
//   wallpaper         behind the desktop, a desktop window per monitor on an X connection
//                     of our own (player/uWallpaperTarget); input is the desktop's
//   Wayland wallpaper behind the windows, a layer-shell surface per output
//                     (player/uWaylandWallpaperTarget); made by the wallpaper's start,
//                     which alone knows whether the compositor offers layer shell
//   memory            no display at all: frames are kept in memory for tests
//
// Contract. All calls on the GUI thread, in the order of the window's life, except the
// fit rule, which is a plain function of copied values that the loading thread may call:
//   Create(title)                make the window(s), hidden. Answers "" or the reason.
//   FitRule()                    after Create: the size a project is fitted to.
//   ShowBlack()                  the show began: a screen turns black at once.
//   StartPlay(info)              the project is loaded and fitted: size and show the window
//                                for frames of that size (cursor hidden where input ends).
//   Reveal()                     end of the show, played or failed: the window is visible.
//   loop: PollEvent / WaitEvent, Alive, FrameBuffer, Present(frame, changed rectangles)
//   Leave()                      the close: undo what StartPlay changed (the cursor).
// The window closes when PollEvent gives evQuit, when input counts (InputEnds) or when
// Alive answers false. The target is destroyed last (its windows go, SDL ends).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "platform/uMessageBox.h"

namespace lumi {

struct TFitSize {
  int W = 0, H = 0;  // 0 x 0: nothing to fit to (the picture keeps its size)
};
// The client size a picture of picW x picH is fitted to when "Stretch" is on.
using TFitRule = std::function<TFitSize(int picW, int picH)>;

struct TPlayInfo {
  std::string Title;           // UTF-8; empty keeps the program's name
  int PictureW = 0, PictureH = 0;  // the picture as stored (a program window takes its size)
  bool Stretch = true;         // placement of the frame, as the settings say
  bool Proportional = false;
};

// Pixels a frame is written into where it is shown.
struct TFrameBuffer {
  TBitmap32* Frame = nullptr;  // a view of the target's pixels; null: none to lend
  bool Kept = false;           // the same pixels as last time, holding what was written there
};

// What an event is: the window closed (evQuit), a key, a mouse button or a move, or an
// event queued by another part of the program (evQueued: the sound output's). evPause,
// evResume and evReplace come from the wallpaper's control socket: hold the scene still
// (the last frame stays), play it on, play the scene Text names instead (a play command,
// player/uWallpaperControl.h).
enum class TTargetEventKind { evNone, evQuit, evKey, evButton, evMotion, evQueued, evPause, evResume, evReplace };

// The key of an evKey event: the character it types unshifted, in lower case, for letters,
// digits, space and punctuation ('q', ' ', '='); the keypad's plus and minus as '+' and
// '-'; kKeyEscape; kKeyOther for a key that types nothing.
constexpr uint32_t kKeyOther = 0;
constexpr uint32_t kKeyEscape = 27;

struct TTargetEvent {
  TTargetEventKind Kind = TTargetEventKind::evNone;
  int X = 0, Y = 0;    // evMotion: the position in the window
  uint32_t Key = kKeyOther;  // evKey
  uint32_t Type = 0;   // evQueued: the event's type number, for whoever listens (the sound
  int32_t Code = 0;    // output), and the code a registered type carries (0 for others)
  std::string Text;    // evReplace: the play command
};

class TPlayTarget {
public:
  virtual ~TPlayTarget() = default;
  virtual std::string Create(const std::string& title) = 0;
  virtual TFitRule FitRule() const = 0;
  virtual void ShowBlack() {}
  virtual void StartPlay(const TPlayInfo& info) = 0;
  virtual void Reveal() {}
  // Whether keys, buttons and moves may end the run.
  virtual bool InputEnds() const = 0;
  // One pending event (window-system events the target handles itself come back as
  // evNone); false when none is pending. WaitEvent waits up to timeoutMs for one.
  virtual bool PollEvent(TTargetEvent& e) = 0;
  virtual bool WaitEvent(TTargetEvent& e, int timeoutMs) = 0;
  // False once the target is gone (a foreign window destroyed): the window closes.
  virtual bool Alive() { return true; }
  // The target's own pixels where a frame of w x h is shown pixel for pixel (the window's
  // shared-memory image, the memory target's frame), for the engine to write the frame
  // into; none where frames are scaled, clipped or laid out otherwise. Asked before each
  // frame: the pixels lent stay valid until the next event poll or Alive (a resize or a
  // retaken window may take them away; a frame written there before is then not shown).
  virtual TFrameBuffer FrameBuffer(int /*w*/, int /*h*/) { return {}; }
  // Shows frame (the fitted project's size) placed as StartPlay was told. With changed,
  // only those rectangles of the frame differ from the last frame presented. A frame in
  // the pixels FrameBuffer lent is only pushed.
  virtual void Present(const TBitmap32& frame, const std::vector<TRect>* changed) = 0;
  // A window without frames: black, or picture at (0, 0) (a show that failed).
  virtual void PresentStill(const TBitmap32* picture) = 0;
  // The still must be painted again (an expose, a resize).
  virtual bool NeedsRepaint() = 0;
  // The client size now.
  virtual int Width() = 0;
  virtual int Height() = 0;
  virtual void Leave() {}
  // What kind of window tells a person why the run cannot go on (DecideMessageShow).
  virtual TMessageSurface MessageSurface() const { return TMessageSurface::msNoWindow; }
  // A new title for a window of our own (a foreign window keeps its owner's).
  virtual void SetTitle(const std::string& /*title*/) {}
};

enum class TTargetKind { tkFullScreen, tkWindow, tkForeign, tkWallpaper };
// The one place that knows the kinds. foreignWindow: the X11 window id for tkForeign.
std::unique_ptr<TPlayTarget> MakePlayTarget(TTargetKind kind, uint64_t foreignWindow = 0);

}  // namespace lumi
