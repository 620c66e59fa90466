/*
 * Prints a message and, when the decision asks for one, holds the caller in a small event loop
 * around a box window. One layout gives the window's size, the drawn face and the button's hit
 * area, so what is seen and what is clicked agree. Events meant for the caller are set aside
 * during the wait and queued again after the window is destroyed.
 */
#include "player/uPlayerMessage.h"

#include <SDL.h>

#include <vector>

#include "player/uMessagePicture.h"
#include "platform/uAppIcon.h"
#include "platform/uPresenter.h"
#include "platform/uSignals.h"

namespace lumi {

TMessageShow ReportPlayerMessage(TMessageSurface where, const std::string& title, const std::string& text) {
  PrintPlayerMessage(title, text);
  const TMessageShow show = DecideMessageShow(where, BoxesWanted());
  if (show.Box && !RunMessageBox(title, text))
    PrintPlayerMessage(title, std::string("(the message box could not be shown: ") + SDL_GetError() + ")");
  return show;
}

bool RunMessageBox(const std::string& title, const std::string& text) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Rect screen{0, 0, 1024, 768};
  // A failed call or an empty size falls back whole, so the layout gets a positive width and
  // height.
  if (SDL_GetDisplayBounds(0, &screen) != 0 || screen.w <= 0 || screen.h <= 0) screen = {0, 0, 1024, 768};
  const TMessageBoxLayout layout = LayoutMessageBox(text, screen.w, screen.h);
  SDL_Window* box = SDL_CreateWindow(title.c_str(), screen.x + layout.X, screen.y + layout.Y, layout.W, layout.H,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
  if (!box) return false;
  SetAppIcon(box);
  const Uint32 boxId = SDL_GetWindowID(box);
  TBitmap32 face(layout.W, layout.H);
  DrawMessageBox(face, layout);
  // Kept until the box is gone: pushed back at once, the next wait would fetch them again and the
  // loop would spin.
  std::vector<SDL_Event> others;
  {
    // The inner scope ends the presenter before the window it was built on is destroyed.
    TPresenter presenter(box);
    SDL_ShowWindow(box);
    SDL_RaiseWindow(box);
    presenter.Copy(face, 0, 0);
    bool answered = false;
    bool buttonDown = false;
    auto onButton = [&](int x, int y) {
      return x >= layout.ButtonX && x < layout.ButtonX + layout.ButtonW && y >= layout.ButtonY &&
             y < layout.ButtonY + layout.ButtonH;
    };
    while (!answered && !StopRequested()) {
      SDL_Event e;
      // With no events, the timeout still returns to the StopRequested test about every 50 ms.
      if (!SDL_WaitEventTimeout(&e, 50)) continue;
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.windowID != boxId) {
            others.push_back(e);
          } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            answered = true;
          } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            presenter.Invalidate();
            presenter.Copy(face, 0, 0);
          }
          break;
        case SDL_KEYDOWN:
          if (e.key.windowID == boxId &&
              (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
               e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_SPACE))
            answered = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
          buttonDown = e.button.windowID == boxId && onButton(e.button.x, e.button.y);
          break;
        case SDL_MOUSEBUTTONUP:
          // A click needs press and release both on the button; sliding off before letting go
          // cancels it.
          if (buttonDown && e.button.windowID == boxId && onButton(e.button.x, e.button.y)) answered = true;
          buttonDown = false;
          break;
        case SDL_QUIT:
          // Quit ends the box and is also kept, so the caller's loop still gets it.
          others.push_back(e);
          answered = true;
          break;
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_TEXTINPUT:
          break;
        default:
          if (e.type >= SDL_USEREVENT) others.push_back(e);
          break;
      }
    }
  }
  SDL_DestroyWindow(box);
  for (SDL_Event& e : others) SDL_PushEvent(&e);
  return true;
}

}  // namespace lumi
