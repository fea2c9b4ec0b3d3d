# Shared helpers for the build.

# Unity build: each target compiles its sources in batches, one compiler run for several
# files, so that the headers and the templates they share (Qt, the JSON library, coroutines)
# are parsed, instantiated and compiled once a batch rather than once a file. A whole build
# takes well under half the compile time; switch it off (-DBREVOLAN_UNITY_BUILD=OFF) to
# rebuild single files while editing a target. Files of one target must not define the same
# name in an anonymous namespace (or as static): a batch would see both.
option(BREVOLAN_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(BREVOLAN_UNITY_BATCH_SIZE 8 CACHE STRING "Source files a unity batch holds at the most")
set(CMAKE_UNITY_BUILD ${BREVOLAN_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BREVOLAN_UNITY_BATCH_SIZE})
if(BREVOLAN_UNITY_BUILD)
  # A coroutine frame in a batch holds types of the file's anonymous namespace; GCC warns about
  # that outside the main file, where it is harmless here (each batch is one object file).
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

# The same for the tests, with the test framework's headers, which every test file includes.
# Made where GoogleTest is found (tests/CMakeLists.txt).
function(brevolan_test_pch)
  add_library(brevolan_test_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_dummy.cpp)
  target_link_libraries(brevolan_test_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network
                        nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
  target_precompile_headers(brevolan_test_pch PUBLIC
    <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QTimer> <QPointer>
    <QWidget> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout> <QCoroTask>
    <nlohmann/json.hpp> <functional> <memory> <optional> <vector>
    <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(brevolan_test_pch PROPERTIES UNITY_BUILD OFF)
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

# brevolan_test(NAME SOURCES <files> LIBS <targets> [LABELS ...] [SHARDS n] [WRAPPER <command...>])
# One GoogleTest program; tests/support gives it the fake back-office and the platform doubles.
# ctest runs the program as a whole (or in n shards, through GoogleTest's own sharding), not one
# process per case: starting a Qt program costs more than most cases do, several times more
# under the sanitizers. One case: GTEST_FILTER=Suite.Case scripts/test -R NAME, or the program
# itself with --gtest_filter. WRAPPER: a command the (unsharded) program is run under.
function(brevolan_test name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS;LABELS;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE brevolan_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM brevolan_test_pch)
  set(env "QT_QPA_PLATFORM=offscreen;BREVOLAN_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}")
    return()
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${name}/${n}of${T_SHARDS} COMMAND ${name})
    # Sharded programs are the long ones: started first, they do not end a run alone.
    set_tests_properties(${name}/${n}of${T_SHARDS} PROPERTIES LABELS "${T_LABELS}" COST 1000
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# The file through which each target compiles its moc output holds nothing in most targets
# (no Q_OBJECT among their sources), yet with the precompiled header it would load the whole
# header image first, several CPU seconds a target; where it does hold moc output it compiles
# as fast without. Called once, after every target exists.
function(brevolan_mocs_without_pch)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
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
  endwhile()
endfunction()
