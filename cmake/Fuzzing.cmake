# Fuzzing support (QUILLORY_FUZZ=ON, in a build with QUILLORY_SANITIZE).
#
# The code base needs g++ (clang 14 cannot compile libstdc++ 12's <expected>),
# so the fuzz targets are built with g++ and driven by LLVM's libFuzzer runtime
# (libclang-rt-14-dev). g++ marks each edge with a call that libFuzzer no
# longer counts; fuzz/CoverageCounters.cpp turns those calls into the 8-bit
# counters libFuzzer reads. Comparisons are traced for libFuzzer as they are.
#
# quillory_coverage(<target>) instruments a target and links what the
# instrumentation calls; without QUILLORY_FUZZ it does nothing.

if(QUILLORY_FUZZ)
  if(NOT QUILLORY_SANITIZE)
    message(FATAL_ERROR "QUILLORY_FUZZ needs a sanitizer build, e.g. -DQUILLORY_SANITIZE=address,undefined")
  endif()
  file(GLOB found /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer_no_main-x86_64.a)
  set(QUILLORY_LIBFUZZER "")
  if(found)
    list(SORT found)
    list(GET found -1 QUILLORY_LIBFUZZER)
  endif()
  if(NOT QUILLORY_LIBFUZZER)
    message(FATAL_ERROR "libFuzzer was not found: install libclang-rt-14-dev (scripts/install-deps.sh)")
  endif()
  message(STATUS "libFuzzer: ${QUILLORY_LIBFUZZER}")
  add_library(quillory_coverage_runtime STATIC ${PROJECT_SOURCE_DIR}/fuzz/CoverageCounters.cpp)
  target_link_libraries(quillory_coverage_runtime PUBLIC ${QUILLORY_LIBFUZZER} pthread)
  target_link_options(quillory_coverage_runtime INTERFACE -Wl,--wrap=__sanitizer_cov_trace_pc)
endif()

function(quillory_coverage target)
  if(QUILLORY_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize-coverage=trace-pc,trace-cmp)
    target_link_libraries(${target} PUBLIC quillory_coverage_runtime)
  endif()
endfunction()
