# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of src/ includes a header of a layer above its own. The layers, lowest first:
# a file may include headers of its own layer and of those before it, never of those after it.
# The files at the top of src/ (the program, its window, the single instance) are the last layer.
#
#   cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P check_layers.cmake

set(LAYERS models store sync document reminders print widgets pages app)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

function(layer_index folder out)
  list(FIND LAYERS "${folder}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(faults "")
foreach(source IN LISTS sources)
  if(source MATCHES "/")
    string(REGEX REPLACE "/.*" "" folder "${source}")
  else()
    set(folder app)
  endif()
  layer_index("${folder}" own)
  if(own EQUAL -1)
    string(APPEND faults "\n  ${source}: the folder ${folder}/ is in no layer")
    continue()
  endif()

  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
    if(header MATCHES "/")
      string(REGEX REPLACE "/.*" "" included "${header}")
      layer_index("${included}" theirs)
      if(theirs EQUAL -1)
        continue() # a library's header (nlohmann/json.hpp, fuzz helpers, …)
      endif()
    elseif(EXISTS "${SOURCE_DIR}/${header}")
      set(included app)
      layer_index(app theirs)
    else()
      continue() # a system header, or one generated beside the file (task_card.moc)
    endif()
    if(theirs GREATER own)
      string(APPEND faults "\n  ${source} (${folder}) includes ${header} (${included})")
    endif()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" " ← " order "${LAYERS}")
  message(FATAL_ERROR "Includes that run back up the layers (${order}):${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
