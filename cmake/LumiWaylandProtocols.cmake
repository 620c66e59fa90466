# The Wayland protocol code the wallpaper's Wayland side speaks, made at build time by
# wayland-scanner: a client header and the interface tables of each protocol, in one
# static library (lumi_wayland_protocols) with the headers on its include path
# ("wlr-layer-shell-unstable-v1-client-protocol.h"). The stable and staging protocols come
# from Debian's wayland-protocols; the two wlr protocols, which Debian 12 does not package,
# from our own definitions in protocols/wlr/.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_check_modules(WAYLAND_SCANNER REQUIRED wayland-scanner)
pkg_get_variable(WAYLAND_SCANNER_PATH wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES ${WAYLAND_SCANNER_PATH} wayland-scanner REQUIRED)

set(LUMI_WAYLAND_PROTOCOL_FILES
  ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
  ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml  # xdg_popup, named by layer-shell's get_popup
  ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
  ${CMAKE_SOURCE_DIR}/protocols/wlr/wlr-layer-shell-unstable-v1.xml
  ${CMAKE_SOURCE_DIR}/protocols/wlr/wlr-foreign-toplevel-management-unstable-v1.xml)

set(_lumi_wl_out ${CMAKE_BINARY_DIR}/generated/protocols)
set(_lumi_wl_sources)
foreach(xml ${LUMI_WAYLAND_PROTOCOL_FILES})
  get_filename_component(base ${xml} NAME_WE)
  set(header ${_lumi_wl_out}/${base}-client-protocol.h)
  set(code ${_lumi_wl_out}/${base}-protocol.c)
  # -s: checked against the protocol DTD, so a slip in our own definitions fails the build.
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_lumi_wl_out}
    COMMAND ${WAYLAND_SCANNER} -s client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} -s private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  list(APPEND _lumi_wl_sources ${header} ${code})
endforeach()

add_library(lumi_wayland_protocols STATIC ${_lumi_wl_sources})
set_target_properties(lumi_wayland_protocols PROPERTIES LINKER_LANGUAGE C POSITION_INDEPENDENT_CODE ON)
target_include_directories(lumi_wayland_protocols PUBLIC ${_lumi_wl_out})
target_link_libraries(lumi_wayland_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)
