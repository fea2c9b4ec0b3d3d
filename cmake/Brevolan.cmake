# Shared helpers for the build.

# Unity build: each target compiles its sources in batches, one compiler run for several
# files, so that the headers and the templates they share (Qt, the JSON library, coroutines)
# are parsed, instantiated and compiled once a batch rather than once a file. A whole build
# takes well under half the compile time; switch it off (-DBREVOLAN_UNITY_BUILD=OFF) to
# rebuild single files while editing a target. Files of one target must not define the same
# name in an anonymous namespace (or as static): a batch would see both.
option(BREVOLAN_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
# 16: against 8, a sixth less compile time in the application's slices, where the shared headers
# and templates weigh most; a batch of the test support library's 16 files takes 1.2 GB to compile
# under the sanitizers.
set(BREVOLAN_UNITY_BATCH_SIZE 16 CACHE STRING "Source files a unity batch holds at the most")
set(CMAKE_UNITY_BUILD ${BREVOLAN_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BREVOLAN_UNITY_BATCH_SIZE})
if(BREVOLAN_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A coroutine frame in a batch holds types of the file's anonymous namespace; GCC warns about
  # that outside the main file, where it is harmless here (each batch is one object file).
  # (clang, of the fuzz build, knows no such warning.)
  add_compile_options(-Wno-subobject-linkage)
endif()

# A light precompiled header of the Qt headers nearly every file includes.
add_library(brevolan_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_dummy.cpp)
target_link_libraries(brevolan_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
target_precompile_headers(brevolan_pch PUBLIC
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QTimer> <QPointer>
  <QWidget> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout> <QCoroTask>
  <nlohmann/json.hpp> <functional> <memory> <optional> <vector>)
# (GCC 12 crashes on a unity batch of the header's own empty source file.)
set_target_properties(brevolan_pch PROPERTIES UNITY_BUILD OFF)

# Flags for the tests' own code only: the test programs and the page walk (scripts/configure
# test: -O0). The code they test keeps the build's flags, and so do the benches.
set(BREVOLAN_TEST_CODE_FLAGS "" CACHE STRING "Compile flags added to the tests' own code")

# Flags added after those to the page walks' code (tests/gallery: the stage, the walks and the
# programs that run them) and to the fake back-office and the doubles (scripts/configure test:
# -O1). That code does the work of every walk and instantiates the templates (the JSON parser
# and writer among them) that the linker then takes from it for the whole program, the code
# under test included: unoptimised, they took a fifth of the walks' processor time, for one
# second of compile time more.
set(BREVOLAN_WALK_CODE_FLAGS "" CACHE STRING "Compile flags added after the tests' own flags to the page walks' code")

# The same for the tests, with the test framework's headers, which every test file includes.
# Made where GoogleTest is found (tests/CMakeLists.txt); the page walks' code has one of its own,
# compiled with its flags.
function(brevolan_test_pch)
  foreach(pch brevolan_test_pch brevolan_walk_pch)
    add_library(${pch} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_dummy.cpp)
    target_link_libraries(${pch} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network
                          nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
    target_precompile_headers(${pch} PUBLIC
      <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QTimer> <QPointer>
      <QWidget> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout> <QCoroTask>
      <nlohmann/json.hpp> <functional> <memory> <optional> <vector>
      <gtest/gtest.h> <gmock/gmock.h>)
    set_target_properties(${pch} PROPERTIES UNITY_BUILD OFF)
  endforeach()
  brevolan_test_code_flags(brevolan_test_pch)
  brevolan_walk_code_flags(brevolan_walk_pch)
endfunction()

# A target of the tests' own code: the tests' precompiled header, compiled with the same flags.
function(brevolan_use_test_pch target)
  target_precompile_headers(${target} REUSE_FROM brevolan_test_pch)
  brevolan_test_code_flags(${target})
endfunction()

# A target of the page walks' code: their precompiled header and flags.
function(brevolan_use_walk_pch target)
  target_precompile_headers(${target} REUSE_FROM brevolan_walk_pch)
  brevolan_walk_code_flags(${target})
endfunction()

function(brevolan_walk_code_flags target)
  brevolan_test_code_flags(${target})
  if(BREVOLAN_WALK_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${BREVOLAN_WALK_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

function(brevolan_test_code_flags target)
  # Compiled alike in the test and the sanitizer build (CMakeLists.txt).
  set_target_properties(${target} PROPERTIES BREVOLAN_TEST_CODE ON)
  if(BREVOLAN_TEST_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${BREVOLAN_TEST_CODE_FLAGS}")
    # The fortified functions need an optimised build (the C library warns in every file
    # otherwise): unoptimised test code goes without them.
    if((BREVOLAN_HARDENING OR BREVOLAN_SANITIZE) AND "-O0" IN_LIST flags)
      list(APPEND flags -U_FORTIFY_SOURCE)
    endif()
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# brevolan_module(NAME DIRS <globs relative to app/> DEPS <targets>)
# A static, position-independent slice of the application library.
function(brevolan_module name)
  cmake_parse_arguments(M "" "" "GLOBS;DEPS" ${ARGN})
  set(srcs)
  foreach(g IN LISTS M_GLOBS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/${g})
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/pch_dummy.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/app)
  target_link_libraries(${name} PUBLIC brevolan_config platform_api ${M_DEPS})
  target_precompile_headers(${name} REUSE_FROM brevolan_pch)
endfunction()

# brevolan_test(NAME SOURCES <files> LIBS <targets> [LABELS ...] [SHARDS n] [WRAPPER <command...>]
#               [SANITIZER_SHARDS n] [APART <Suite.Case> ...] [ALONE <Suite.Case> ...] [LONG]
#               [NOT_SANITIZED] [WALK])
# One GoogleTest program; tests/support gives it the fake back-office and the platform doubles.
# ctest runs the program as a whole (or in n shards, through GoogleTest's own sharding), not one
# process per case: starting a Qt program costs more than most cases do, several times more
# under the sanitizers. One case: GTEST_FILTER=Suite.Case scripts/test -R NAME, or the program
# itself with --gtest_filter. WRAPPER: a command the program (each shard) and each case run
# apart are run under.
# A case that skipped itself makes the program end with 77, which ctest reports as "Skipped"
# rather than passed (tests/support/test_main.cpp). The cases named after APART may skip
# themselves where the machine cannot show what they check (no IPv6, root without another
# user): each runs as a ctest entry of its own, NAME/Suite.Case, so that a skip there leaves
# the rest of the program reported as it ran.
# ALONE: cases that by themselves take about as long as a shard (most of it waiting for what a
# hostile reply never shows): run apart the same way, and started first with the shards, so that
# no shard holds two of them.
# SANITIZER_SHARDS: the shards in the sanitizer build, where a walk runs fewer cases.
# WALK: a program of the page walks, compiled as their code (BREVOLAN_WALK_CODE_FLAGS).
# NOT_SANITIZED: left out of the sanitizer build (scripts/test-sanitizers), which keeps the
# programs whose code reads what comes from outside or sells, and the walks that open, write and
# answer with hostile replies every page; a page's own program then runs in the first stage only.
# LONG: a program that runs about as long as a shard (or longer) is started with the shards,
# first, so that it does not end a run alone (ctest orders a fresh build's tests by COST); its
# own shards before the others.
# SHARDS: GoogleTest deals the cases out in turn, case k (counted over the whole program, in
# its order) to shard k mod n, so neighbouring cases (a scene's variants, the multi-step scenes
# at the end of the gallery's list) land in different shards. A shard should take well under
# half its timeout on two loaded processors (scripts/test runs four programs at once there,
# ctest prints each entry's time; scripts/shard-costs shows what n shards would take): where
# cases are added and a shard grows past that, raise n; a shard costs one more start of the
# program (and of its suites' set-up). The program's entries (itself, or its
# shards; not the cases run apart) are left in BREVOLAN_TEST_ENTRIES for properties of their own.
function(brevolan_test name)
  cmake_parse_arguments(T "LONG;NOT_SANITIZED;WALK" "SHARDS;SANITIZER_SHARDS" "SOURCES;LIBS;LABELS;WRAPPER;APART;ALONE" ${ARGN})
  if(T_NOT_SANITIZED AND BREVOLAN_SANITIZE)
    set(BREVOLAN_TEST_ENTRIES "" PARENT_SCOPE)
    return()
  endif()
  if(BREVOLAN_SANITIZE AND T_SANITIZER_SHARDS)
    set(T_SHARDS ${T_SANITIZER_SHARDS})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE brevolan_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_WALK)
    brevolan_use_walk_pch(${name})
  else()
    brevolan_use_test_pch(${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;BREVOLAN_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  foreach(case IN LISTS T_APART T_ALONE)
    add_test(NAME ${name}/${case} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name}/${case} PROPERTIES LABELS "${T_LABELS}" SKIP_RETURN_CODE 77
      ENVIRONMENT "${env};GTEST_FILTER=${case}")
  endforeach()
  foreach(case IN LISTS T_ALONE)
    set_tests_properties(${name}/${case} PROPERTIES COST 1500)
  endforeach()
  if(T_APART OR T_ALONE)
    set(apart ${T_APART} ${T_ALONE})
    list(JOIN apart ":" apart)
    list(APPEND env "BREVOLAN_TEST_APART=${apart}")
  endif()
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" SKIP_RETURN_CODE 77)
    if(T_LONG)
      set_tests_properties(${name} PROPERTIES COST 2000)
    endif()
    set(BREVOLAN_TEST_ENTRIES ${name} PARENT_SCOPE)
    return()
  endif()
  set(entries)
  set(cost 1000)
  if(T_LONG)
    set(cost 2000)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${name}/${n}of${T_SHARDS} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
    # Sharded programs are the long ones: started first, they do not end a run alone.
    set_tests_properties(${name}/${n}of${T_SHARDS} PROPERTIES LABELS "${T_LABELS}" COST ${cost} SKIP_RETURN_CODE 77
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
    list(APPEND entries ${name}/${n}of${T_SHARDS})
  endforeach()
  set(BREVOLAN_TEST_ENTRIES ${entries} PARENT_SCOPE)
endfunction()

# The file through which each target compiles its moc output holds nothing in most targets
# (no Q_OBJECT among their sources), yet with the precompiled header it would load the whole
# header image first, several CPU seconds a target; where it does hold moc output it compiles
# as fast without. Called once, after every target exists.
# Every target of the build, in `out`.
function(brevolan_all_targets out)
  set(all)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(brevolan_mocs_without_pch)
  brevolan_all_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    get_target_property(pch ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(automoc AND (pch OR reuse))
      get_target_property(bindir ${t} BINARY_DIR)
      set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The sanitizer build's code that is instrumented, every target but the tests' own code: built
# first by scripts/test-sanitizers beside the first stage, the tests' own code once the compiler
# cache holds it. Called once, after every target exists.
function(brevolan_instrumented_target)
  if(NOT BREVOLAN_SANITIZE)
    return()
  endif()
  brevolan_all_targets(targets)
  set(found)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(test_code ${t} BREVOLAN_TEST_CODE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" AND NOT test_code)
      list(APPEND found ${t})
    endif()
  endforeach()
  add_custom_target(brevolan_instrumented)
  add_dependencies(brevolan_instrumented ${found})
endfunction()
