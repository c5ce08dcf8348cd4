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

