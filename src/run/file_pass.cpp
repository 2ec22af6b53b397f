// The file pass: every matched file read, its identifiers entered and its
// part of the report written, in the order of the matches.
#include "input/input.h"
#include "report/report.h"
#include "run/base/parallel.h"
#include "run/base/settings.h"
#include "run/run.h"
#include "scan/scan.h"
#include "symtab/idents.h"
#include "symtab/symtab.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One matched file and what reading it gave.  A file's part of the report
// depends on nothing before it but whether a comment was left open at its
// start, so files are read on worker threads, each assuming no open
// comment, and their parts are written in order; a file that follows an
// open comment is read again.  Jobs are read on several threads at once,
// each writing its own table and stream: a job starts on a cache line of
// its own, which no other job shares.
struct alignas(64) file_job {
    text_in stream;
    file_match match;
    int start_comment = 0;
    std::string text;               // its listing and, in separate mode, its cross reference
    sym_tree tree;                  // its symbols while it is read,
    std::vector<sym_packed> packed; // and, combined mode, its keys once it is read
    int end_comment = 0;
    int end_page = 0;    // the page its part of the report ends on
    bool queued = false; // to a worker, else read when completed
    bool opened = false;
    bool read_failed = false;
    bool no_memory = false;
    bool done = false;
};

// Today's C: each form feed of a physical line starts a listing page and
// is listed as a blank.
void list_physical(page_writer& w, int line_no, text_line& line)
{
    char* const end = line.text + line.size;
    for (char* p = line.text;
         (p = static_cast<char*>(std::memchr(p, '\f', std::size_t(end - p))));) {
        *p = ' ';
        new_page(w);
    }
    list_line(w, line_no, std::string_view(line.text, line.size));
}

// Enters the identifiers of a logical line: one physical line (line_no),
// or several joined.
void enter_modern(file_job& job, scan_state& scan, char* text, std::size_t len, int line_no,
                  const spliced_line* joined)
{
    modern_line(scan, text, len);
    while (next_modern_ident(scan))
        enter_token(job.tree, scan.token, job.match.tag,
                    joined ? splice_line_of(*joined, scan.ident_pos) : line_no);
}

// Today's C: physical lines are listed as they are read, and scanned as
// logical lines, joined where a backslash-newline splices them.
void read_modern(file_job& job, scan_state& scan, page_writer& w)
{
    spliced_line joined;
    text_line line;
    int line_no = 0;
    while (read_line(job.stream, line)) {
        ++line_no;
        if (settings.opt_listing) list_physical(w, line_no, line);
        const std::string_view text(line.text, line.size);
        if (joined.lines == 0 && !splice_follows(text)) {
            enter_modern(job, scan, line.text, line.size, line_no, nullptr);
            continue;
        }
        if (splice_add(joined, text, line_no)) continue;
        enter_modern(job, scan, joined.text.data(), joined.text.size(), 0, &joined);
        joined.lines = 0;
    }
    if (joined.lines != 0)
        enter_modern(job, scan, joined.text.data(), joined.text.size(), 0, &joined);
}

// Lines are scanned where they were read: the stream leaves room after
// each for the scan's look-ahead.
static_assert(TEXT_LINE_SLACK >= SCAN_SLACK);

void read_file(file_job& job, scan_state& scan, page_writer& w)
{
    // One read buffer per thread, not one per file.
    thread_local std::vector<char> read_buf;
    std::swap(job.stream.buf, read_buf);
    if (settings.opt_modern) {
        read_modern(job, scan, w);
    } else {
        text_line line;
        int line_no = 0;
        while (read_line(job.stream, line)) {
            ++line_no;
            scan_line(scan, line.text, line.size);
            while (next_ident(scan)) enter_token(job.tree, scan.token, job.match.tag, line_no);
            if (settings.opt_listing) {
                for (int i = 0; i < scan.form_feeds; ++i) new_page(w);
                list_line(w, line_no, std::string_view(line.text, line.size));
            }
        }
    }
    job.read_failed = job.stream.failed;
    text_close(job.stream);
    std::swap(job.stream.buf, read_buf);
}

void process_file(file_job& job)
{
    job.stream.ctrl_z_ends = !settings.opt_modern;
    job.opened = text_open_read(job.stream, job.match.path);
    if (!job.opened) return;
    // The writer is this thread's own while it writes the file's part; the
    // part's last page goes on in the report's writer.
    page_writer w;
    w.sink = &job.text;
    scan_state scan;
    scan.in_comment = job.start_comment;
    set_listing_heading(w, job.match.name);
    if (settings.opt_listing) new_page(w);
    read_file(job, scan, w);
    if (settings.opt_concat) {
        tree_pack(job.tree, job.packed);
    } else {
        set_xref_heading(w, job.match.tag);
        sym_keys keys;
        tree_pack(job.tree, keys.files);
        keys.idents = job.tree.ident_list;
        new_page(w);
        print_tree(w, keys);
    }
    // The file's keys are packed: the table is emptied for the next file.
    tree_clear(job.tree);
    // Today's C: a comment left open ends with its file.
    job.end_comment = settings.opt_modern ? 0 : scan.in_comment;
    job.end_page = w.page_no;
}

// One table per thread, lent to each file it reads: its indexes and memory
// are not obtained again for every file.
struct thread_table {
    sym_tree tree;
    ~thread_table() { tree_release(tree); }
};

void run_job(file_job& job)
{
    thread_local thread_table mine;
    mine.tree.shared = job.tree.shared;
    std::swap(job.tree, mine.tree);
    job.no_memory = !run_task([&] { process_file(job); });
    std::swap(job.tree, mine.tree);
    // Out of memory, the thread's table gives back all it took.
    if (job.no_memory) tree_release(mine.tree);
}

struct job_queue {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable finished;
    const file_job* awaited = nullptr; // the job the file pass waits for
    std::deque<file_job*> waiting;
    unsigned idle = 0; // workers waiting for a job
    bool closing = false;
    std::vector<std::thread> workers;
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
        run_job(*job);
        held.lock();
        job->done = true;
        // Only the job awaited wakes the file pass: not one wake-up a file.
        if (job == q.awaited) q.finished.notify_all();
    }
}

struct file_pass {
    job_queue queue;
    std::deque<std::unique_ptr<file_job>> in_flight; // in file order
    std::size_t limit = 1;
    int open_comment = 0;           // at the end of the last file written
    sym_keys keys;                  // combined mode: all files' keys,
    ident_shards idents;            // whose identifiers every file's table finds here
    page_writer pages;              // the report's own writer: the combined cross reference
    std::vector<listed_file> files; // combined, with -m: every file read
};

// Starts the workers; as many as can be had, none when threads cannot be
// created at all (the files are then read in turn, as they come).
void start_workers(file_pass& fp)
{
    unsigned n = worker_count();
    try {
        for (unsigned i = 0; i < n; ++i) fp.queue.workers.emplace_back(work, std::ref(fp.queue));
    } catch (const std::system_error&) {
    }
    // Room to work on while one large file is still being read.
    if (!fp.queue.workers.empty()) fp.limit = 256 * fp.queue.workers.size();
}

void stop_workers(file_pass& fp)
{
    {
        std::lock_guard<std::mutex> held(fp.queue.lock);
        fp.queue.closing = true;
    }
    fp.queue.work.notify_all();
    for (std::thread& t : fp.queue.workers) t.join();
    fp.queue.workers.clear();
}

// Makes sure the job was read with the comment state it really starts in.
void complete(file_pass& fp, file_job& job)
{
    if (job.queued) {
        std::unique_lock<std::mutex> held(fp.queue.lock);
        fp.queue.awaited = &job;
        fp.queue.finished.wait(held, [&] { return job.done; });
        fp.queue.awaited = nullptr;
        if (!job.opened || job.start_comment == fp.open_comment) return;
        job.text.clear();
        tree_release(job.tree);
        job.packed.clear();
        job.read_failed = false;
    }
    job.start_comment = fp.open_comment;
    run_job(job);
}

// Tells, in the order of the matches, whether the file could be opened.
bool announce(const file_job& job)
{
    if (!job.opened)
        file_not_opened(job.match.path);
    else
        file_opened(job.match);
    return job.opened;
}

// Puts the file's part in the report, and its table in the run's.
void consume(file_pass& fp, file_job& job)
{
    report_write_sunk(job.text);
    if (job.read_failed) file_not_read(job.match.path);
    if (job.no_memory) out_of_memory();
    fp.open_comment = job.end_comment;
    fp.pages.page_no = job.end_page;
    if (settings.opt_concat)
        for (sym_packed& p : job.packed) fp.keys.files.push_back(std::move(p));
    if (settings.opt_concat && settings.opt_modern) {
        fp.files.push_back({{}, job.match.path});
        std::memcpy(fp.files.back().tag, job.match.tag, sizeof job.match.tag);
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
    if (!fp.queue.workers.empty()) {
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
    complete(fp, *job);
    if (!announce(*job)) return false;
    report_open(report_name(settings.out_name));
    consume(fp, *job);
    return true;
}

} // namespace

bool run_file_pass(int count, const char** words)
{
    // One pass per run; the state starts afresh all the same, so that the
    // pass can be run again within one process (as the fuzz targets do).
    static file_pass fp;
    fp.queue.closing = false;
    fp.limit = 1;
    fp.in_flight.clear();
    fp.open_comment = 0;
    fp.pages = page_writer();
    fp.files.clear();
    fp.keys = {};
    idents_reset(fp.idents);
    input_reset();
    bool first = true;
    start_workers(fp);
    for (int j = 0; j < count; ++j) {
        if (!words[j]) continue;
        if (!open_first(words[j])) {
            finish_all(fp); // what was read before stays in the report
            no_match();
        }
        file_match m;
        while (next_file(m)) {
            auto job = std::make_unique<file_job>();
            job->match = m;
            job->tree.shared = settings.opt_concat ? &fp.idents : nullptr;
            if (!first)
                submit(fp, std::move(job));
            else if (first_file(fp, std::move(job)))
                first = false;
        }
    }
    finish_all(fp);
    stop_workers(fp);
    if (settings.opt_concat && !first) {
        keys_take_idents(fp.keys, fp.idents);
        set_xref_heading(fp.pages, nullptr);
        new_page(fp.pages);
        print_tree(fp.pages, fp.keys);
        if (settings.opt_modern) print_file_list(fp.pages, fp.files);
    }
    return !first;
}
