/*
 * Mirrors two D-Bus properties into atomic flags and signals changes through an eventfd. The
 * constructor makes the eventfd, context and loop before the thread, because Run uses them all.
 * Run sets up a proxy for each service and then stays in the loop, where a property signal reaches
 * PropertiesChanged and, through TWatched, the matching setter. The loop, context and eventfd are
 * released only after the thread has been joined.
 */
#include "platform/uSessionWatch.h"

#include <gio/gio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace lumi {
namespace {

// A Boolean property from the proxy's cache; false when it has none.
bool CachedBool(GDBusProxy* proxy, const char* name) {
  GVariant* v = g_dbus_proxy_get_cached_property(proxy, name);
  if (!v) return false;
  // The type is checked first because g_variant_get_boolean accepts nothing but a Boolean.
  const bool on = g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v);
  g_variant_unref(v);
  return on;
}

// Handed to GLib as a bare pointer, so it must outlive the signal connection; Run keeps both on
// its stack until the proxies are released.
struct TWatched {
  TSessionWatch* Watch;
  const char* Property;
  void (TSessionWatch::*Set)(bool);
};

void PropertiesChanged(GDBusProxy* proxy, GVariant*, const gchar* const*, gpointer data) {
  const auto* w = static_cast<const TWatched*>(data);
  (w->Watch->*w->Set)(CachedBool(proxy, w->Property));
}

// Our session's object path.
std::string SessionPath(GDBusConnection* bus) {
  const char* id = std::getenv("XDG_SESSION_ID");
  if (id && *id) {
    // Blocks this thread for at most 2000 ms; an error gives null and leads to the path at the
    // end.
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                              "org.freedesktop.login1.Manager", "GetSession",
                                              g_variant_new("(s)", id), G_VARIANT_TYPE("(o)"),
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (r) {
      const gchar* path = nullptr;
      // The & borrows the string from r, so it is copied before the unref.
      g_variant_get(r, "(&o)", &path);
      std::string out = path ? path : "";
      g_variant_unref(r);
      if (!out.empty()) return out;
    }
  }
  return "/org/freedesktop/login1/session/auto";
}

GDBusProxy* Follow(GDBusConnection* bus, const char* name, const std::string& path, const char* iface,
                   TWatched* watched) {
  GDBusProxy* p = g_dbus_proxy_new_sync(bus, G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES, nullptr, name,
                                        path.c_str(), iface, nullptr, nullptr);
  if (!p) return nullptr;
  (watched->Watch->*watched->Set)(CachedBool(p, watched->Property));
  // Signals are dispatched by the loop on this same thread, so none can slip in between the first
  // read and this connect.
  g_signal_connect(p, "g-properties-changed", G_CALLBACK(PropertiesChanged), watched);
  return p;
}

}  // namespace

TSessionWatch::TSessionWatch() {
  FEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  FContext = g_main_context_new();
  FLoop = g_main_loop_new(FContext, FALSE);
  FThread = std::thread([this] { Run(); });
}

TSessionWatch::~TSessionWatch() {
  // Quitting is safe from another thread: it wakes the context.
  g_main_loop_quit(FLoop);
  FThread.join();
  g_main_loop_unref(FLoop);
  g_main_context_unref(FContext);
  if (FEvent >= 0) close(FEvent);
}

bool TSessionWatch::TakeChange() {
  uint64_t n = 0;
  // Reading returns the count and resets it to 0: three changes before one call give n = 3 and a
  // single true. With no change the non-blocking read fails at once.
  return FEvent >= 0 && read(FEvent, &n, sizeof n) == sizeof n && n > 0;
}

void TSessionWatch::SetLocked(bool on) {
  // exchange stores the value and returns the old one, so a repeat writes no event. The flag is
  // set before the write, so an owner woken by it reads the new value.
  if (FLocked.exchange(on) == on) return;
  const uint64_t one = 1;
  if (write(FEvent, &one, sizeof one) < 0) {
    // The counter cannot overflow in practice; a failed write only delays the news.
  }
}

void TSessionWatch::SetOnBattery(bool on) {
  if (FOnBattery.exchange(on) == on) return;
  const uint64_t one = 1;
  if (write(FEvent, &one, sizeof one) < 0) {
  }
}

void TSessionWatch::Run() {
  // Must come before the proxies are made: GDBus delivers their signals to the context that is the
  // thread's default at that time.
  g_main_context_push_thread_default(FContext);
  TWatched locked{this, "LockedHint", &TSessionWatch::SetLocked};
  TWatched battery{this, "OnBattery", &TSessionWatch::SetOnBattery};
  GDBusProxy* session = nullptr;
  GDBusProxy* upower = nullptr;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr)) {
    session = Follow(bus, "org.freedesktop.login1", SessionPath(bus), "org.freedesktop.login1.Session", &locked);
    upower = Follow(bus, "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower", &battery);
    g_main_loop_run(FLoop);
    if (session) g_object_unref(session);
    if (upower) g_object_unref(upower);
    g_object_unref(bus);
    // The proxies' signal subscriptions are let go by callbacks queued on this context:
    // run them, or their memory stays behind.
    while (g_main_context_iteration(FContext, FALSE)) {
    }
  } else {
    // Without a bus the thread still waits in the loop until the destructor quits it.
    g_main_loop_run(FLoop);
  }
  g_main_context_pop_thread_default(FContext);
}

}  // namespace lumi
