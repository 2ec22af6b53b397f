// The file pass: the worker threads and their queue of files, and the
// order in which the files' parts go into the report.
#include "run/file_pass.h"

#include "input/input.h"
#include "report/report.h"
#include "report/site.h"
#include "run/base/parallel.h"
#include "run/base/settings.h"
#include "run/read_file.h"
#include "symtab/idents.h"
#include "symtab/symtab.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// One matched file and what reading it gave.  A file's part of the report
// depends on nothing before it but whether a comment was left open at its
// start, so files are read on worker threads, each assuming no open
// comment, and their parts are written in order; a file that follows an
// open comment is read again.  Jobs are read on several threads at once,
// each writing its own table and text: a job starts on a cache line of its
// own, which no other job shares.
struct alignas(64) file_job {
    file_match match;
    ident_shards* shared = nullptr;    // a combined run's identifiers
    const site_writer* site = nullptr; // -w: the site its listing goes to,
    std::uint32_t number = 0;          // as s<number>.html: the match's number from 1
    int start_comment = 0;
    file_read read;
    bool queued = false; // to a worker, else read when completed
    bool done = false;
};

// Input files open at once.  Where descriptors are few, no more are opened
// than the process has room for, so that vok never runs itself out of
// them; elsewhere there is no gate.
struct open_files {
    std::mutex lock;
    std::condition_variable freed;
    unsigned room = 0;
    bool limited = false;
};

// Descriptors the main thread may need while files are read: the report, a
// directory being searched, the first match of a word being tried.
constexpr unsigned OWN_DESCRIPTORS = 3;

void run_job(open_files& gate, file_job& job)
{
    if (gate.limited) {
        std::unique_lock<std::mutex> held(gate.lock);
        gate.freed.wait(held, [&] { return gate.room > 0; });
        --gate.room;
    }
    job.read = read_file(job.match, job.start_comment, job.shared, job.site, job.number);
    if (gate.limited) {
        {
            std::lock_guard<std::mutex> held(gate.lock);
            ++gate.room;
        }
        gate.freed.notify_one();
    }
}

struct job_queue {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable finished;
    const file_job* awaited = nullptr; // the job the file pass waits for
    std::deque<file_job*> waiting;
    unsigned idle = 0; // workers waiting for a job
    bool closing = false;
    task_group workers;
    std::size_t worker_threads = 0; // started, each running work()
    open_files gate;
};

void work(job_queue& q)
{
    std::unique_lock<std::mutex> held(q.lock);
    for (;;) {
        ++q.idle;
        q.work.wait(held, [&] { return q.closing || !q.waiting.empty(); });
        --q.idle;
        if (q.waiting.empty()) return;
        file_job* job = q.waiting.front();
        q.waiting.pop_front();
        held.unlock();
        run_job(q.gate, *job);
        held.lock();
        job->done = true;
        // Only the job awaited wakes the file pass: not one wake-up a file.
        if (job == q.awaited) q.finished.notify_all();
    }
}

// The pass over one run's files: built afresh for the run, its workers
// stopped when it ends, however it ends.  What the run keeps of it, the
// tables, is the caller's.
struct file_pass {
    run_tables& tables;
    job_queue queue;
    std::deque<std::unique_ptr<file_job>> in_flight; // in file order
    std::size_t limit = 1;
    int open_comment = 0; // at the end of the last file written
    page_writer pages;    // the report's own writer: the combined cross reference
    site_writer* site = nullptr;
    std::uint32_t matched = 0; // files matched so far
    std::uint64_t entries = 0; // combined mode: the entries and line numbers
    std::uint64_t refs = 0;    // of the files read so far
    explicit file_pass(run_tables& t) : tables(t) {}
    ~file_pass();
};

// Starts the workers; as many as can be had, none when threads cannot be
// created at all (the files are then read in turn, as they come).
void start_workers(file_pass& fp)
{
    job_queue& q = fp.queue;
    q.worker_threads = start_tasks(q.workers, worker_count(), [&q](std::size_t) { work(q); });
    // Room to work on while one large file is still being read.
    if (q.worker_threads > 0) fp.limit = 256 * q.worker_threads;
    // The workers and the main thread each read one file at a time.
    const unsigned readers = unsigned(q.worker_threads) + 1;
    const unsigned free = descriptors_free();
    open_files& gate = fp.queue.gate;
    gate.room = free > OWN_DESCRIPTORS ? std::min(readers, free - OWN_DESCRIPTORS) : 1;
    gate.limited = gate.room < readers;
}

// The workers stop once the jobs waiting are taken: none are, at the end
// of a pass; a pass that ends early drops them.
void stop_workers(job_queue& q)
{
    {
        std::lock_guard<std::mutex> held(q.lock);
        q.closing = true;
        q.waiting.clear();
    }
    q.work.notify_all();
    wait_tasks(q.workers);
    q.worker_threads = 0;
}

file_pass::~file_pass() { stop_workers(queue); }

// Makes sure the job was read with the comment state it really starts in.
// A file a worker could not open for want of descriptors (taken by
// something else than vok's own reading) is tried once more here.
void complete(file_pass& fp, file_job& job)
{
    if (job.queued) {
        std::unique_lock<std::mutex> held(fp.queue.lock);
        fp.queue.awaited = &job;
        fp.queue.finished.wait(held, [&] { return job.done; });
        fp.queue.awaited = nullptr;
        const bool again = job.read.opened ? job.start_comment != fp.open_comment
                                           : job.read.error == EMFILE || job.read.error == ENFILE;
        if (!again) return;
    }
    job.start_comment = fp.open_comment;
    run_job(fp.queue.gate, job);
}

// Tells, in the order of the matches, whether the file could be opened.
// The report is never one of its own inputs.
bool announce(const file_job& job)
{
    if (!job.read.opened) {
        file_not_opened(job.match.path, job.read.error);
        return false;
    }
    if (report_is(job.match.path, job.read.id)) {
        file_is_report(job.match.path);
        return false;
    }
    file_opened(job.match);
    return true;
}

// Puts the file's part in the report, and its table in the run's.
void consume(file_pass& fp, file_job& job)
{
    file_read& read = job.read;
    report_write_sunk(read.text);
    if (read.read_failed) file_not_read(job.match.path, read.error);
    if (read.no_memory) out_of_memory();
    fp.open_comment = read.end_comment;
    fp.pages.page_no = read.end_page;
    if (fp.site) {
        if (!read.site_err.path.empty()) site_failed(read.site_err);
        site_file_read(*fp.site, job.match, job.number, read.listed_lines);
        if (!settings.opt_concat) fp.site->kept.push_back(std::move(read.kept));
    }
    if (!settings.opt_concat) return;
    run_tables& t = fp.tables;
    for (sym_packed& p : read.packed) {
        p.file = t.files_read;
        fp.entries += p.entries;
        fp.refs += p.refs;
        t.keys.files.push_back(std::move(p));
    }
    // The cross reference at the end is written quickly where the room for
    // it has been taken while the files are read.  Keys of one tag in
    // several files are one: about an eighth fewer lines than the bound.
    report_reserve(xref_bytes_bound(fp.entries, fp.refs) / 8 * 7);
    ++t.files_read;
    if (settings.opt_modern) {
        t.files.push_back({{}, job.match.path});
        std::memcpy(t.files.back().tag, job.match.tag, sizeof job.match.tag);
    }
}

// Files are read in the order they are written, so the oldest one is most
// often the one a worker is reading: waiting for it, file after file, would
// wake the file pass once a file.  It waits instead for a file some way
// behind it, and the files before that are then mostly done.
constexpr std::size_t WAIT_BATCH = 64;

void await_batch(file_pass& fp)
{
    if (!fp.in_flight.front()->queued) return;
    std::unique_lock<std::mutex> held(fp.queue.lock);
    if (fp.in_flight.front()->done) return;
    const file_job& last = *fp.in_flight[std::min(fp.in_flight.size(), WAIT_BATCH) - 1];
    if (!last.queued) return;
    fp.queue.awaited = &last;
    fp.queue.finished.wait(held, [&] { return last.done; });
    fp.queue.awaited = nullptr;
}

void finish_oldest(file_pass& fp)
{
    await_batch(fp);
    std::unique_ptr<file_job> job = std::move(fp.in_flight.front());
    fp.in_flight.pop_front();
    complete(fp, *job);
    if (announce(*job)) consume(fp, *job);
}

void finish_all(file_pass& fp)
{
    while (!fp.in_flight.empty()) finish_oldest(fp);
}

void submit(file_pass& fp, std::unique_ptr<file_job> job)
{
    if (fp.queue.worker_threads > 0) {
        job->queued = true;
        bool wake;
        {
            std::lock_guard<std::mutex> held(fp.queue.lock);
            fp.queue.waiting.push_back(job.get());
            wake = fp.queue.idle > 0;
        }
        if (wake) fp.queue.work.notify_one();
    }
    fp.in_flight.push_back(std::move(job));
    while (fp.in_flight.size() >= fp.limit) finish_oldest(fp);
}

// The first file that opens is read before the report is created, as its
// "Processing" line comes before any trouble creating it.
bool first_file(file_pass& fp, std::unique_ptr<file_job> job)
{
    report_named(report_name(settings.out_name));
    complete(fp, *job);
    if (!announce(*job)) return false;
    report_open(report_name(settings.out_name));
    consume(fp, *job);
    return true;
}

// Puts every file the words match in the report, in the order of the
// matches; true when a report was created.
bool read_words(file_pass& fp, int count, const char** words)
{
    bool first = true;
    for (int j = 0; j < count; ++j) {
        if (!words[j]) continue;
        if (!open_first(words[j])) {
            // What was read before stays in the report; once it is written,
            // the files it held are closed, which may be what the search
            // lacked.
            finish_all(fp);
            if (!open_first(words[j])) no_match();
        }
        file_match m;
        while (next_file(m)) {
            auto job = std::make_unique<file_job>();
            job->match = m;
            job->shared = settings.opt_concat ? &fp.tables.idents : nullptr;
            job->site = fp.site;
            job->number = ++fp.matched;
            if (fp.site) fp.site->files_matched = fp.matched;
            if (!first)
                submit(fp, std::move(job));
            else if (first_file(fp, std::move(job)))
                first = false;
        }
    }
    finish_all(fp);
    return !first;
}

} // namespace

bool run_file_pass(run_tables& tables, site_writer* site, int count, const char** words)
{
    input_reset();
    file_pass fp{tables};
    fp.site = site;
    start_workers(fp);
    tables.idents.one_reader = fp.queue.worker_threads == 0;
    bool reported = read_words(fp, count, words);
    stop_workers(fp.queue);
    if (settings.opt_concat && reported) {
        keys_take_idents(tables.keys, tables.idents);
        keys_in_order(tables.keys, tables.walk);
        set_xref_heading(fp.pages, nullptr);
        new_page(fp.pages);
        print_tree(fp.pages, tables.walk);
        if (settings.opt_modern) print_file_list(fp.pages, tables.files);
    }
    if (site && reported) {
        if (settings.opt_concat)
            site_write_walk(*site, tables.walk);
        else
            site_write_kept(*site);
        site_finish(*site);
    }
    return reported;
}
