# Installs the desktop entry with the absolute path of the installed program in
# its Exec line, so opening a sign-in link works when the install prefix's bin
# folder is not on PATH. Runs at install time: the prefix is only known then
# (`cmake --install build --prefix ...`).
#
# Input: DESKTOP_ENTRY (the built entry), DESKTOP_DESTINATION (folder under
# the prefix), PROGRAM_DESTINATION (the program's folder under the prefix).

if(IS_ABSOLUTE "${PROGRAM_DESTINATION}")
  set(program "${PROGRAM_DESTINATION}/quillory")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${PROGRAM_DESTINATION}/quillory")
endif()
cmake_path(NORMAL_PATH program)

# An argument with anything but plain path characters is quoted; inside the
# quotes ", `, $ and \ are escaped, and the value's own escape then doubles
# every backslash.
if(program MATCHES "^[A-Za-z0-9_./+,:@-]+$")
  set(exec_program "${program}")
else()
  set(quoted "${program}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(exec_program "\"${quoted}\"")
endif()

file(READ "${DESKTOP_ENTRY}" entry)
string(REPLACE "\nExec=quillory " "\nExec=${exec_program} " entry "${entry}")
if(IS_ABSOLUTE "${DESKTOP_DESTINATION}")
  set(folder "$ENV{DESTDIR}${DESKTOP_DESTINATION}")
else()
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DESKTOP_DESTINATION}")
endif()
message(STATUS "Installing: ${folder}/quillory.desktop")
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${folder}/quillory.desktop" "${entry}")
