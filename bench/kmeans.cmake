# K-means at the capacity of a run; bench/kmeans_sklearn.py compares one
# Lloyd iteration with scikit-learn's on the data that bench_kmeans exports.
add_executable(bench_kmeans ${CMAKE_CURRENT_LIST_DIR}/kmeans_bench.cpp)
target_link_libraries(bench_kmeans PRIVATE orvelle_engine benchmark::benchmark)
