#pragma once
// The generated client code of every Wayland protocol the wallpaper speaks
// (cmake/LumiWaylandProtocols.cmake), for platform/'s Wayland units only.
#include <wayland-client.h>

#include "viewporter-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
// layer-shell names an argument "namespace", a keyword in C++; the name is only the
// generated function's parameter.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
