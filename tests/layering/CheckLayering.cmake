# Fails when a lower layer includes from a layer above it: the layers below src/app/ and src/screens/
# must build without them, the layers below the application's controls (src/controls/) without
# those, and the tools of src/util/ include nothing from src/ but src/config/.
# Run as: cmake -DSOURCE_DIR=<repo> -P CheckLayering.cmake
set(offenders "")
# check_layer(LAYER FOLDERS_PATTERN): lists every include in src/LAYER/ of a folder matched by the
# pattern (an alternation of folder names under src/).
function(check_layer layer folders)
  file(GLOB_RECURSE layer_files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  foreach(source ${layer_files})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(${folders})/")
    if(includes)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
      foreach(line ${includes})
        string(STRIP "${line}" line)
        list(APPEND offenders "${shown}: ${line}")
      endforeach()
    endif()
  endforeach()
  set(offenders "${offenders}" PARENT_SCOPE)
endfunction()

set(below_controls platform net data config util store pay search)
foreach(layer ${below_controls})
  check_layer(${layer} "app|screens|controls")
endforeach()
check_layer(controls "app|screens")
# The tools may read the configuration only.
file(GLOB src_folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
set(above_util "")
foreach(folder ${src_folders})
  if(IS_DIRECTORY "${SOURCE_DIR}/src/${folder}" AND NOT folder MATCHES "^(util|config|app|screens)$")
    list(APPEND above_util ${folder})
  endif()
endforeach()
list(JOIN above_util "|" above_util)
check_layer(util "${above_util}")

if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "lower layers include from a layer above them:\n  ${listed}")
endif()
list(JOIN below_controls ", " layer_names)
message(STATUS "layering kept: ${layer_names} include nothing from src/app, src/screens or src/controls; "
  "controls nothing from src/app or src/screens; util only src/config")
