// A small pool of worker threads for the costly loops: reading assays, the
// k-means search and the sigma levels.
//
// Run(count, task) calls task(k) for k = 0 .. count - 1, spread over the
// workers and the calling thread, and returns when every call has finished.
// Which thread runs which k is not fixed, so a task must write only what
// belongs to its own k; results that are summed are summed afterwards by the
// caller in a fixed order.
//
// A call that throws does not end the program: the calls not yet begun are
// skipped, the others finish, and Run throws the first exception again on
// the calling thread, so the computation fails with its cause as if it had
// run there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvelle {

class ThreadPool {
public:
    // `threads` counts the calling thread: 1 runs everything on the caller.
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The pool of the engine's computations, made when first asked for, with
    // SharedThreads() threads.
    static ThreadPool& Shared();

    // The processors this process may run on: those of its affinity mask,
    // so that taskset, containers and batch schedulers are respected (all
    // processors when the mask cannot be read).
    static int UsableProcessors();
    // Reads a thread count as ORVELLE_THREADS and --threads give it: a whole
    // number from 1 to kMostThreads, blanks around allowed.
    static bool ParseThreads(const char* text, int& threads);
    // The threads of the shared pool: the count set by SetSharedThreads, or
    // else ORVELLE_THREADS when it holds a valid count, or else
    // UsableProcessors().
    static int SharedThreads();
    // Sets the threads of the shared pool before it is first used. False
    // (and nothing changed) once the pool exists.
    static bool SetSharedThreads(int threads);

    static constexpr int kMostThreads = 1024;

    int Threads() const { return static_cast<int>(workers_.size()) + 1; }

    void Run(std::size_t count, const std::function<void(std::size_t)>& task);

private:
    // One Run: its calls are taken by counter; the caller waits until every
    // call has finished, not for every worker to wake, so a worker that
    // the system schedules late (a busy machine) delays nothing. A worker
    // that wakes after the run finds no call left and leaves the task
    // alone.
    struct Job {
        const std::function<void(std::size_t)>* task = nullptr;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
        std::atomic<bool> failed{false};
        std::exception_ptr failure;  // the first call's that threw; under mutex_
    };

    void Work(Job& job);
    void WorkerLoop();

    std::vector<std::thread> workers_;
    std::mutex runMutex_;  // one Run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::shared_ptr<Job> job_;
    unsigned long generation_ = 0;
    bool stop_ = false;
};

}  // namespace orvelle
