# K-means on 10,000 plates of 384 wells; bench/kmeans_sklearn.py runs complete
# fits of scikit-learn (OpenBLAS) and of bench_kmeans side by side on the data
# that bench_kmeans exports.
add_executable(bench_kmeans ${CMAKE_CURRENT_LIST_DIR}/kmeans_bench.cpp)
target_link_libraries(bench_kmeans PRIVATE orvelle_engine benchmark::benchmark)
