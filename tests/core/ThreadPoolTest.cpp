// The thread pool: as many threads as the process may use.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadPool.h"

namespace orvelle {
namespace {

// A process whose affinity mask holds fewer processors than the machine
// (as under taskset or in a container) gets that many. The shared pool is
// sized once per process, so the narrowed mask is checked in a fresh copy of
// this test program, started on the first allowed processor only.
TEST(ThreadPool, UsesTheProcessorsOfTheAffinityMask)
{
    constexpr const char* kChildMark = "ORVELLE_TEST_ONE_PROCESSOR";
    if (std::getenv(kChildMark) != nullptr) {
        EXPECT_EQ(ThreadPool::UsableProcessors(), 1);
        EXPECT_EQ(ThreadPool::SharedThreads(), 1);
        return;
    }
    cpu_set_t mine;
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(ThreadPool::UsableProcessors(), CPU_COUNT(&mine));
    int firstProcessor = 0;
    while (!CPU_ISSET(firstProcessor, &mine))
        ++firstProcessor;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(firstProcessor, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            ::_exit(2);
        ::unsetenv("ORVELLE_THREADS");
        ::setenv(kChildMark, "1", 1);
        ::execl("/proc/self/exe", "test_core", "--gtest_filter=ThreadPool.UsesTheProcessorsOfTheAffinityMask",
                static_cast<char*>(nullptr));
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ThreadPool, ReadsThreadCounts)
{
    struct Case {
        const char* text;
        int expected;  // 0: refused
    } cases[] = {{"1", 1},    {" 7 ", 7}, {"+3", 3},  {"1024", 1024}, {"0", 0},    {"-2", 0},
                 {"1025", 0}, {"", 0},    {"two", 0}, {"2.5", 0},     {nullptr, 0}};
    for (const Case& c : cases) {
        int threads = -1;
        EXPECT_EQ(ThreadPool::ParseThreads(c.text, threads), c.expected != 0) << (c.text ? c.text : "null");
        if (c.expected != 0) {
            EXPECT_EQ(threads, c.expected);
        }
    }
}

// A run started from inside a call of the same pool (a parallel step that
// calls another) is made at once instead of waiting for threads that are
// all taken.
TEST(ThreadPool, RunsANestedRunOnTheSpot)
{
    ThreadPool pool(3);
    std::vector<std::atomic<int>> calls(40);
    pool.Run(8, [&](std::size_t outer) {
        pool.Run(5, [&](std::size_t inner) { calls[outer * 5 + inner].fetch_add(1); });
    });
    for (size_t k = 0; k < calls.size(); ++k)
        EXPECT_EQ(calls[k].load(), 1) << k;
}

// A call that throws, on a worker or on the calling thread, makes Run throw
// that exception on the caller instead of ending the program; the calls not
// begun are skipped, and the pool runs the next Run in full.
TEST(ThreadPool, AThrowingCallFailsTheRunOnTheCaller)
{
    enum class Where { Worker, Caller };
    struct Case {
        const char* name;
        Where where;
        bool outOfMemory;
    };
    const Case cases[] = {
        {"runtime_error on a worker", Where::Worker, false},
        {"bad_alloc on a worker", Where::Worker, true},
        {"runtime_error on the caller", Where::Caller, false},
    };
    ThreadPool pool(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> thrown{0};
        auto run = [&] {
            pool.Run(64, [&](std::size_t) {
                // Slow calls, so every thread takes some of them.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const bool onCaller = std::this_thread::get_id() == caller;
                if (onCaller != (c.where == Where::Caller) || thrown.fetch_add(1) != 0)
                    return;
                if (c.outOfMemory)
                    throw std::bad_alloc();
                throw std::runtime_error("plate 3 cannot be read");
            });
        };
        if (c.outOfMemory) {
            EXPECT_THROW(run(), std::bad_alloc);
        } else {
            try {
                run();
                ADD_FAILURE() << "Run did not throw";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "plate 3 cannot be read");
            }
        }
        EXPECT_GE(thrown.load(), 1);
        std::vector<std::atomic<int>> calls(50);
        pool.Run(calls.size(), [&](std::size_t k) { calls[k].fetch_add(1); });
        for (size_t k = 0; k < calls.size(); ++k)
            EXPECT_EQ(calls[k].load(), 1) << k;
    }
}

}  // namespace
}  // namespace orvelle
