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
# A header is ours whether it is named in quotes or in angle brackets: an
# <X/Y.h> whose first folder X is one of the folders above is checked like
# "X/Y.h". An include without a folder names a header beside the including
# file. The engine includes no Qt header at all; render and cli include none
# of Qt Widgets (no QWidget, QDialog, QApplication, <QtWidgets/...>, nor any
# other header of that module, or of another Qt ...Widgets module).
#
# Included from the top CMakeLists.txt it defines the functions below; run as
# `cmake -DLAYER=.. -DMODULES=a,b -DFILE_LIST=.. [-DWIDGETS=..] [-DROOT=..]
# [-DSTAMP=..] -P` it checks the files named in FILE_LIST (one a line) and
# fails with one line per include out of order, naming files relative to
# ROOT. WIDGETS names a file of the Qt Widgets header names, one a line.

set(ORVELLE_LAYER_engine engine)
set(ORVELLE_LAYER_platform engine platform)
set(ORVELLE_LAYER_dialogs engine platform dialogs)
set(ORVELLE_LAYER_render engine render)
set(ORVELLE_LAYER_display engine platform render display)
set(ORVELLE_LAYER_app engine platform dialogs render display app)
set(ORVELLE_LAYER_cli engine render cli)
set(ORVELLE_LAYER_fuzz engine)  # the fuzz targets
set(ORVELLE_LAYERS_WITHOUT_WIDGETS render cli)

# Within the engine the modules have an order too: each includes its own
# headers and those of the modules listed for it, all below it.
#   core     settings, reporting, the thread pool, the number formatter
#   io       the files: assays and single matrices, text files, the result
#            writer and the names of results, well names, layouts and roles
#   plates   the import and export formats
#   compute  the computations on assays
#   kmeans   the k-means partition of plates
#   quality  normalisations, systematic-error tests, plate quality, advice
#   screen   the replicates and channels of a screen
set(ORVELLE_MODULE_core "")
set(ORVELLE_MODULE_io core)
set(ORVELLE_MODULE_plates core io)
set(ORVELLE_MODULE_compute core io plates)
set(ORVELLE_MODULE_kmeans core io plates compute)
set(ORVELLE_MODULE_quality core io plates compute)
set(ORVELLE_MODULE_screen core io plates compute quality)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(ORVELLE_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  # orvelle_list_widgets_headers(): writes the names of the headers of the
  # installed Qt Widgets module (Qt6::Widgets, found before) to a file and
  # sets ORVELLE_WIDGETS_HEADERS to it, for the check of the layers that
  # paint without widgets. A name Qt Gui, Core or Svg also has (qaction.h
  # forwards to Qt Gui's) is theirs and stays allowed.
  function(orvelle_list_widgets_headers)
    set(names)
    set(others)
    foreach(module Widgets Gui Core Svg)
      get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(dir ${dirs})
        if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY ${dir})
          file(GLOB headers RELATIVE ${dir} ${dir}/*)
          if(module STREQUAL "Widgets")
            list(APPEND names ${headers})
          else()
            list(APPEND others ${headers})
          endif()
        endif()
      endforeach()
    endforeach()
    if(others)
      list(REMOVE_ITEM names ${others})
    endif()
    if(NOT names)
      message(FATAL_ERROR "no headers found in the Qt Widgets include folder")
    endif()
    list(SORT names)
    set(file ${CMAKE_BINARY_DIR}/layers/QtWidgets.headers)
    string(REPLACE ";" "\n" lines "${names}")
    file(WRITE ${file}.new "${lines}\n")
    file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
    set(ORVELLE_WIDGETS_HEADERS ${file} PARENT_SCOPE)
  endfunction()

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
    set(widgets)
    if(ORVELLE_WIDGETS_HEADERS)
      set(widgets -DWIDGETS=${ORVELLE_WIDGETS_HEADERS})
    endif()
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DMODULES=${modules} -DFILE_LIST=${list_file} ${widgets}
              -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp} -P ${ORVELLE_LAYER_SCRIPT}
      DEPENDS ${ARGN} ${list_file} ${ORVELLE_LAYER_SCRIPT} ${ORVELLE_WIDGETS_HEADERS}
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
set(widgets_headers)
if(DEFINED WIDGETS)
  file(STRINGS ${WIDGETS} widgets_headers)
endif()
set(without_widgets FALSE)
if(LAYER IN_LIST ORVELLE_LAYERS_WITHOUT_WIDGETS)
  set(without_widgets TRUE)
endif()
set(project_folders ${modules} platform render display app cli)

set(faults)
foreach(file ${files})
  if(file STREQUAL "")
    continue()
  endif()
  set(name ${file})
  if(DEFINED ROOT)
    file(RELATIVE_PATH name ${ROOT} ${file})
  endif()
  # The engine module the file belongs to, whose place in the module order
  # says which other modules it may include.
  set(own_module "")
  if(LAYER STREQUAL "engine" AND file MATCHES "(^|/)src/([^/]+)/[^/]+$" AND CMAKE_MATCH_2 IN_LIST modules)
    set(own_module ${CMAKE_MATCH_2})
    if(NOT DEFINED ORVELLE_MODULE_${own_module})
      list(APPEND faults "${name}: the module ${own_module} has no place in the module order (ORVELLE_MODULE_${own_module} in cmake/LayerIncludes.cmake)")
      continue()
    endif()
  endif()
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    if(target MATCHES "^<Q" AND LAYER STREQUAL "engine")
      list(APPEND faults "${name}: ${target}: the engine includes no Qt header")
      continue()
    endif()
    if(target MATCHES "^[<\"]([^>\"]*)[>\"]")
      set(header ${CMAKE_MATCH_1})
    else()
      continue()
    endif()
    if(without_widgets AND (header MATCHES "^Qt[A-Za-z]*Widgets(/|$)" OR header IN_LIST widgets_headers))
      list(APPEND faults "${name}: ${target}: a Qt Widgets header, and the ${LAYER} layer paints without widgets")
      continue()
    endif()
    if(target MATCHES "^<")
      # A system or library header, unless its first folder is one of ours.
      if(NOT header MATCHES "^([^/]+)/" OR NOT CMAKE_MATCH_1 IN_LIST project_folders)
        if(NOT header MATCHES "^\\.\\.")
          continue()
        endif()
      endif()
    endif()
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
      set(module_of_header ${CMAKE_MATCH_1})
      if(own_module AND NOT module_of_header STREQUAL own_module
         AND NOT module_of_header IN_LIST ORVELLE_MODULE_${own_module})
        string(REPLACE ";" ", " below "${ORVELLE_MODULE_${own_module}}")
        if(below STREQUAL "")
          set(below "includes no other module")
        else()
          set(below "includes only ${below}")
        endif()
        list(APPEND faults "${name}: \"${header}\" belongs to the ${module_of_header} module, and the ${own_module} module ${below}")
        continue()
      endif()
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
