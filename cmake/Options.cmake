# Compiler flags shared by every target of the project.
add_library(qen_options INTERFACE)
target_compile_options(qen_options INTERFACE -Wall -Wextra)
# Every program is threaded; some packages' flags add -pthread and others do
# not, and a precompiled header is valid only where it agrees.
target_compile_options(qen_options INTERFACE -pthread)
target_link_options(qen_options INTERFACE -pthread)
if(QEN_WERROR)
  target_compile_options(qen_options INTERFACE -Werror)
endif()
# A precompiled header that the flags of a target do not fit is an error,
# not a silently slower build.
if(QEN_PCH)
  target_compile_options(qen_options INTERFACE -Winvalid-pch)
  # clang would refuse a header that the compiler cache brought back with
  # other file times than it recorded.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(qen_options INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

# mold links the engine's many programs in a fraction of the time and CPU
# of the default linker; without it the default links them. It forks a
# helper to hand the link back early: --no-fork keeps the work in the
# process a build measures.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold;LINKER:--no-fork" QEN_HAS_MOLD)
if(QEN_HAS_MOLD)
  add_link_options(-fuse-ld=mold LINKER:--no-fork)
endif()

# Compressed debug sections: the same backtraces and debugging at about a
# third of the disk (one test binary links the whole engine).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz QEN_HAS_COMPRESSED_DEBUG)
if(QEN_HAS_COMPRESSED_DEBUG)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

macro(qen_line_tables_only)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()
endmacro()

# An optimised build keeps line tables (backtraces and reports with file and
# line) rather than full debug information, which costs about a third of
# its compile time; a Debug build keeps it all.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-gline-tables-only>)
else()
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

if(QEN_SANITIZE AND QEN_TSAN)
  message(FATAL_ERROR "QEN_SANITIZE and QEN_TSAN cannot be combined")
endif()
if(QEN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QEN_FUZZ needs clang")
endif()
# Clang 14 fails on the HTTP client's coroutines under AddressSanitizer:
# such a build leaves the client out, so it can hold the fuzzers only.
set(QEN_NO_HTTP_CLIENT OFF)
if((QEN_SANITIZE OR QEN_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
  set(QEN_NO_HTTP_CLIENT ON)
  if(QEN_BUILD_TESTS)
    message(FATAL_ERROR "The sanitizer build of the tests needs GCC or clang 15 or later (scripts/setup.sh installs clang-16)")
  endif()
endif()
# AddressSanitizer + UndefinedBehaviorSanitizer, for the tests (QEN_SANITIZE)
# and the fuzz targets (QEN_FUZZ); with both, one clang build serves the two.
# UBSan's group leaves out float-cast-overflow, so it is named; every finding
# stops the program.
if(QEN_SANITIZE OR QEN_FUZZ)
  set(qen_sanitizers address,undefined,float-cast-overflow)
  add_compile_options(-fsanitize=${qen_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=${qen_sanitizers})
  # Reports need file and line only: line tables cost a fraction of full
  # debug information to compile and link.
  qen_line_tables_only()
  # GCC 12 reports false maybe-uninitialized warnings in instrumented std headers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
if(QEN_SANITIZE)
  # Mesa's software driver, which the display tests use under Xvfb.
  find_file(QEN_GL_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
endif()
if(QEN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # Boost.Asio's handler fences make GCC 12 warn that TSan does not model them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
  qen_line_tables_only()
  # GCC compiles the engine under ThreadSanitizer in about two thirds of the
  # time at -O1, which is also the level its reports are made for.
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo>:-O1>)
endif()
if(QEN_FUZZ)
  # Coverage for libFuzzer in every library; libFuzzer itself is linked into
  # the fuzz targets only (fuzz/CMakeLists.txt), so the tests keep their main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
