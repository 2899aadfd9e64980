# quillory_library(<folder> SOURCES ... DEPENDS ...)
# One static library per source folder, named corvane_<folder>.
function(quillory_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(corvane_${name} STATIC ${ARG_SOURCES})
  target_include_directories(corvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(corvane_${name} PUBLIC ${ARG_DEPENDS})
  quillory_coverage(corvane_${name})
endfunction()

# Every test's time limit is multiplied by this (the sanitizer build runs
# two to three times slower than the plain one).
set(QUILLORY_TEST_TIME_FACTOR 1 CACHE STRING "Factor on every test's time limit")

# quillory_time_limit(<out> <seconds>): a test's time limit in this build.
function(quillory_time_limit out seconds)
  math(EXPR limit "${seconds} * ${QUILLORY_TEST_TIME_FACTOR}")
  set(${out} ${limit} PARENT_SCOPE)
endfunction()

# quillory_test(<name> LABELS ... SOURCES ... DEPENDS ...)
# A GoogleTest executable whose tests CTest discovers one by one.
function(quillory_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} quillory_testsupport GTest::gtest GTest::gmock)
  # Tests labelled "unit" run on Qt's offscreen platform; the others need the X session.
  if("unit" IN_LIST ARG_LABELS)
    target_compile_definitions(${name} PRIVATE QUILLORY_TEST_OFFSCREEN=1)
    add_dependencies(quillory_unit_tests ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  quillory_time_limit(ARG_TIMEOUT ${ARG_TIMEOUT})
  # RESOURCE_LOCK: tests that need the keyboard focus of the shared X display
  # take the same lock so they never run at the same time. Keyring tests show
  # their windows on that display too, where a new window takes the keyboard
  # from whoever had it: they take the lock as well.
  if("keyring" IN_LIST ARG_LABELS AND NOT "desktop" IN_LIST ARG_RESOURCE_LOCK)
    list(APPEND ARG_RESOURCE_LOCK desktop)
  endif()
  list(LENGTH ARG_RESOURCE_LOCK lock_count)
  set(extra)
  if(lock_count EQUAL 1)
    set(extra RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${extra})
  if(lock_count GREATER 1)
    # Several locks are one list value, which the discovery's property list
    # would split: they are set on the discovered tests afterwards.
    set(locks_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake")
    file(WRITE "${locks_file}"
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK \"${ARG_RESOURCE_LOCK}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${locks_file}")
  endif()
endfunction()

# quillory_desktop_test(<name> <desktop> TIMEOUT <seconds> COMMAND ... [ENVIRONMENT ...])
# A test that runs its command inside a whole desktop of its own, started and
# torn down around it (scripts/desktop-session.sh <desktop>). At most three
# such desktops come up at once (ctest's "desktops" resource, declared
# below): a dozen starting together beside a busy build take longer to come
# up and draw than any test waits. The session learns the test's time
# limit and ends a command still running near it with the desktop's logs.
set(QUILLORY_DESKTOPS_AT_ONCE 3 CACHE STRING "Desktop sessions the tests start at the same time")
file(WRITE "${PROJECT_BINARY_DIR}/ctest-resources.json"
  "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktops\": [{\"id\": \"0\", \"slots\": ${QUILLORY_DESKTOPS_AT_ONCE}}]}]}\n")
set(CTEST_RESOURCE_SPEC_FILE "${PROJECT_BINARY_DIR}/ctest-resources.json")
function(quillory_desktop_test name desktop)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/desktop-session.sh ${desktop} ${ARG_COMMAND})
  set(environment ${ARG_ENVIRONMENT} QUILLORY_DESKTOP=${desktop} QUILLORY_DESKTOP_SECONDS=${ARG_TIMEOUT}
    QUILLORY_BUILD_DIR=${PROJECT_BINARY_DIR} QUILLORY_GALLERY_DIR=${PROJECT_BINARY_DIR}/gallery/desktops)
  set_tests_properties(${name} PROPERTIES LABELS desktop SKIP_RETURN_CODE 77 TIMEOUT ${ARG_TIMEOUT}
    RESOURCE_GROUPS "desktops:1" ENVIRONMENT "${environment}")
endfunction()
