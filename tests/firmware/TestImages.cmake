# The image library of the firmware tests: synthetic images made by the
# generator at build time and packed under the tests' own pass phrase into
# tests/firmware/library/libfirmcrate.so, which the tests load by absolute
# path (found from their own folder). At least one image per processor
# family, both XGL2 and both XAI4 images, XGL4 and XGL4M, XRL1C (read twice by the catalogue), the XDV1B
# (its type answer tells its build in its last two bytes) and one image with a broken record (XDV4).
set(FIRMWARE_TEST_PASS_PHRASE "TestImages")
set(FIRMWARE_TEST_IMAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/firmware/images)
set(FIRMWARE_TEST_LIBRARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/firmware/library)
set(FIRMWARE_TEST_IMAGES
  XGL2_OLDPCB=E059,1916
  XGL2_NEWPCB=E059,1917
  XGL4=E059,1917
  XGL4M=E059,1845
  XAI4_BRINDO=E059,1950,analog
  XAI4_AD=6061,1818
  XMS1=2B30,1817
  XSH1C=6047,1935
  XRL1C=6047,1422
  XEG1=4204,1948
  XGW1=4504,1948
  XBT4=4004,1937
  XDI7=6047,1936
  XDV1B=6047,1936
  XDV4=6047,1915,badsum)
set(FIRMWARE_TEST_HEX)
foreach(spec IN LISTS FIRMWARE_TEST_IMAGES)
  string(REGEX REPLACE "=.*" "" name "${spec}")
  list(APPEND FIRMWARE_TEST_HEX ${FIRMWARE_TEST_IMAGE_DIR}/${name}.hex)
endforeach()
add_custom_command(OUTPUT ${FIRMWARE_TEST_HEX}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FIRMWARE_TEST_IMAGE_DIR}
  COMMAND firmcrate-images ${FIRMWARE_TEST_IMAGE_DIR} ${FIRMWARE_TEST_IMAGES}
  DEPENDS firmcrate-images
  COMMENT "Generating the firmware images of the tests"
  VERBATIM)
firmcrate_library(firmcrate_test
  OUTPUT_DIRECTORY ${FIRMWARE_TEST_LIBRARY_DIR}
  PASS_PHRASE ${FIRMWARE_TEST_PASS_PHRASE}
  IMAGES ${FIRMWARE_TEST_HEX})

# tarnwell_firmware_test_setup(<target>): what a firmware test executable
# needs to find the library and the pass phrase of its images.
function(tarnwell_firmware_test_setup target)
  # From the test executable's folder (see TestBuildPath in TestMain.h).
  file(RELATIVE_PATH library_dir ${CMAKE_CURRENT_BINARY_DIR} ${FIRMWARE_TEST_LIBRARY_DIR})
  add_dependencies(${target} firmcrate_test)
  target_link_libraries(${target} PRIVATE firmware_imagegen)
  target_compile_definitions(${target} PRIVATE
    FIRMWARE_TEST_LIBRARY_DIR="${library_dir}"
    FIRMWARE_TEST_PASS_PHRASE="${FIRMWARE_TEST_PASS_PHRASE}")
endfunction()
