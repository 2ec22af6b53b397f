// Work shared out among threads, and running out of memory on them.  The
// state is private to parallel.cpp: whether the calling thread is running
// a task (running out of memory then ends the task, not the run), and the
// threads kept from one piece of work to the next, which only the calls
// here hand work to.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Threads for work that can be shared out: 0 on a single processor.
unsigned worker_count();

// Runs `task` on this thread so that running out of memory ends only it:
// false when it did.
bool run_task(const std::function<void()>& task);

// Runs task(0) ... task(n - 1) on threads of their own and waits for all.
// Returns the first task that ran out of memory, or n.
std::size_t run_parallel(std::size_t n, const std::function<void(std::size_t)>& task);

// Tasks started on threads of their own and waited for later: the
// caller's record, which the calls below fill in.  The threads are kept
// for the work after (a thread's start and end cost more than a short
// piece of work), until the process ends.
struct task_group {
    std::function<void(std::size_t)> task;
    std::vector<char> failed; // ran out of memory
    std::size_t left = 0;     // tasks not yet finished
};

// Starts task(0) ... task(n - 1) and returns at once: how many were
// started, the first ones (the rest are not run: no thread could be had).
std::size_t start_tasks(task_group& g, std::size_t n, std::function<void(std::size_t)> task);
// Waits for the tasks started; returns the first that ran out of memory,
// or how many were started.
std::size_t wait_tasks(task_group& g);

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
