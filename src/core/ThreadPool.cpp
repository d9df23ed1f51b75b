// Worker threads that share the calls of one Run through a counter.
#include "core/ThreadPool.h"

#include <algorithm>

namespace orvelle {

ThreadPool::ThreadPool(int threads)
{
    for (int k = 1; k < threads; ++k)
        workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

ThreadPool& ThreadPool::Shared()
{
    static ThreadPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    return pool;
}

void ThreadPool::Work(std::size_t count, const std::function<void(std::size_t)>& task)
{
    for (std::size_t k = next_.fetch_add(1); k < count; k = next_.fetch_add(1))
        task(k);
}

void ThreadPool::Run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    if (workers_.empty() || count == 1) {
        for (std::size_t k = 0; k < count; ++k)
            task(k);
        return;
    }
    std::lock_guard<std::mutex> running(runMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_.store(0);
        pending_ = static_cast<int>(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    Work(count, task);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    task_ = nullptr;
}

void ThreadPool::WorkerLoop()
{
    unsigned long seen = 0;
    for (;;) {
        const std::function<void(std::size_t)>* task;
        std::size_t count;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
            task = task_;
            count = count_;
        }
        Work(count, *task);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0)
                done_.notify_one();
        }
    }
}

}  // namespace orvelle
