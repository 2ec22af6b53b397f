// Work shared out among threads, and running out of memory on them.  The
// only state is private to parallel.cpp: whether the calling thread is
// running a task (running out of memory then ends the task, not the run).
#pragma once

#include <cstddef>
#include <functional>

// Threads for work that can be shared out: 0 on a single processor.
unsigned worker_count();

// Runs `task` on this thread so that running out of memory ends only it:
// false when it did.
bool run_task(const std::function<void()>& task);

// Runs task(0) ... task(n - 1) on threads of their own and waits for all.
// Returns the first task that ran out of memory, or n.
std::size_t run_parallel(std::size_t n, const std::function<void(std::size_t)>& task);

// Memory is exhausted: fatal outside a task; within one, std::bad_alloc is
// thrown to its top, and whoever ran it reports it in order.
[[noreturn]] void out_of_memory();

// Work on fewer items than this is done on the calling thread: starting
// threads for it would cost more than they save.
constexpr std::size_t PARALLEL_MIN_ITEMS = 200000;

// Runs fn(begin, end) over [0, n): shared out among threads when n is large.
template <typename Fn> void in_ranges(std::size_t n, Fn fn)
{
    std::size_t parts = n < PARALLEL_MIN_ITEMS ? 0 : worker_count();
    if (parts == 0) {
        fn(std::size_t(0), n);
        return;
    }
    if (run_parallel(parts, [&](std::size_t i) { fn(n * i / parts, n * (i + 1) / parts); }) < parts)
        out_of_memory();
}
