# Build cost: precompiled headers and unity batches, set up here for every
# target the functions below make, so a new library or test folder gets them
# without a per-file list.

# A precompiled header of one flavour (cmake/pch/<flavour>.h) is built once,
# by a donor target that has only the flags every project target shares, and
# reused by every target of that flavour (-Winvalid-pch in qen_options turns
# a header the flags do not fit into an error instead of a silent slow path).
# Test programs are most of what a build compiles, and their own code needs
# neither optimisation nor full debug information (their run time is the
# engine's): line tables keep their backtraces and failure reports. The
# engine they test keeps the build type's flags, and a debug build its tests.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QEN_TEST_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O0;-gline-tables-only>")
else()
  set(QEN_TEST_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O0;-g1>")
endif()

function(qen_pch_donor flavour)
  if(TARGET qen_pch_${flavour})
    return()
  endif()
  add_library(qen_pch_${flavour} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/donor.cpp)
  target_link_libraries(qen_pch_${flavour} PRIVATE qen_options ${ARGN})
  if(flavour STREQUAL "tests")
    target_compile_options(qen_pch_${flavour} PRIVATE ${QEN_TEST_OPTIONS})
  endif()
  target_precompile_headers(qen_pch_${flavour} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${flavour}.h)
endfunction()

function(qen_use_pch target flavour)
  if(NOT QEN_PCH)
    return()
  endif()
  # The donor and every user share these, so that their defines and include
  # paths agree and the header is valid for each of them.
  set(deps Boost::headers fmt::fmt spdlog::spdlog PkgConfig::LUAJIT)
  if(flavour STREQUAL "tests")
    list(APPEND deps GTest::gtest GTest::gmock)
  elseif(flavour STREQUAL "bench")
    list(APPEND deps benchmark::benchmark)
  endif()
  qen_pch_donor(${flavour} ${deps})
  target_link_libraries(${target} PRIVATE ${deps})
  target_precompile_headers(${target} REUSE_FROM qen_pch_${flavour})
endfunction()

# GCC takes the sources a batch includes for headers, whose types must not
# use an anonymous namespace; in a source file they may. GCC 12's middle-end
# bounds warnings misfire on libstdc++'s string moves once a batch inlines
# more (false offsets past a short string's buffer); bounds stay checked by
# the sanitizer build at run time, and by GCC 13 and clang at compile time.
set(QEN_UNITY_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QEN_UNITY_OPTIONS -Wno-subobject-linkage)
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND QEN_UNITY_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
endif()

# qen_unity_sources(<out-var> <name> <sources...>)
# With QEN_UNITY, sources compile up to QEN_UNITY_BATCH at a time through
# batch files that tools/unity_batches.py plans at configure time: sources
# that would clash (the same file-level name, different file-scope
# "using namespace" lines, Xlib's macros) go to different batches. A clash
# added later shows as a redefinition; rename the helper, or configure again.
# A source marked SKIP_UNITY_BUILD_INCLUSION or with flags of its own stays
# alone.
function(qen_unity_sources out name)
  if(NOT QEN_UNITY OR QEN_UNITY_BATCH LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(joining)
  set(alone)
  foreach(src IN LISTS ARGN)
    get_filename_component(src ${src} ABSOLUTE)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    get_source_file_property(generated ${src} GENERATED)
    if(skip OR defs OR opts OR generated OR src MATCHES "\\$<" OR NOT EXISTS ${src})
      list(APPEND alone ${src})
    else()
      list(APPEND joining ${src})
    endif()
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/unity_batches.py ${QEN_UNITY_BATCH} ${dir} ${joining}
    OUTPUT_VARIABLE planned OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" planned "${planned}")
  foreach(file IN LISTS planned)
    if(file MATCHES "/unity_[0-9]+\\.cpp$")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "${QEN_UNITY_OPTIONS}")
    endif()
  endforeach()
  set(${out} ${planned} ${alone} PARENT_SCOPE)
endfunction()

# qen_unity(<target>)
# Plans the target's batches once its folder's CMakeLists.txt is done, so
# sources added and properties set after the target was made count too.
function(qen_unity target)
  if(QEN_UNITY AND QEN_UNITY_BATCH GREATER 1)
    # A deferred call reads its arguments when it runs: the name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qen_unity_apply [[${target}]])")
  endif()
endfunction()

function(qen_unity_apply target)
  get_target_property(sources ${target} SOURCES)
  qen_unity_sources(planned ${target} ${sources})
  set_property(TARGET ${target} PROPERTY SOURCES ${planned})
endfunction()

# qen_add_library(<name> DEPS <libs...>)
# One static library per subsystem folder: every .cpp below the calling
# folder belongs to it. Platform back ends sit in subfolders of their own.
function(qen_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  qen_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC qen_options ${ARG_DEPS})
  qen_use_pch(${name} engine)
endfunction()

# qen_keep_gl_driver(<target>)
# In sanitizer builds a program that opens a display holds the GL driver
# loaded until its leak check (cmake/keepgldriver.cpp).
function(qen_keep_gl_driver target)
  if(QEN_SANITIZE AND QEN_GL_DRIVER)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/keepgldriver.cpp)
    target_compile_definitions(${target} PRIVATE QEN_GL_DRIVER="${QEN_GL_DRIVER}")
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()

# qen_filter_test_sources(<list-var>)
# With QEN_TEST_SUITES set (the ThreadSanitizer build runs only the
# concurrency tests), a test program compiles only the files that define a
# test whose suite or name matches and the files that define no test (its
# helpers): the rest would be compiled under the sanitizer and never run.
function(qen_filter_test_sources var)
  if(NOT QEN_TEST_SUITES)
    return()
  endif()
  set(kept)
  foreach(src IN LISTS ${var})
    file(STRINGS ${src} wanted REGEX "TEST(_F|_P)?\\(.*(${QEN_TEST_SUITES})")
    file(STRINGS ${src} any REGEX "^(TEST|TYPED_TEST)(_F|_P)?\\(")
    if(wanted OR NOT any)
      list(APPEND kept ${src})
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# qen_add_tests(<name> DIR <folder> DEPS <libs...> [LABELS <labels...>] [ENVIRONMENT <VAR=value>])
# One test executable per folder; suites named *Concurrency* also run under
# TSan in CI. The gl/ subfolder of a test folder is a
# separate executable labelled "gl" that needs a display (Xvfb).
function(qen_add_tests name)
  cmake_parse_arguments(ARG "" "DIR;ENVIRONMENT" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  qen_filter_test_sources(sources)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  qen_unity(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE qen_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${QEN_TEST_OPTIONS})
  qen_use_pch(${name} tests)
  target_compile_definitions(${name} PRIVATE QEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                             QEN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set(props TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  set(environment ${ARG_ENVIRONMENT})
  if("gl" IN_LIST ARG_LABELS)
    qen_keep_gl_driver(${name})
    # The leak check misreads the dynamic TLS the GL driver leaves and
    # crashes at exit; untracked, that TLS can only add reports, not hide one.
    if(QEN_SANITIZE)
      list(APPEND environment "ASAN_OPTIONS=intercept_tls_get_addr=0")
    endif()
  endif()
  if(environment)
    list(APPEND props ENVIRONMENT "${environment}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# qen_add_benchmarks(<name> DIR <folder> DEPS <libs...>)
function(qen_add_benchmarks name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # The counting allocators compile alone: GCC 12 misreads their operator
  # new and delete as mismatched once a batch inlines them into other code.
  foreach(src IN LISTS sources)
    if(src MATCHES "(allocation_counter|heapcounter)\\.cpp$")
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # The shared main shuts the dispatchers down before the static destructors run.
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/bench/main/benchmain.cpp)
  qen_unity(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE qen_options ${ARG_DEPS} qen_app benchmark::benchmark)
  qen_use_pch(${name} bench)
endfunction()
