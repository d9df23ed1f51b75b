# The fixed-point formatter beside snprintf and std::to_chars, and the soak
# check of its output against snprintf on many millions of values.
add_executable(bench_format ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_link_libraries(bench_format PRIVATE orvelle_engine benchmark::benchmark)
add_executable(format_soak ${CMAKE_CURRENT_LIST_DIR}/format_soak.cpp)
target_link_libraries(format_soak PRIVATE orvelle_engine Threads::Threads)
