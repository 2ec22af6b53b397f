// Run control: the settings every module reads, the shared line buffer,
// and the one way a run fails.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

struct run_settings {
    int opt_listing = 0; // counters: nonzero means on
    int opt_concat = 0;
    int opt_verbose = 0;
    int opt_spool = 0;
    int opt_modern = 0; // today's C: -m
    int page_width = 132;
    int sym_len = 8;
    int refs_per_line = 0;
    const char* out_name = nullptr;
};

extern run_settings settings;

// The current input line (with its LF, if it had one), later the
// cross-reference line being built.
extern thread_local std::string line_buf;

// Empties `buf`, appends each part in turn and returns `buf`.
std::string& concat_str(std::string& buf, std::initializer_list<std::string_view> parts);

// Writes "\nABORT:- ", the message and "\n" to the error stream, closes all
// files and ends the run with status 255.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void usage();

// Memory is exhausted: fatal on the main thread; a worker thread throws
// std::bad_alloc to the top of its job, which reports it in order.
[[noreturn]] void out_of_memory();

// Threads for work that can be shared out: 0 on a single processor.
unsigned worker_count();

// Runs task(0) ... task(n - 1) on threads of their own and waits for all.
// Returns the first task that ran out of memory, or n.
std::size_t run_parallel(std::size_t n, const std::function<void(std::size_t)>& task);

// Runs fn(begin, end) over [0, n): shared out among threads when n is large.
template <typename Fn> void in_ranges(std::size_t n, Fn fn)
{
    std::size_t parts = n < 200000 ? 0 : worker_count();
    if (parts == 0) {
        fn(std::size_t(0), n);
        return;
    }
    if (run_parallel(parts, [&](std::size_t i) { fn(n * i / parts, n * (i + 1) / parts); }) < parts)
        out_of_memory();
}

// Reads the option words (clearing them in `words`) into `settings`.
// A null entry is a word already consumed.
void option_pass(int count, const char** words);

// Reads every file the words match into the report; true when a report
// was created.
bool run_file_pass(int count, const char** words);

int vok_main(int argc, char** argv);

// Line number within the current file.
extern thread_local int line_no;
