/*
 * Runs the client side of a Wayland connection for the wallpaper: it finds the compositor's
 * globals, keeps a TWlOutput per output and tracks which outputs are covered by windows. Open
 * gathers the globals in one roundtrip, makes the outputs, then lets two more roundtrips deliver
 * their properties and sizes. After that, events come in through PrepareWait and AfterWait, whose
 * dispatching runs the static callbacks. These get the TImpl as their data pointer and change
 * Outputs, Cover and LayoutChanged, which the public methods read without any locking.
 */
#include "platform/uWaylandDesktop.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/uWaylandOutput.h"
#include "platform/uWaylandOutputState.h"
#include "platform/uWaylandProtocols.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace lumi {

std::string NoLayerShellMessage(bool x11Display) {
  std::string m =
      "lumivale: this Wayland compositor does not offer the layer-shell protocol (zwlr_layer_shell_v1), "
      "so the wallpaper cannot be placed behind the windows.\n";
  if (x11Display)
    m += "Play it through XWayland instead: run lumivale --wallpaper with WAYLAND_DISPLAY unset (DISPLAY is set), "
         "or use a compositor with layer shell, such as sway.";
  else
    m += "Use a compositor that offers layer shell, such as sway, or one that runs XWayland (set DISPLAY) for the "
         "X11 wallpaper.";
  return m;
}

// The kind of lack makes no difference: NoBasics with DISPLAY set gives wrX11 just as NoLayerShell
// does, and without DISPLAY both give wrNone.
TWallpaperRoute ChooseWallpaperRoute(TWaylandLack lack, bool x11Display) {
  if (lack == TWaylandLack::None) return TWallpaperRoute::wrWayland;
  return x11Display ? TWallpaperRoute::wrX11 : TWallpaperRoute::wrNone;
}

// Listeners hold this object's raw address, so it stays on the heap at one place; Open moves only
// the unique_ptr that owns it.
struct TWaylandDesktop::TImpl {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  TWlGlobals G;
  zwlr_foreign_toplevel_manager_v1* Toplevels = nullptr;
  uint32_t StallMs = 1000;
  bool InitialDone = false;
  // True from a successful wl_display_prepare_read until the matching read or cancel. Each prepare
  // needs exactly one of the two.
  bool Reading = false;
  bool LayoutChanged = true;
  std::vector<std::pair<uint32_t, uint32_t>> EarlyOutputs;  // name, version: seen before the first roundtrip
  std::map<uint32_t, std::unique_ptr<TWlOutput>> Outputs;
  // The keys are the handles still alive, which the destructor has to destroy.
  std::map<zwlr_foreign_toplevel_handle_v1*, bool> Handles;
  TToplevelCover Cover;

  ~TImpl();
  void AddOutput(uint32_t name, uint32_t version);
  // Returns 0 for an output that is not in the map; the enter and leave handlers skip the event
  // then.
  uint32_t OutputId(wl_output* o) const {
    for (const auto& [id, out] : Outputs)
      if (out->Output() == o) return id;
    return 0;
  }
  std::string ConnectionError() const;

  static void OnGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
  static void OnGlobalRemove(void*, wl_registry*, uint32_t);
  static void OnToplevel(void*, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1*);
  static void OnToplevelsFinished(void*, zwlr_foreign_toplevel_manager_v1*);
};

// Needs the layer shell and compositor already bound, because MakeSurface does nothing without
// them. The version is capped at 4, the newest this code handles: an offer of 3 binds 3, an offer
// of 5 binds 4. The registry name becomes the key, and so the id callers use.
void TWaylandDesktop::TImpl::AddOutput(uint32_t name, uint32_t version) {
  const uint32_t v = std::min<uint32_t>(version, 4);
  auto* o = static_cast<wl_output*>(wl_registry_bind(Registry, name, &wl_output_interface, v));
  // The callback captures this, so the outputs must not outlive the TImpl.
  auto out = std::make_unique<TWlOutput>(G, name, o, v, StallMs, [this] { LayoutChanged = true; });
  out->MakeSurface();
  Outputs[name] = std::move(out);
  LayoutChanged = true;
}

void TWaylandDesktop::TImpl::OnGlobal(void* data, wl_registry* reg, uint32_t name, const char* iface, uint32_t version) {
  auto* self = static_cast<TImpl*>(data);
  // Binding above the offered version is a protocol error, so the lower of offer and wish is
  // taken: a wl_compositor offered at 6 is bound at 4.
  auto bind = [&](const wl_interface* i, uint32_t want) {
    return wl_registry_bind(reg, name, i, std::min(version, want));
  };
  // An older compositor global is passed over, which leaves G.Compositor null and makes Open
  // answer NoBasics.
  if (std::strcmp(iface, wl_compositor_interface.name) == 0 && version >= 4) {
    // 4: damage in buffer pixels.
    self->G.Compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(iface, wl_shm_interface.name) == 0) {
    self->G.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(iface, zwlr_layer_shell_v1_interface.name) == 0) {
    self->G.LayerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  } else if (std::strcmp(iface, wp_viewporter_interface.name) == 0) {
    self->G.Viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (std::strcmp(iface, zxdg_output_manager_v1_interface.name) == 0) {
    self->G.XdgOutputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
  } else if (std::strcmp(iface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && version >= 2) {
    // 2: the fullscreen state.
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {
        .toplevel = OnToplevel,
        .finished = OnToplevelsFinished,
    };
    self->Toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    // The listener goes on before control returns to the dispatcher, so that no toplevel event is
    // delivered without one.
    zwlr_foreign_toplevel_manager_v1_add_listener(self->Toplevels, &listener, self);
  } else if (std::strcmp(iface, wl_output_interface.name) == 0) {
    // Before the first roundtrip the other globals may still be unknown; the outputs
    // seen then are made once it is over.
    if (self->InitialDone)
      self->AddOutput(name, version);
    else
      self->EarlyOutputs.emplace_back(name, version);
  }
}

void TWaylandDesktop::TImpl::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto* self = static_cast<TImpl*>(data);
  // Removals of other kinds of globals come here too; erase finds no such key and nothing happens.
  // For an output, erase also destroys its surface and buffers, and Cover is told to drop the id.
  if (self->Outputs.erase(name)) {
    self->Cover.OutputGone(name);
    self->LayoutChanged = true;
  }
}

namespace {

using THandle = zwlr_foreign_toplevel_handle_v1;

// The event carries the full set of states, so each flag starts false and one missing from the
// array is reported as off. An array of 8 bytes holds two states.
void OnHandleState(void* data, THandle* h, wl_array* states) {
  auto* impl = static_cast<TWaylandDesktop::TImpl*>(data);
  bool fullscreen = false, maximized = false, minimized = false;
  const auto* v = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    fullscreen |= v[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN;
    maximized |= v[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED;
    minimized |= v[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
  }
  impl->Cover.States(h, fullscreen, maximized, minimized);
}

void OnHandleClosed(void* data, THandle* h) {
  auto* impl = static_cast<TWaylandDesktop::TImpl*>(data);
  impl->Cover.Closed(h);
  // Taken out of Handles before it is destroyed, so that the destructor does not destroy it a
  // second time.
  impl->Handles.erase(h);
  zwlr_foreign_toplevel_handle_v1_destroy(h);
}

// libwayland aborts on an event whose listener entry is null, so the events of no interest get
// empty functions.
const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    .title = [](void*, THandle*, const char*) {},
    .app_id = [](void*, THandle*, const char*) {},
    .output_enter =
        [](void* data, THandle* h, wl_output* o) {
          auto* impl = static_cast<TWaylandDesktop::TImpl*>(data);
          if (uint32_t id = impl->OutputId(o)) impl->Cover.EnteredOutput(h, id);
        },
    .output_leave =
        [](void* data, THandle* h, wl_output* o) {
          auto* impl = static_cast<TWaylandDesktop::TImpl*>(data);
          if (uint32_t id = impl->OutputId(o)) impl->Cover.LeftOutput(h, id);
        },
    .state = OnHandleState,
    .done = [](void* data, THandle* h) { static_cast<TWaylandDesktop::TImpl*>(data)->Cover.Done(h); },
    .closed = OnHandleClosed,
    .parent = [](void*, THandle*, THandle*) {},
};

}  // namespace

void TWaylandDesktop::TImpl::OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, THandle* h) {
  auto* self = static_cast<TImpl*>(data);
  self->Handles[h] = true;
  self->Cover.Opened(h);
  // The event has just created the handle, and its states and outputs follow as events of its own;
  // the listener must be there before they are dispatched.
  zwlr_foreign_toplevel_handle_v1_add_listener(h, &kHandleListener, self);
}

void TWaylandDesktop::TImpl::OnToplevelsFinished(void* data, zwlr_foreign_toplevel_manager_v1* m) {
  auto* self = static_cast<TImpl*>(data);
  zwlr_foreign_toplevel_manager_v1_destroy(m);
  // Cleared so that the destructor leaves the manager alone; HasToplevelInfo answers false from
  // here on.
  self->Toplevels = nullptr;
}

// Gives an empty string while the display has recorded no error. For EPROTO it names the
// interface: code 1 on a wl_surface reads "protocol error 1 on wl_surface".
std::string TWaylandDesktop::TImpl::ConnectionError() const {
  const int err = wl_display_get_error(Display);
  if (err == 0) return "";
  if (err == EPROTO) {
    const wl_interface* iface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(Display, &iface, &id);
    return "the Wayland compositor ended the connection: protocol error " + std::to_string(code) + " on " +
           (iface ? iface->name : "an unknown object");
  }
  return std::string("the Wayland connection failed: ") + std::strerror(err);
}

// Also cleans up after an Open that failed halfway, hence the null checks. A pending read is
// cancelled first, objects made from the globals go before the globals, and the connection goes
// last, since every destroy call needs it.
TWaylandDesktop::TImpl::~TImpl() {
  if (!Display) return;
  if (Reading) wl_display_cancel_read(Display);
  Outputs.clear();
  for (auto& [h, _] : Handles) zwlr_foreign_toplevel_handle_v1_destroy(h);
  if (Toplevels) zwlr_foreign_toplevel_manager_v1_stop(Toplevels);
  if (Toplevels) zwlr_foreign_toplevel_manager_v1_destroy(Toplevels);
  if (G.XdgOutputs) zxdg_output_manager_v1_destroy(G.XdgOutputs);
  if (G.Viewporter) wp_viewporter_destroy(G.Viewporter);
  if (G.LayerShell) zwlr_layer_shell_v1_destroy(G.LayerShell);
  if (G.Shm) wl_shm_destroy(G.Shm);
  if (G.Compositor) wl_compositor_destroy(G.Compositor);
  if (Registry) wl_registry_destroy(Registry);
  // The destroy requests are only queued until now; this sends them before the socket closes.
  wl_display_flush(Display);
  wl_display_disconnect(Display);
}

// On each failure path the local impl is released on return, which closes whatever had been opened
// so far.
std::unique_ptr<TWaylandDesktop> TWaylandDesktop::Open(TWaylandLack& lack, std::string& message, uint32_t stallMs) {
  lack = TWaylandLack::None;
  message.clear();
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Checked here because wl_display_connect(nullptr) would try a default socket name when the
  // variable is unset. An empty value counts as unset.
  if (!name || !*name) {
    lack = TWaylandLack::NoCompositor;
    message = "WAYLAND_DISPLAY is not set: no Wayland compositor to play on";
    return nullptr;
  }
  auto impl = std::make_unique<TImpl>();
  impl->StallMs = stallMs;
  impl->Display = wl_display_connect(nullptr);
  if (!impl->Display) {
    lack = TWaylandLack::NoCompositor;
    message = std::string("cannot connect to the Wayland compositor at ") + name + ": " + std::strerror(errno);
    return nullptr;
  }
  static const wl_registry_listener registryListener = {.global = TImpl::OnGlobal,
                                                        .global_remove = TImpl::OnGlobalRemove};
  impl->Registry = wl_display_get_registry(impl->Display);
  wl_registry_add_listener(impl->Registry, &registryListener, impl.get());
  if (wl_display_roundtrip(impl->Display) < 0) {
    lack = TWaylandLack::NoCompositor;
    message = impl->ConnectionError();
    return nullptr;
  }
  // These checks are valid only after the roundtrip, when the globals present at the start have
  // been announced.
  if (!impl->G.Compositor || !impl->G.Shm) {
    lack = TWaylandLack::NoBasics;
    message = "the Wayland compositor offers no wl_compositor (version 4 or later) or no wl_shm";
    return nullptr;
  }
  if (!impl->G.LayerShell) {
    lack = TWaylandLack::NoLayerShell;
    const char* x = std::getenv("DISPLAY");
    message = NoLayerShellMessage(x && *x);
    return nullptr;
  }
  // Set before the next roundtrips, so that an output plugged in during them is made directly by
  // OnGlobal and not put in a list already worked off.
  impl->InitialDone = true;
  for (const auto& [n, v] : impl->EarlyOutputs) impl->AddOutput(n, v);
  impl->EarlyOutputs.clear();
  // The outputs' modes and scales, then the surfaces' first configures.
  if (wl_display_roundtrip(impl->Display) < 0 || wl_display_roundtrip(impl->Display) < 0) {
    lack = TWaylandLack::NoCompositor;
    message = impl->ConnectionError();
    return nullptr;
  }
  // The constructor is private, so make_unique cannot be used.
  return std::unique_ptr<TWaylandDesktop>(new TWaylandDesktop(std::move(impl)));
}

TWaylandDesktop::TWaylandDesktop(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
TWaylandDesktop::~TWaylandDesktop() = default;

int TWaylandDesktop::Fd() const { return wl_display_get_fd(FImpl->Display); }

bool TWaylandDesktop::PrepareWait() {
  wl_display* d = FImpl->Display;
  if (FImpl->Reading) return true;
  // prepare_read refuses while events are still queued. They are dispatched until it succeeds;
  // otherwise poll could sleep on events that have already been read from the socket.
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) {
      FError = FImpl->ConnectionError();
      return false;
    }
  }
  FImpl->Reading = true;
  // A full socket (EAGAIN) sends the rest on the next turn.
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    // A failed call must not leave a read prepared, as the caller will not go on to AfterWait.
    wl_display_cancel_read(d);
    FImpl->Reading = false;
    FError = FImpl->ConnectionError();
    if (FError.empty()) FError = std::string("the Wayland connection failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool TWaylandDesktop::AfterWait(bool readable) {
  wl_display* d = FImpl->Display;
  if (FImpl->Reading) {
    FImpl->Reading = false;
    // When nothing is readable the comma expression cancels the read and yields false, so only a
    // failed read enters the branch.
    if (readable ? wl_display_read_events(d) < 0 : (wl_display_cancel_read(d), false)) {
      FError = FImpl->ConnectionError();
      return false;
    }
  }
  // Runs even when nothing was read, since events may already be queued.
  if (wl_display_dispatch_pending(d) < 0 || wl_display_get_error(d) != 0) {
    FError = FImpl->ConnectionError();
    return false;
  }
  return true;
}

bool TWaylandDesktop::Wait(int timeoutMs) {
  if (!PrepareWait()) return false;
  pollfd p{Fd(), POLLIN, 0};
  // A signal ends the wait early (EINTR), so that the caller sees its stop flag.
  const int n = ::poll(&p, 1, timeoutMs);
  // On EINTR or a timeout n is -1 or 0, so the prepared read is cancelled, and the result is still
  // true while the connection is sound.
  return AfterWait(n > 0 && (p.revents & POLLIN));
}

std::vector<TWaylandOutputInfo> TWaylandDesktop::Outputs(uint32_t nowMs) const {
  std::vector<TWaylandOutputInfo> all;
  for (const auto& [id, out] : FImpl->Outputs) {
    all.push_back(out->Info(nowMs));
    // A TWlOutput knows nothing of windows, so this field is filled in here from Cover.
    all.back().Covered = FImpl->Cover.Covered(id);
  }
  return all;
}

bool TWaylandDesktop::TakeLayoutChange() {
  // LayoutChanged starts out true, so the first call after Open reports a change.
  const bool c = FImpl->LayoutChanged;
  FImpl->LayoutChanged = false;
  return c;
}

TWlFrame TWaylandDesktop::BeginFrame(TWlOutputId id) {
  auto it = FImpl->Outputs.find(id);
  // An output may have gone since the caller listed it; its id then gives a frame with null
  // Pixels, and Present ignores it.
  return it == FImpl->Outputs.end() ? TWlFrame{} : it->second->BeginFrame();
}

void TWaylandDesktop::Present(TWlOutputId id, const std::vector<TRect>& changed, uint32_t nowMs) {
  auto it = FImpl->Outputs.find(id);
  if (it != FImpl->Outputs.end()) it->second->Present(changed, nowMs);
}

bool TWaylandDesktop::HasViewporter() const { return FImpl->G.Viewporter != nullptr; }
bool TWaylandDesktop::HasToplevelInfo() const { return FImpl->Toplevels != nullptr; }

}  // namespace lumi
