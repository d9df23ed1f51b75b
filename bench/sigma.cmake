# The sigma distribution on a screen of 10,000 plates: one evaluation at the
# hit-rate order, and the whole mean-sigma search.
add_executable(bench_sigma ${CMAKE_CURRENT_LIST_DIR}/sigma_bench.cpp)
target_link_libraries(bench_sigma PRIVATE orvelle_engine benchmark::benchmark)
