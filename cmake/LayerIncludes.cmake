# The layer order of the code, and the check that every #include keeps it.
#
# Each layer may include the headers of the layers listed for it and no
# others; a header's layer follows from its folder:
#   MODULE/X.h      engine   (MODULE one of ORVELLE_ENGINE_MODULES)
#   MODULE/gui/X.h  dialogs
#   platform/X.h    platform
#   render/X.h      render   (painting without widgets: QtGui and QtSvg only)
#   display/X.h     display
#   app/X.h         app
#   cli/X.h         cli
# An include without a folder names a header beside the including file. The
# engine includes no Qt header at all.
#
# Included from the top CMakeLists.txt it defines the functions below; run as
# `cmake -DLAYER=.. -DMODULES=a,b -DFILE_LIST=.. [-DROOT=..] [-DSTAMP=..] -P`
# it checks the files named in FILE_LIST (one a line) and fails with one line
# per include out of order, naming files relative to ROOT.

set(ORVELLE_LAYER_engine engine)
set(ORVELLE_LAYER_platform engine platform)
set(ORVELLE_LAYER_dialogs engine platform dialogs)
set(ORVELLE_LAYER_render engine render)
set(ORVELLE_LAYER_display engine platform render display)
set(ORVELLE_LAYER_app engine platform dialogs render display app)
set(ORVELLE_LAYER_cli engine render cli)
set(ORVELLE_LAYER_fuzz engine)  # the fuzz targets

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(ORVELLE_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  # orvelle_check_layer_includes(TARGET LAYER FILES...): TARGET builds only
  # after FILES passed the check for LAYER; the check runs again when one of
  # them changes.
  function(orvelle_check_layer_includes target layer)
    set(dir ${CMAKE_BINARY_DIR}/layers)
    set(list_file ${dir}/${layer}.files)
    set(stamp ${dir}/${layer}.checked)
    string(REPLACE ";" "\n" lines "${ARGN}")
    file(WRITE ${list_file}.new "${lines}\n")
    file(COPY_FILE ${list_file}.new ${list_file} ONLY_IF_DIFFERENT)
    string(REPLACE ";" "," modules "${ORVELLE_ENGINE_MODULES}")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DMODULES=${modules} -DFILE_LIST=${list_file}
              -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp} -P ${ORVELLE_LAYER_SCRIPT}
      DEPENDS ${ARGN} ${list_file} ${ORVELLE_LAYER_SCRIPT}
      COMMENT "Checking the includes of the ${layer} layer" VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  endfunction()

  # orvelle_layer_sources(TARGET LAYER DIR [KEEP_OUT FILE...]): the *.cpp of
  # DIR (relative to the source tree) into TARGET, but for the KEEP_OUT ones
  # (file names in DIR); all its *.cpp and *.h are checked for LAYER.
  function(orvelle_layer_sources target layer dir)
    cmake_parse_arguments(ARG "" "" "KEEP_OUT" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    set(built ${sources})
    foreach(name ${ARG_KEEP_OUT})
      list(REMOVE_ITEM built ${PROJECT_SOURCE_DIR}/${dir}/${name})
    endforeach()
    target_sources(${target} PRIVATE ${built})
    orvelle_check_layer_includes(${target} ${layer} ${sources} ${headers})
  endfunction()
  return()
endif()

# ---- the check itself (script mode) ----------------------------------------
cmake_policy(VERSION 3.22)
if(NOT DEFINED ORVELLE_LAYER_${LAYER})
  message(FATAL_ERROR "no layer '${LAYER}'")
endif()
set(allowed ${ORVELLE_LAYER_${LAYER}})
string(REPLACE "," ";" modules "${MODULES}")
file(STRINGS ${FILE_LIST} files)

set(faults)
foreach(file ${files})
  if(file STREQUAL "")
    continue()
  endif()
  set(name ${file})
  if(DEFINED ROOT)
    file(RELATIVE_PATH name ${ROOT} ${file})
  endif()
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    if(target MATCHES "^<Q" AND LAYER STREQUAL "engine")
      list(APPEND faults "${name}: ${target}: the engine includes no Qt header")
      continue()
    endif()
    if(NOT target MATCHES "^\"([^\"]*)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(header MATCHES "\\.\\.")
      list(APPEND faults "${name}: \"${header}\": name the header from src/, not by a relative path")
      continue()
    endif()
    if(NOT header MATCHES "/")
      continue()
    endif()
    set(layer_of_header "")
    if(header MATCHES "^([^/]+)/gui/[^/]+$" AND CMAKE_MATCH_1 IN_LIST modules)
      set(layer_of_header dialogs)
    elseif(header MATCHES "^([^/]+)/[^/]+$" AND CMAKE_MATCH_1 IN_LIST modules)
      set(layer_of_header engine)
    elseif(header MATCHES "^(platform|render|display|app|cli)/[^/]+$")
      set(layer_of_header ${CMAKE_MATCH_1})
    else()
      list(APPEND faults "${name}: \"${header}\" is in no layer (a new engine module is one more name in ORVELLE_ENGINE_MODULES)")
      continue()
    endif()
    if(NOT layer_of_header IN_LIST allowed)
      string(REPLACE ";" ", " names "${allowed}")
      list(APPEND faults "${name}: \"${header}\" belongs to the ${layer_of_header} layer, and the ${LAYER} layer includes only ${names}")
    endif()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "Includes out of layer order:\n  ${text}")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
