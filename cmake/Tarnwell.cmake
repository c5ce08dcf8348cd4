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

# tarnwell_test(<name> SOURCES ... LIBS ...): one GoogleTest executable,
# registered with ctest test by test.
function(tarnwell_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WIDGETS)
    tarnwell_precompile(${name} TESTS WIDGETS)
  else()
    tarnwell_precompile(${name} TESTS)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC")
endfunction()

# tarnwell_precompile(<target> [WIDGETS] [TESTS]): precompiled Qt and standard
# headers for a library or executable. Every folder compiles against the same
# few heavy headers; parsing them once per target instead of once per file is
# most of a cold build's saving.
function(tarnwell_precompile target)
  cmake_parse_arguments(P "WIDGETS;TESTS" "" "" ${ARGN})
  set(headers
    <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <set>
    <stdexcept> <string> <utility> <vector>
    <QByteArray> <QCoreApplication> <QHash> <QList> <QObject> <QString>
    <QStringList> <QVariant>)
  if(P_WIDGETS)
    list(APPEND headers <QAction> <QDialog> <QHBoxLayout> <QLabel> <QPainter>
      <QPushButton> <QTreeView> <QVBoxLayout> <QWidget>)
  endif()
  if(P_TESTS)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
