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
