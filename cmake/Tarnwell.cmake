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

# tarnwell_unity_library(<target>): compile Target's sources in batches.
function(tarnwell_unity_library target)
  if(TARNWELL_UNITY_LIBS)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${TARNWELL_UNITY_LIB_BATCH_SIZE})
  endif()
endfunction()

# tarnwell_test(<name> SOURCES ... LIBS ...): one GoogleTest executable,
# registered with ctest test by test.
function(tarnwell_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(TARNWELL_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${TARNWELL_UNITY_BATCH_SIZE})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC")
endfunction()


# Files whose file-local names clash with another file of their batch
# compile on their own (paths relative to the source root, one per line).
function(tarnwell_unity_skips)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt skips REGEX "^[^#]")
  foreach(path IN LISTS skips)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${path} DIRECTORY ${CMAKE_SOURCE_DIR}/bus ${CMAKE_SOURCE_DIR}/core ${CMAKE_SOURCE_DIR}/app
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
