#pragma once
// Whether the player's windows can be shown at all, asked before SDL starts. Left alone,
// SDL falls back to a driver that draws into nothing when there is no X display, so a
// screensaver would play unseen forever; and an X server that does not answer blocks the
// first connection for minutes. Every mode that needs a display (play, preview, settings)
// asks here first and ends with exit code 1 and the reason when the answer is no.
// Main thread, before SDL_Init or gtk_init.
#include <string>

namespace lumi {

// Empty when a display can be opened within timeoutMs; otherwise the reason, beginning
// with "cannot open display". A video driver chosen in SDL_VIDEODRIVER other than x11
// (the dummy driver of the headless tests) is the chooser's business: no question then.
//
// The connection that answered stays open until ReleaseDisplayCheck: an X server that
// resets when its last client leaves (Xvfb's default, an xinit session) would otherwise
// reset between this check and SDL's own connection, costing a reset per start and
// refusing some starts.
std::string DisplayProblem(int timeoutMs = 1500);
// Closes the check's connection; call once the program's own connection is made (after
// SDL_Init). Harmless when there is none.
void ReleaseDisplayCheck();

// Makes SDL use its X11 driver for the player's windows (unless SDL_VIDEODRIVER names
// one), and names the windows' class "lumivale" for window managers and docks.
void UseX11Driver();

}  // namespace lumi
