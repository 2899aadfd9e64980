# Installs the build into fresh prefixes (one plain, one with a blank and a
# dollar sign) and checks that the desktop entry starts the installed program
# by its absolute path, which runs without the prefix's bin folder on PATH.
# Input: BUILD_DIR, WORK_DIR.

function(check_prefix prefix expected_exec)
  file(REMOVE_RECURSE "${prefix}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                  RESULT_VARIABLE installed OUTPUT_QUIET)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "install into ${prefix} failed: ${installed}")
  endif()
  file(STRINGS "${prefix}/share/applications/quillory.desktop" exec_lines REGEX "^Exec=")
  if(NOT exec_lines STREQUAL "Exec=${expected_exec} %u")
    message(FATAL_ERROR "Exec line is '${exec_lines}', expected 'Exec=${expected_exec} %u'")
  endif()
  execute_process(COMMAND env PATH=/usr/bin:/bin "${prefix}/bin/quillory" --version
                  RESULT_VARIABLE ran OUTPUT_VARIABLE version)
  if(NOT ran EQUAL 0 OR NOT version MATCHES "^quillory ")
    message(FATAL_ERROR "the installed program did not run: ${ran} ${version}")
  endif()
  file(REMOVE_RECURSE "${prefix}")
endfunction()

check_prefix("${WORK_DIR}/plain" "${WORK_DIR}/plain/bin/quillory")
# Quoted, with ", `, $ and \ escaped and each backslash doubled again.
check_prefix("${WORK_DIR}/with blank $HOME" "\"${WORK_DIR}/with blank \\\\$HOME/bin/quillory\"")
