# Helpers shared by the folders' CMakeLists.

# tarnwell_sources(<out-var> <dir>...): every .cpp/.h directly inside the dirs.
function(tarnwell_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Test executables are compiled in unity batches: a few test files
# concatenated into one translation unit, so the Qt, GoogleTest and project
# headers they share are parsed once per batch instead of once per file
# (about half of a test file's compile time). Each test file keeps its own
# namespace so that the files of a batch do not clash (see
# tests/CMakeLists.txt). Turn it off for quick incremental work on one file:
# a batch recompiles all its files.
option(TARNWELL_UNITY_TESTS "Compile the test executables in unity batches" ON)
set(TARNWELL_UNITY_BATCH_SIZE 8 CACHE STRING "Test files per unity batch")

# The libraries compile in unity batches too: a clean build (CI, a fresh
# clone) parses the Qt headers once per batch instead of once per file.
# File-local names (anonymous namespaces, static functions) must then be
# unique within a folder's batch; scripts/check-unity-names.py lists the
# ones that are not. Turn it off for quick incremental work on a library.
option(TARNWELL_UNITY_LIBS "Compile the libraries in unity batches" ON)
set(TARNWELL_UNITY_LIB_BATCH_SIZE 8 CACHE STRING "Library files per unity batch")

# tarnwell_unity_batches(<target> <size>): compile the target's .cpp files
# in batches of <size>: each batch is a generated file that includes its
# files by their path from the source root. (CMake's own unity build names
# them by absolute path, so a clone in another folder never finds a batch
# in the compiler cache.) Files listed in cmake/unity-skip.txt, files that
# include their own moc output and files outside the source tree compile on
# their own. Call it in the folder that defines the target.
function(tarnwell_unity_batches target size)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt skips REGEX "^[^#]")
  # A change to the list regroups the batches on the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt)
  set(index 0)
  set(batch)
  set(includes "")
  list(APPEND sources "<end>")
  foreach(source IN LISTS sources)
    set(take OFF)
    if(NOT source STREQUAL "<end>")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
      if(path MATCHES "\\.cpp$" AND NOT relative MATCHES "^\\.\\." AND NOT in_build EQUAL 0
         AND EXISTS ${path} AND NOT relative IN_LIST skips)
        file(STRINGS ${path} own_moc REGEX "^#include \"[^\"]*\\.moc\"")
        if(NOT own_moc)
          set(take ON)
        endif()
      endif()
    endif()
    if(take)
      list(APPEND batch ${path})
      string(APPEND includes "#include \"${relative}\"\n")
    endif()
    list(LENGTH batch count)
    if(count GREATER 0 AND (count EQUAL size OR source STREQUAL "<end>"))
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one batch of ${target}'s sources.\n${includes}" @ONLY)
      set_source_files_properties(${batch} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${target} PRIVATE ${file})
      math(EXPR index "${index} + 1")
      set(batch)
      set(includes "")
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# tarnwell_unity_library(<target>): compile Target's sources in batches.
function(tarnwell_unity_library target)
  if(TARNWELL_UNITY_LIBS)
    tarnwell_unity_batches(${target} ${TARNWELL_UNITY_LIB_BATCH_SIZE})
  endif()
endfunction()

# tarnwell_test(<name> SOURCES ... LIBS ... [SHARDS n] [SECONDS s]): one
# GoogleTest executable, registered with ctest as n shards (GoogleTest's own
# sharding: every n-th test, in order); s, the executable's usual run time,
# lets ctest start the long shards first on a fresh build. Each test of a separate process would pay the
# process and QApplication start 2,000 times over; most tests wait on timers
# and peers, so the shards of one executable run side by side.
function(tarnwell_test name)
  cmake_parse_arguments(T "" "SHARDS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  if(NOT T_SECONDS)
    set(T_SECONDS 1)
  endif()
  math(EXPR cost "${T_SECONDS} / ${T_SHARDS} + 1")
  add_executable(${name} ${T_SOURCES})
  if(TARNWELL_UNITY_TESTS)
    tarnwell_unity_batches(${name} ${TARNWELL_UNITY_BATCH_SIZE})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # The code under test is the libraries', built optimised; the tests' own
  # code (GoogleTest's macros expand into long functions) compiles a third
  # faster unoptimised and spends its run time waiting on timers and peers.
  target_compile_options(${name} PRIVATE -O0)
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(T_SHARDS GREATER 1)
      set(test ${name}/${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC;GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}"
      COST ${cost})
  endforeach()
endfunction()
