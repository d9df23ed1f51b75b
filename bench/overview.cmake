# The screen overview of a 2,000-plate screen of 1,536 wells: painting one
# visible page from the thumbnail cache, beside painting the same page well
# by well without it, and making the cache.
if(TARGET orvelle_render)
  add_executable(bench_overview ${CMAKE_CURRENT_LIST_DIR}/overview_bench.cpp)
  target_link_libraries(bench_overview PRIVATE orvelle_render benchmark::benchmark)
endif()
