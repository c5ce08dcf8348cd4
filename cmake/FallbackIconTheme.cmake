# The fallback icon theme built into the program: the icons named in a list
# file, taken from the installed Breeze theme (Debian's breeze-icon-theme)
# at every fixed size it has, into a Qt resource under
# :/icons/<theme name>/ with an index.theme of their folders. Qt looks there
# when the desktop's own theme lacks a name (or there is no desktop theme).
set(TARNWELL_BREEZE_DIR "/usr/share/icons/breeze" CACHE PATH "Installed Breeze icon theme the fallback icons come from")
# With GTK's icon cache tool (Debian package gtk-update-icon-cache) the
# theme also carries an index of which folder holds which name, which Qt
# reads instead of probing every folder for every icon (most of what an
# icon costs when first asked for). Without it the icons are the same.
find_program(TARNWELL_GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)

# Resource: the base name of the generated resource, for Q_INIT_RESOURCE.
function(tarnwell_add_fallback_icon_theme target resource theme list_file)
  if(NOT EXISTS "${TARNWELL_BREEZE_DIR}/index.theme")
    message(FATAL_ERROR "The Breeze icon theme is not installed at ${TARNWELL_BREEZE_DIR} "
                        "(Debian package breeze-icon-theme; scripts/common.sh installs it).")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" lines)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${theme}")
  set(entries "")
  set(folders "")
  set(staged "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    if(name STREQUAL "" OR name MATCHES "^#")
      continue()
    endif()
    # Every context folder at a plain size (not the @2x copies: an SVG
    # scales by itself).
    file(GLOB found RELATIVE "${TARNWELL_BREEZE_DIR}" "${TARNWELL_BREEZE_DIR}/*/[0-9]*/${name}.svg")
    list(FILTER found EXCLUDE REGEX "@")
    # The sizes the program draws at (menus, toolbars, ribbon); a larger
    # folder only when the theme has none of them.
    set(small ${found})
    list(FILTER small INCLUDE REGEX "/(16|22|32)/")
    if(small)
      set(found ${small})
    endif()
    if(NOT found)
      message(FATAL_ERROR "Icon '${name}' (${list_file}) is not in the Breeze theme at ${TARNWELL_BREEZE_DIR}")
    endif()
    foreach(path IN LISTS found)
      get_filename_component(folder "${path}" DIRECTORY)
      list(APPEND folders "${folder}")
      # The resource reads through the theme's symbolic links.
      get_filename_component(real "${TARNWELL_BREEZE_DIR}/${path}" REALPATH)
      string(APPEND entries "    <file alias=\"${path}\">${real}</file>\n")
      list(APPEND staged "${path}|${real}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  string(REPLACE ";" "," directories "${folders}")
  set(index "[Icon Theme]\nName=${theme}\nComment=Breeze icons the program uses (LGPL-3.0-or-later)\nDirectories=${directories}\n")
  foreach(folder IN LISTS folders)
    string(REGEX MATCH "[0-9]+$" size "${folder}")
    string(APPEND index "\n[${folder}]\nSize=${size}\nType=Fixed\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out}/index.theme" CONTENT "${index}")
  string(APPEND entries "    <file alias=\"index.theme\">${out}/index.theme</file>\n")
  if(TARNWELL_GTK_UPDATE_ICON_CACHE)
    # The tool indexes a folder laid out as the theme: a copy of it, without
    # the picture data in the index (the resource holds the pictures). Qt
    # maps the index in place, so it stays uncompressed.
    set(stage "${CMAKE_CURRENT_BINARY_DIR}/${theme}-stage")
    foreach(pair IN LISTS staged)
      string(REPLACE "|" ";" pair "${pair}")
      list(GET pair 0 path)
      list(GET pair 1 real)
      configure_file("${real}" "${stage}/${path}" COPYONLY)
    endforeach()
    configure_file("${out}/index.theme" "${stage}/index.theme" COPYONLY)
    execute_process(COMMAND "${TARNWELL_GTK_UPDATE_ICON_CACHE}" --force --index-only --quiet "${stage}"
                    RESULT_VARIABLE cache_result)
    if(cache_result EQUAL 0 AND EXISTS "${stage}/icon-theme.cache")
      # Rewritten only when it changed, so a new configuration does not
      # rebuild the resource.
      configure_file("${stage}/icon-theme.cache" "${out}/icon-theme.cache" COPYONLY)
      string(APPEND entries "    <file alias=\"icon-theme.cache\" compression-algorithm=\"none\">${out}/icon-theme.cache</file>\n")
    else()
      message(WARNING "No icon index for the fallback icon theme (${TARNWELL_GTK_UPDATE_ICON_CACHE}: ${cache_result}); Qt probes its folders instead")
    endif()
  endif()
  file(CONFIGURE OUTPUT "${out}/${resource}.qrc"
       CONTENT "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/icons/${theme}\">\n${entries}</qresource>\n</RCC>\n")
  qt_add_resources(resource_sources "${out}/${resource}.qrc")
  target_sources(${target} PRIVATE ${resource_sources})
endfunction()
