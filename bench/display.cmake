# Painting the display windows offscreen: a 1536-well matrix window, a
# 384-well table and a histogram. display_screenshots takes offscreen
# pictures of the three windows (the guide's own pictures come from
# docs/screenshots.sh, which drives the real main window).
if(TARGET orvelle_display)
  add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
  target_link_libraries(bench_display PRIVATE orvelle_display benchmark::benchmark)
  add_executable(display_screenshots ${CMAKE_CURRENT_LIST_DIR}/display_screenshots.cpp)
  target_link_libraries(display_screenshots PRIVATE orvelle_display)
endif()
