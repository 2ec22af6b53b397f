// Threads for work shared out, and running out of memory on them: a task
// that runs out ends alone, to be reported in order by whoever ran it.
#include "run/base/parallel.h"

#include "platform/platform.h"
#include "run/base/settings.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

thread_local bool in_task = false;

// A task waiting for a thread.
struct pending {
    task_group* group;
    std::size_t index;
};

// The threads kept for tasks: each takes the next pending task, runs it and
// waits for another.  Ended when the process exits (or, where it returns
// from main, by the destructor).
struct kept_threads {
    std::mutex lock;
    std::condition_variable work;     // a task is pending, or the threads end
    std::condition_variable finished; // a group's last task is done
    std::deque<pending> queue;
    std::vector<std::thread> threads;
    std::size_t idle = 0; // threads waiting for a task
    bool closing = false;
    ~kept_threads()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            closing = true;
        }
        work.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

kept_threads& kept()
{
    static kept_threads k;
    return k;
}

void serve(kept_threads& k)
{
    std::unique_lock<std::mutex> held(k.lock);
    for (;;) {
        ++k.idle;
        k.work.wait(held, [&] { return k.closing || !k.queue.empty(); });
        --k.idle;
        if (k.queue.empty()) return;
        const pending p = k.queue.front();
        k.queue.pop_front();
        held.unlock();
        const bool ok = run_task([&] { p.group->task(p.index); });
        held.lock();
        p.group->failed[p.index] = !ok;
        if (--p.group->left == 0) k.finished.notify_all();
    }
}

} // namespace

unsigned worker_count()
{
    // Each thread takes address space for its stack and its own heap; under
    // a limit on it, the threads are not to crowd out the symbols.
    constexpr std::size_t THREAD_SPACE = 4 * (72u << 20);
    unsigned n = std::min(cpu_count(), 16u);
    if (std::size_t limit = address_space_limit())
        n = unsigned(std::min<std::size_t>(n, limit / THREAD_SPACE));
    return n < 2 ? 0 : n;
}

bool run_task(const std::function<void()>& task)
{
    bool was_in_task = std::exchange(in_task, true);
    bool done = true;
    try {
        task();
    } catch (const std::bad_alloc&) {
        done = false;
    }
    in_task = was_in_task;
    return done;
}

std::size_t start_tasks(task_group& g, std::size_t n, std::function<void(std::size_t)> task)
{
    kept_threads& k = kept();
    std::lock_guard<std::mutex> held(k.lock);
    g.task = std::move(task);
    g.failed.assign(n, 0);
    // Each task has a thread of its own at once: an idle one that no task
    // waiting will take, else a new one.
    const std::size_t free = k.idle > k.queue.size() ? k.idle - k.queue.size() : 0;
    std::size_t started = std::min(n, free);
    try {
        for (; started < n; ++started) k.threads.emplace_back(serve, std::ref(k));
    } catch (const std::system_error&) {
        // No more threads to be had: the tasks started are those there are
        // threads for.
    }
    for (std::size_t i = 0; i < started; ++i) k.queue.push_back({&g, i});
    g.failed.resize(started);
    g.left = started;
    if (started > 0) k.work.notify_all();
    return started;
}

std::size_t wait_tasks(task_group& g)
{
    kept_threads& k = kept();
    std::unique_lock<std::mutex> held(k.lock);
    k.finished.wait(held, [&] { return g.left == 0; });
    return std::size_t(std::find(g.failed.begin(), g.failed.end(), 1) - g.failed.begin());
}

std::size_t run_parallel(std::size_t n, const std::function<void(std::size_t)>& task)
{
    task_group g;
    const std::size_t started = start_tasks(g, n, task);
    // No more threads to be had: the rest run here, in turn.
    std::size_t first_failed = n;
    for (std::size_t i = started; i < n; ++i)
        if (!run_task([&] { task(i); }) && first_failed == n) first_failed = i;
    const std::size_t failed = wait_tasks(g);
    return failed < started ? failed : first_failed;
}

void out_of_memory()
{
    if (in_task) throw std::bad_alloc();
    fatal("Not enough memory space, sorry.\n");
}
