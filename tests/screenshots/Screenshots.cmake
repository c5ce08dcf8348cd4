# tarnwell-screenshots: the program's own start driven against brindo-sim,
# saving the windows the documentation shows (scripts/screenshots.sh). Next
# to it, a Firmcrate library of the tests' synthetic images packed under the
# program's pass phrase, so that its upgrade wizard has images to offer.
# Not part of the program; built only when asked for.
# The tests' image with a broken record stays out: the catalogue would only
# report it.
set(SCREENSHOTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set(SCREENSHOT_IMAGES ${FIRMWARE_TEST_HEX})
list(FILTER SCREENSHOT_IMAGES EXCLUDE REGEX "/XDV4\\.hex$")
firmcrate_library(firmcrate_screenshots
  OUTPUT_DIRECTORY ${SCREENSHOTS_DIR}
  PASS_PHRASE ${TARNWELL_IMAGE_PASS_PHRASE}
  IMAGES ${SCREENSHOT_IMAGES})
set_target_properties(firmcrate_screenshots PROPERTIES EXCLUDE_FROM_ALL ON)
add_executable(tarnwell-screenshots EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/screenshots/ScreenshotsMain.cpp)
target_include_directories(tarnwell-screenshots PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tarnwell-screenshots PRIVATE tarnwell_tools)
set_target_properties(tarnwell-screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SCREENSHOTS_DIR})
add_dependencies(tarnwell-screenshots firmcrate_screenshots brindo-sim)
