# The include check of the layers (cmake/LayerIncludes.cmake) on one-line
# files: each case is a layer, an include line and whether the check lets it
# pass. Run as `cmake -DSCRIPT=.. -DWORK=.. [-DWIDGETS=..] -P
# LayerIncludesTest.cmake`; WIDGETS is the build's list of the Qt Widgets
# header names (without it the Widgets cases run on a few names written here).
cmake_policy(VERSION 3.22)

set(cases
  "display|#include \"display/GridWindow.h\"|pass"
  "display|#include \"platform/Messages.h\"|pass"
  "display|#include \"io/AssayFile.h\"|pass"
  "display|#include \"app/MainFrame.h\"|fail"
  "display|#include \"core/gui/CompProperty.h\"|fail"
  "display|#include \"../app/MainFrame.h\"|fail"
  "display|  #  include \"app/MainFrame.h\"|fail"
  "display|// #include \"app/MainFrame.h\"|pass"
  "display|#include <QPainter>|pass"
  "dialogs|#include \"kmeans/gui/SepGroups.h\"|pass"
  "dialogs|#include \"display/Histogram.h\"|fail"
  "platform|#include \"display/DisplayWindow.h\"|fail"
  "platform|#include \"compute/gui/SigmaBgrPap.h\"|fail"
  "engine|#include \"io/ResultName.h\"|pass"
  "engine|#include \"Local.h\"|pass"
  "engine|#include <vector>|pass"
  "engine|#include \"platform/Messages.h\"|fail"
  "engine|#include \"compute/gui/SigmaBgrPap.h\"|fail"
  "engine|#include <QString>|fail"
  "engine|#include \"nomodule/Thing.h\"|fail"
  "app|#include \"kmeans/gui/SepGroups.h\"|pass"
  "app|#include \"display/Histogram.h\"|pass"
  "app|#include \"cli/CliSupport.h\"|fail"
  "cli|#include \"app/MainFrame.h\"|fail"
  "cli|#include \"cli/CliSupport.h\"|pass"
  "fuzz|#include \"io/AssayFile.h\"|pass"
  "fuzz|#include \"platform/Messages.h\"|fail"
  # Our headers named in angle brackets are checked like quoted ones.
  "display|#include <app/MainFrame.h>|fail"
  "display|#include <io/AssayFile.h>|pass"
  "display|#include <render/Picture.h>|pass"
  "render|#include <display/GridWindow.h>|fail"
  "cli|#include <app/MainFrame.h>|fail"
  "engine|#include <platform/Messages.h>|fail"
  "engine|#include <compute/gui/SigmaBgrPap.h>|fail"
  "dialogs|#include <kmeans/gui/SepGroups.h>|pass"
  "display|#include <../app/MainFrame.h>|fail"
  "engine|#include <sys/stat.h>|pass"
  "display|#include <gtest/gtest.h>|pass"
  # Render and cli paint without Qt Widgets; display may use them.
  "render|#include <QWidget>|fail"
  "render|#include <QDialog>|fail"
  "render|#include <QApplication>|fail"
  "render|#include <QMainWindow>|fail"
  "render|#include <QtWidgets>|fail"
  "render|#include <QtWidgets/QLabel>|fail"
  "render|#include <QtSvgWidgets/QSvgWidget>|fail"
  "cli|#include <QWidget>|fail"
  "render|#include <QPainter>|pass"
  "render|#include <QImage>|pass"
  "render|#include <QSvgGenerator>|pass"
  "render|#include <QtGui/QFont>|pass"
  "render|#include <qaction.h>|pass"
  "display|#include <QWidget>|pass"
  "display|#include <QtWidgets/QDialog>|pass"
)
file(MAKE_DIRECTORY ${WORK})
if(NOT DEFINED WIDGETS)
  set(WIDGETS ${WORK}/widgets.headers)
  file(WRITE ${WIDGETS} "QApplication\nQDialog\nQLabel\nQMainWindow\nQWidget\nqwidget.h\n")
endif()

set(failures 0)
set(index 0)
foreach(row ${cases})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 layer)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  math(EXPR index "${index} + 1")
  set(source ${WORK}/case${index}.cpp)
  file(WRITE ${source} "${line}\n")
  file(WRITE ${WORK}/case${index}.files "${source}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DMODULES=core,io,plates,compute,kmeans,quality
                          -DFILE_LIST=${WORK}/case${index}.files -DWIDGETS=${WIDGETS} -P ${SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(got pass)
  else()
    set(got fail)
    if(NOT err MATCHES "case${index}.cpp")
      message(SEND_ERROR "${layer} | ${line}: the refusal does not name the file:\n${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${layer} | ${line}: expected ${expected}, got ${got}\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# Within the engine each module includes only the modules below it; the
# module is told by the file's folder (src/MODULE/X.cpp).
set(module_cases
  "io|#include \"core/TextFormat.h\"|pass"
  "io|#include \"io/Layout.h\"|pass"
  "io|#include \"plates/Import.h\"|fail"
  "io|#include <compute/ComputationWindow.h>|fail"
  "core|#include \"io/AssayFile.h\"|fail"
  "plates|#include \"io/AssayFile.h\"|pass"
  "plates|#include \"compute/ComputationWindow.h\"|fail"
  "compute|#include \"plates/Export.h\"|pass"
  "compute|#include \"quality/Statistics.h\"|fail"
  "kmeans|#include \"quality/Statistics.h\"|fail"
  "quality|#include \"compute/RemoveBackground.h\"|pass"
  "quality|#include \"kmeans/KMeans.h\"|fail"
  "unplaced|#include \"core/Grid.h\"|fail"
)
foreach(row ${module_cases})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 module)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  math(EXPR index "${index} + 1")
  set(source ${WORK}/src/${module}/case${index}.cpp)
  file(WRITE ${source} "${line}\n")
  file(WRITE ${WORK}/case${index}.files "${source}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYER=engine -DMODULES=core,io,plates,compute,kmeans,quality,unplaced
                          -DFILE_LIST=${WORK}/case${index}.files -P ${SCRIPT}
                  RESULT_VARIABLE result ERROR_VARIABLE err)
  set(got pass)
  if(NOT result EQUAL 0)
    set(got fail)
  endif()
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "module ${module} | ${line}: expected ${expected}, got ${got}\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# Several faults in one layer are all reported at once.
file(WRITE ${WORK}/two.cpp "#include \"app/A.h\"\n#include \"display/B.h\"\n#include \"core/C.h\"\n")
file(WRITE ${WORK}/two.files "${WORK}/two.cpp\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DLAYER=platform -DMODULES=core -DFILE_LIST=${WORK}/two.files
                        -P ${SCRIPT}
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(result EQUAL 0 OR NOT err MATCHES "app/A.h" OR NOT err MATCHES "display/B.h" OR err MATCHES "core/C.h")
  message(SEND_ERROR "two faults in one file: expected app/A.h and display/B.h named, core/C.h not:\n${err}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include check case(s) wrong")
endif()
