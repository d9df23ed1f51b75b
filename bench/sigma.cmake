# The sigma distribution on screens of 1,000 to 100,000 plates: one evaluation
# at the hit-rate order and the whole mean-sigma search, old beside new.
add_executable(bench_sigma ${CMAKE_CURRENT_LIST_DIR}/sigma_bench.cpp)
target_link_libraries(bench_sigma PRIVATE orvelle_engine benchmark::benchmark)
# The candidate upkeep that the sorted lookup replaced lives with the tests.
target_include_directories(bench_sigma PRIVATE ${PROJECT_SOURCE_DIR}/tests)
