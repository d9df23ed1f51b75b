# The simulation study of the corrections: screens with planted hits and one
# systematic error at a time, every correction run through the advisor.
# Not a bench_* target: it runs for minutes (bench/quality_simulation.sh).
add_executable(quality_simulation ${CMAKE_CURRENT_LIST_DIR}/quality_simulation.cpp)
target_link_libraries(quality_simulation PRIVATE orvelle_engine)
