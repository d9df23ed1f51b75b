// A small pool of worker threads for the costly loops of the k-means search
// and the sigma levels.
//
// Run(count, task) calls task(k) for k = 0 .. count - 1, spread over the
// workers and the calling thread, and returns when every call has finished.
// Which thread runs which k is not fixed, so a task must write only what
// belongs to its own k; results that are summed are summed afterwards by the
// caller in a fixed order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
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

    // One thread per processor, made when first asked for.
    static ThreadPool& Shared();

    int Threads() const { return static_cast<int>(workers_.size()) + 1; }

    void Run(std::size_t count, const std::function<void(std::size_t)>& task);

private:
    void Work(std::size_t count, const std::function<void(std::size_t)>& task);
    void WorkerLoop();

    std::vector<std::thread> workers_;
    std::mutex runMutex_;  // one Run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    unsigned long generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

}  // namespace orvelle
