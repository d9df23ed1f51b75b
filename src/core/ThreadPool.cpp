// Worker threads that share the calls of one Run through a counter.
#include "core/ThreadPool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/TextFormat.h"

namespace orvelle {

ThreadPool::ThreadPool(int threads)
{
    // The workers never take an interrupting signal: it goes to the thread
    // that runs the computation, so the clean-up of orvelle-batch (which puts
    // the older files of a result set back) stops that thread where it is
    // rather than running beside it. A new thread starts with the mask of
    // the one that makes it.
    sigset_t interrupting, previous;
    sigemptyset(&interrupting);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&interrupting, signal);
    pthread_sigmask(SIG_BLOCK, &interrupting, &previous);
    struct Restore {
        const sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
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

namespace {

std::mutex sharedMutex;
int sharedThreads = 0;  // 0: not chosen yet
bool sharedMade = false;

}  // namespace

int ThreadPool::UsableProcessors()
{
#ifdef __linux__
    // A mask wide enough for any machine: the kernel refuses one narrower
    // than its own.
    for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr)
            break;
        const size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        if (::sched_getaffinity(0, size, set) == 0) {
            const int count = CPU_COUNT_S(size, set);
            CPU_FREE(set);
            if (count > 0)
                return std::min(count, kMostThreads);
            break;
        }
        CPU_FREE(set);
        if (errno != EINVAL)
            break;
    }
#endif
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMostThreads)));
}

bool ThreadPool::ParseThreads(const char* text, int& threads)
{
    long long value = 0;
    if (text == nullptr || !ParseInteger(text, value) || value < 1 || value > kMostThreads)
        return false;
    threads = static_cast<int>(value);
    return true;
}

namespace {

// The count of the shared pool, chosen on first use; sharedMutex is held.
int ChosenThreads()
{
    if (sharedThreads == 0) {
        int fromEnvironment = 0;
        sharedThreads = ThreadPool::ParseThreads(std::getenv("ORVELLE_THREADS"), fromEnvironment)
                            ? fromEnvironment
                            : ThreadPool::UsableProcessors();
    }
    return sharedThreads;
}

}  // namespace

int ThreadPool::SharedThreads()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    return ChosenThreads();
}

bool ThreadPool::SetSharedThreads(int threads)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (sharedMade || threads < 1 || threads > kMostThreads)
        return false;
    sharedThreads = threads;
    return true;
}

ThreadPool& ThreadPool::Shared()
{
    static ThreadPool pool([] {
        std::lock_guard<std::mutex> lock(sharedMutex);
        sharedMade = true;
        return ChosenThreads();
    }());
    return pool;
}

void ThreadPool::Work(Job& job)
{
    for (std::size_t k = job.next.fetch_add(1); k < job.count; k = job.next.fetch_add(1)) {
        if (!job.failed.load()) {
            try {
                (*job.task)(k);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!job.failure)
                    job.failure = std::current_exception();
                job.failed.store(true);
            }
        }
        if (job.finished.fetch_add(1) + 1 == job.count) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

namespace {

// The pool whose run the current thread takes part in, if any: a run
// started from inside one of its own calls is made on the spot, since the
// pool's threads are all taken by the outer run.
thread_local const ThreadPool* runningIn = nullptr;

}  // namespace

void ThreadPool::Run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    if (workers_.empty() || count == 1 || runningIn == this) {
        for (std::size_t k = 0; k < count; ++k)
            task(k);
        return;
    }
    std::lock_guard<std::mutex> running(runMutex_);
    auto job = std::make_shared<Job>();
    job->task = &task;
    job->count = count;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        ++generation_;
    }
    wake_.notify_all();
    runningIn = this;
    Work(*job);
    runningIn = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return job->finished.load() == count; });
    // The failure is taken out of the job under the lock it was stored under:
    // a worker may drop the last hold on the job at any time after this, and
    // the exception the caller goes on to read must then not go with it.
    const std::exception_ptr failure = std::move(job->failure);
    job->failure = nullptr;
    job_.reset();
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

void ThreadPool::WorkerLoop()
{
    runningIn = this;
    unsigned long seen = 0;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
            job = job_;
        }
        if (job)
            Work(*job);
    }
}

}  // namespace orvelle
