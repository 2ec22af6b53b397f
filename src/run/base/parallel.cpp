// Threads for work shared out, and running out of memory on them: a task
// that runs out ends alone, to be reported in order by whoever ran it.
#include "run/base/parallel.h"

#include "platform/platform.h"
#include "run/base/settings.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

thread_local bool in_task = false;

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

std::size_t run_parallel(std::size_t n, const std::function<void(std::size_t)>& task)
{
    std::vector<char> failed(n, 0);
    auto run = [&](std::size_t i) { failed[i] = !run_task([&] { task(i); }); };
    std::vector<std::thread> threads;
    std::size_t started = 0;
    try {
        for (; started < n; ++started) threads.emplace_back(run, started);
    } catch (const std::system_error&) {
        // No more threads to be had: the rest run here, in turn.
    }
    for (std::size_t i = started; i < n; ++i) run(i);
    for (std::thread& t : threads) t.join();
    return std::size_t(std::find(failed.begin(), failed.end(), 1) - failed.begin());
}

void out_of_memory()
{
    if (in_task) throw std::bad_alloc();
    fatal("Not enough memory space, sorry.\n");
}
