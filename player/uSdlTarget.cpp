#include "player/uSdlTarget.h"

#include "platform/uDisplayCheck.h"

namespace lumi {

namespace {
// Our own key code of an SDL key (player/uPlayTarget.h): SDL's codes of the keys that
// type a character are that character already.
uint32_t KeyCode(SDL_Keycode sym) {
  if (sym == SDLK_KP_PLUS) return '+';
  if (sym == SDLK_KP_MINUS) return '-';
  if (sym == SDLK_ESCAPE) return kKeyEscape;
  if (sym >= 32 && sym < 127) return static_cast<uint32_t>(sym);
  return kKeyOther;
}
}  // namespace

TSdlTarget::~TSdlTarget() {
  FPresenter.reset();
  if (FWindow) SDL_DestroyWindow(FWindow);
  if (FSdlStarted) SDL_Quit();
}

bool TSdlTarget::PollEvent(TTargetEvent& e) {
  SDL_Event raw;
  if (!SDL_PollEvent(&raw)) return false;
  Translate(raw, e);
  return true;
}

bool TSdlTarget::WaitEvent(TTargetEvent& e, int timeoutMs) {
  SDL_Event raw;
  if (!SDL_WaitEventTimeout(&raw, timeoutMs)) return false;
  Translate(raw, e);
  return true;
}

void TSdlTarget::PresentStill(const TBitmap32* picture) {
  if (picture) FPresenter->Copy(*picture, 0, 0);
  else FPresenter->Clear();
}

TFrameBuffer TSdlTarget::FrameBuffer(int w, int h) {
  const TPlacement o = Placement(w, h);
  if (!o.Valid) return {};
  TFrameBuffer b;
  b.Frame = FPresenter->View(o.X, o.Y, w, h, b.Kept);
  FLent = b.Frame ? b.Frame->Bits() : nullptr;
  return b;
}

void TSdlTarget::Exposed() {
  Withdraw();
  FPresenter->Invalidate();
}

void TSdlTarget::Withdraw() {
  if (FLent) FGone = FLent;
  FLent = nullptr;
}

std::string TSdlTarget::StartSdl() {
  // Our own handlers turn the signals into the orderly close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A screensaver must keep covering the screen when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface straight through XShm: SDL would otherwise back it with an
  // OpenGL texture, which costs ~20 ms a 1080p frame on a machine without a GPU (XShm:
  // ~0.4 ms).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // X11 and nothing else: SDL's fallback drivers would play into nothing.
  UseX11Driver();
  const bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  // SDL has its own connection now (or none): the display check's may go.
  ReleaseDisplayCheck();
  if (!ok) return SdlFault("cannot open a window: ");
  FSdlStarted = true;
  return {};
}

std::string TSdlTarget::TakeWindow(SDL_Window* w) {
  if (!w) return SdlFault("cannot open a window: ");
  FWindow = w;
  FPresenter = std::make_unique<TPresenter>(w);
  return {};
}

void TSdlTarget::SetTitles(const std::string& title) {
  if (!title.empty() && FWindow) SDL_SetWindowTitle(FWindow, title.c_str());
}

std::string TSdlTarget::SdlFault(const char* what) { return std::string(what) + SDL_GetError(); }

void TSdlTarget::CopyChanged(TPresenter& p, const TBitmap32& frame, int x, int y, const std::vector<TRect>* changed) {
  if (changed) p.CopyRects(frame, x, y, *changed);
  else p.Copy(frame, x, y);
}

void TSdlTarget::Translate(const SDL_Event& raw, TTargetEvent& e) {
  e = TTargetEvent{};
  switch (raw.type) {
    case SDL_QUIT:
      e.Kind = TTargetEventKind::evQuit;
      break;
    case SDL_WINDOWEVENT:
      if (raw.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && FPresenter) {
        Withdraw();
        FPresenter->Invalidate();
      } else if (raw.window.event == SDL_WINDOWEVENT_EXPOSED && FPresenter) Exposed();
      else if (raw.window.event == SDL_WINDOWEVENT_CLOSE) e.Kind = TTargetEventKind::evQuit;
      break;
    case SDL_KEYDOWN:
      e.Kind = TTargetEventKind::evKey;
      e.Key = KeyCode(raw.key.keysym.sym);  // a window that is a program's (the studio's preview) asks
      break;
    case SDL_MOUSEBUTTONDOWN:
      e.Kind = TTargetEventKind::evButton;
      break;
    case SDL_MOUSEMOTION:
      e.Kind = TTargetEventKind::evMotion;
      e.X = raw.motion.x;
      e.Y = raw.motion.y;
      break;
    default:
      // Whoever registered the event's type reads its code (the sound output's end of
      // music).
      e.Kind = TTargetEventKind::evQueued;
      e.Type = raw.type;
      e.Code = raw.type >= SDL_USEREVENT ? raw.user.code : 0;
      break;
  }
}

}  // namespace lumi
