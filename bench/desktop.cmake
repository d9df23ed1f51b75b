# A computation run from the main window: Select hits on a 2000-plate,
# 384-well assay, run on the user-interface thread (the bar repainted at
# every step) and on a worker (the bar shown at most 30 times a second).
if(TARGET orvelle_app)
  add_executable(bench_desktop ${CMAKE_CURRENT_LIST_DIR}/desktop_bench.cpp)
  target_link_libraries(bench_desktop PRIVATE orvelle_app benchmark::benchmark)
endif()
