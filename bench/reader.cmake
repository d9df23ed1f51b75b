# Reading and evaluating screen-sized assays, beside a plain fscanf reader.
add_executable(bench_reader ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp)
target_link_libraries(bench_reader PRIVATE orvelle_engine benchmark::benchmark)
# The bare fscanf reader that bench/load.sh runs beside orvelle-batch.
add_executable(fscanf_reader ${CMAKE_CURRENT_LIST_DIR}/fscanf_reader.cpp)
