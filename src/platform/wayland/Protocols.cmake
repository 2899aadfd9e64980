# Client code for the Wayland protocols the copy road speaks, generated at
# build time (included by the platform folder: the generated files belong
# to its target) from the descriptions Debian ships: wlroots' data control (inside
# the Rust protocol crate's source) and KDE's fake input.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
find_file(WLR_DATA_CONTROL_XML wlr-data-control-unstable-v1.xml REQUIRED
  PATHS /usr/share/cargo/registry PATH_SUFFIXES wayland-protocols-0.29.4/wlr-protocols/unstable)
find_file(KDE_FAKE_INPUT_XML fake-input.xml REQUIRED PATHS /usr/share/plasma-wayland-protocols)

set(generated ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${generated})
set(protocol_sources)
foreach(pair "data-control;${WLR_DATA_CONTROL_XML}" "fake-input;${KDE_FAKE_INPUT_XML}")
  list(GET pair 0 name)
  list(GET pair 1 xml)
  add_custom_command(
    OUTPUT ${generated}/${name}-client.h ${generated}/${name}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${generated}/${name}-client.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${generated}/${name}-protocol.c
    DEPENDS ${xml} VERBATIM)
  list(APPEND protocol_sources ${generated}/${name}-client.h ${generated}/${name}-protocol.c)
endforeach()
set(WAYLAND_PROTOCOL_SOURCES ${protocol_sources})
set(WAYLAND_PROTOCOL_INCLUDE ${generated})
