// POSIX stand-ins for the services of platform.h, in divisions marked
// "// ---- NAME": first the process (processors, address-space limit, the
// start of a run); then directory search (8.3 matching, the listing of a
// directory), tree search (** patterns), date and time, large arrays
// (huge pages), text streams (text mode read in place, CR LF written,
// the streams open for writing), console (and the exit), and the print
// spooler (FCB open, lp).
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

// The line-end search a vector at a time, or its plain twin.
#if defined(__SSE2__) && !defined(VOK_NO_SIMD)
#include "platform/line_end_sse2.h"
#else
#include "platform/line_end_plain.h"
#endif

extern char** environ;

unsigned cpu_count()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return unsigned(CPU_COUNT(&set));
}

std::size_t address_space_limit()
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 0;
    return std::size_t(rl.rlim_cur);
}

// ---- being stopped ----------------------------------------------------

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
const char* const stop_names[] = {"SIGINT", "SIGTERM", "SIGHUP"};

// What the handler reads.  Only the main thread changes it, with the stop
// signals blocked, and only the main thread handles them: the handler
// never sees it half changed.
pthread_t main_thread;
std::atomic<const char*> stop_remove{nullptr}; // the hidden name of the file being written
std::atomic<bool> stop_placed{false};          // a file was put in place since the texts were set
stop_text stop_says;

sigset_t stop_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : stop_signals) sigaddset(&set, sig);
    return set;
}

// Holds the stop signals back on this thread while it lives: what the
// handler reads changes together with what it stands for.
struct stops_held {
    sigset_t old;
    stops_held()
    {
        sigset_t set = stop_set();
        ::pthread_sigmask(SIG_BLOCK, &set, &old);
    }
    ~stops_held() { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }
    stops_held(const stops_held&) = delete;
    stops_held& operator=(const stops_held&) = delete;
};

void write_err(const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(2, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= std::size_t(w);
    }
}

// Async-signal-safe: an unlink, writes and _exit.  A signal that reaches
// another thread is passed on to the main thread, which may be holding it
// back while it changes what the handler reads.
extern "C" void on_stop(int sig)
{
    if (!::pthread_equal(::pthread_self(), main_thread)) {
        int saved = errno;
        ::pthread_kill(main_thread, sig);
        errno = saved;
        return;
    }
    const char* remove = stop_remove.load();
    if (remove) ::unlink(remove);
    const std::string& after = remove               ? stop_says.writing
                               : stop_placed.load() ? stop_says.written
                                                    : stop_says.idle;
    const char* name = "";
    for (std::size_t i = 0; i < std::size(stop_signals); ++i)
        if (stop_signals[i] == sig) name = stop_names[i];
    write_err(stop_says.lead.data(), stop_says.lead.size());
    write_err(name, std::strlen(name));
    write_err(after.data(), after.size());
    ::_exit(128 + sig);
}

void watch_stops()
{
    main_thread = ::pthread_self();
    for (int sig : stop_signals) {
        struct sigaction old;
        // A signal ignored when the run started (nohup, a background job)
        // stays ignored.
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_stop;
        sa.sa_mask = stop_set();
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

} // namespace

void set_stop_text(const stop_text& text)
{
    stops_held held;
    stop_says = text;
    stop_placed = false;
}

unsigned descriptors_free()
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
    // Descriptors are counted up to a bound: above it, room is not short.
    constexpr rlim_t COUNTED = 1024;
    const rlim_t limit = rl.rlim_cur == RLIM_INFINITY ? rlim_t(1) << 30 : rl.rlim_cur;
    rlim_t open = 0;
    for (int fd = 0; rlim_t(fd) < std::min(limit, COUNTED); ++fd)
        if (::fcntl(fd, F_GETFD) >= 0) ++open;
    return unsigned(std::min<rlim_t>(limit - std::min(open, limit), 1u << 30));
}

namespace {
bool large_pages_cheap();
} // namespace

void platform_init()
{
    // A run started with a standard stream closed would otherwise open the
    // report on its number and write messages into it.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDWR);
    // A file-size limit must end in our own message, not a signal; and a
    // reader of the console going away must not cost the report.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    watch_stops();
    // Found out here, on the main thread, so that a reader's first large
    // array opens no file while its fellows open theirs.
    large_pages_cheap();
}

// ---- reasons -----------------------------------------------------------

std::string error_text(int error)
{
    switch (error) {
    case NOT_REGULAR_FILE: return "Not a regular file";
    case HIDDEN_NAME: return "A hidden name, never matched";
    default: return std::strerror(error);
    }
}

file_id regular_file_at(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), true};
}

// ---- directory search --------------------------------------------------

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// One part (base or extension) of an 8.3-style match.
bool part_matches(std::string_view pat, std::string_view name)
{
    std::size_t i = 0;
    for (char pc : pat) {
        if (pc == '*') return true;
        if (pc == '?') {
            if (i < name.size()) ++i;
            continue;
        }
        if (i >= name.size() || lower(pc) != lower(name[i])) return false;
        ++i;
    }
    return i == name.size();
}

void split_last_dot(std::string_view s, std::string_view& base, std::string_view& ext)
{
    std::size_t dot = s.rfind('.');
    base = dot == std::string_view::npos ? s : s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
}

// Directories kept open at once, and only where the process may open many
// more files than its readers do at once: the files' own descriptors are
// never short for them.
constexpr int DIRS_KEPT = 16;
constexpr unsigned DIRS_KEPT_BELOW = 256; // descriptors free at the first search
std::atomic<int> dirs_kept{0};

bool may_keep_dir()
{
    static const bool plenty = descriptors_free() > DIRS_KEPT_BELOW;
    if (!plenty) return false;
    int n = dirs_kept.load(std::memory_order_relaxed);
    while (n < DIRS_KEPT)
        if (dirs_kept.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) return true;
    return false;
}

} // namespace

struct open_dir {
    DIR* d;
    explicit open_dir(DIR* dir) : d(dir) {}
    open_dir(const open_dir&) = delete;
    open_dir& operator=(const open_dir&) = delete;
    ~open_dir()
    {
        ::closedir(d);
        dirs_kept.fetch_sub(1, std::memory_order_relaxed);
    }
};

namespace {

bool is_regular(const std::string& dir, const char* name, unsigned char type)
{
    if (type == DT_REG) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat st;
    std::string path = (dir.empty() ? std::string() : dir) + name;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The visible regular files of `dir` ("" = current) whose names satisfy `want`.
// With `kept`, the directory is left open there, unless no more may be.
template <typename Pred>
std::vector<std::string> list_dir(const std::string& dir, Pred want, dir_ref* kept = nullptr)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (struct dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' || !want(std::string_view(e->d_name))) continue;
        if (is_regular(dir, e->d_name, e->d_type)) names.emplace_back(e->d_name);
    }
    if (kept && !names.empty() && may_keep_dir())
        *kept = std::make_shared<const open_dir>(d);
    else
        ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool name_matches(std::string_view pattern, std::string_view name)
{
    std::string_view pbase, pext, nbase, next;
    split_last_dot(pattern, pbase, pext);
    split_last_dot(name, nbase, next);
    return part_matches(pbase, nbase) && part_matches(pext, next);
}

bool find_first(find_record& rec, std::string_view pattern)
{
    std::size_t slash = pattern.rfind('/');
    std::string_view name_pat = pattern;
    rec.dir.clear();
    if (slash != std::string_view::npos) {
        rec.dir = std::string(pattern.substr(0, slash + 1));
        name_pat = pattern.substr(slash + 1);
    }
    rec.opened.reset();
    rec.matches = list_dir(
        rec.dir, [name_pat](std::string_view n) { return name_matches(name_pat, n); }, &rec.opened);
    rec.next = 0;
    return find_next(rec);
}

bool find_next(find_record& rec)
{
    if (rec.next >= rec.matches.size()) return false;
    rec.found_name = rec.matches[rec.next++];
    return true;
}

int unmatched_reason(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Matches are found by reading the directory.
    DIR* d = ::opendir(dir.c_str());
    if (!d) return errno;
    ::closedir(d);
    struct stat st;
    if (name.find_first_of("*?[") == std::string::npos) {
        if (::stat(path.c_str(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return NOT_REGULAR_FILE;
        if (name[0] == '.') return HIDDEN_NAME;
    }
    return ENOENT;
}

// ---- tree search -------------------------------------------------------

namespace {

struct dir_entries {
    std::vector<std::string> files;   // visible regular files, links to them included
    std::vector<std::string> subdirs; // visible directories, links to them not
};

enum class entry_kind { other, file, dir };

entry_kind kind_of(const std::string& dir, const struct dirent* e)
{
    if (e->d_type == DT_REG) return entry_kind::file;
    if (e->d_type == DT_DIR) return entry_kind::dir;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return entry_kind::other;
    std::string path = dir + e->d_name;
    struct stat st;
    if (e->d_type == DT_UNKNOWN) {
        if (::lstat(path.c_str(), &st) != 0) return entry_kind::other;
        if (S_ISREG(st.st_mode)) return entry_kind::file;
        if (S_ISDIR(st.st_mode)) return entry_kind::dir;
        if (!S_ISLNK(st.st_mode)) return entry_kind::other;
    }
    bool to_file = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return to_file ? entry_kind::file : entry_kind::other;
}

// False when `dir` ("" = current) cannot be opened; `error` then says why.
bool read_entries(const std::string& dir, dir_entries& out, int& error)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        error = errno;
        return false;
    }
    while (struct dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        switch (kind_of(dir, e)) {
        case entry_kind::file: out.files.emplace_back(e->d_name); break;
        case entry_kind::dir: out.subdirs.emplace_back(e->d_name); break;
        case entry_kind::other: break;
        }
    }
    ::closedir(d);
    return true;
}

struct tree_walk {
    std::string fixed;                  // as written, with its "/"
    std::vector<std::string_view> rest; // the components after it: "**" or names
    std::string last;
    name_test want;
    std::vector<tree_match>& out;
};

void add_files(tree_walk& w, const std::string& below, const dir_entries& ents)
{
    for (const std::string& n : ents.files)
        if (w.want(w.last, n.c_str()))
            w.out.push_back({w.fixed + below + n, w.fixed.size() + below.size(), false, 0});
}

void walk(tree_walk& w, const std::string& below, std::size_t j);

// rest[j] is "**": this directory and every one under it.  A directory
// that is not there (any more) holds nothing to be missed.
void walk_tree(tree_walk& w, const std::string& below, std::size_t j)
{
    dir_entries ents;
    int error = 0;
    if (!read_entries(w.fixed + below, ents, error)) {
        if (error != ENOENT && error != ENOTDIR) w.out.push_back({w.fixed + below, 0, true, error});
        return;
    }
    if (j + 1 == w.rest.size())
        add_files(w, below, ents);
    else
        walk(w, below, j + 1);
    for (const std::string& s : ents.subdirs) walk_tree(w, below + s + "/", j);
}

void walk(tree_walk& w, const std::string& below, std::size_t j)
{
    if (j == w.rest.size()) {
        dir_entries ents;
        int error = 0;
        if (read_entries(w.fixed + below, ents, error)) add_files(w, below, ents);
    } else if (w.rest[j] == "**") {
        walk_tree(w, below, j);
    } else {
        walk(w, below + std::string(w.rest[j]) + "/", j + 1);
    }
}

// Splits the directory part into the fixed part and the components after
// it; empty components and a "**" repeated add nothing.
void split_tree_pattern(std::string_view dir, tree_walk& w)
{
    bool fixed = true;
    for (std::size_t at = 0; at < dir.size();) {
        std::size_t end = dir.find('/', at);
        std::string_view comp = dir.substr(at, end - at);
        if (fixed && comp == "**") {
            fixed = false;
            w.fixed = std::string(dir.substr(0, at));
        }
        bool repeated = comp == "**" && !w.rest.empty() && w.rest.back() == "**";
        if (!fixed && !comp.empty() && !repeated) w.rest.push_back(comp);
        at = end + 1;
    }
    if (fixed) w.fixed = std::string(dir);
}

} // namespace

bool tree_first(tree_record& rec, std::string_view pattern, name_test want)
{
    rec.matches.clear();
    rec.next = 0;
    std::size_t slash = pattern.rfind('/');
    std::size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
    tree_walk w{{}, {}, std::string(pattern.substr(cut)), want, rec.matches};
    std::string dir(pattern.substr(0, cut));
    if (w.last == "**") {
        dir += "**/";
        w.last.assign(1, '*'); // not = "*": g++ 12 -O3 warns of a false overlap
    }
    split_tree_pattern(dir, w);
    walk(w, "", 0);
    // A failed directory keeps its "/" until sorted, so that it stands
    // where its files would have been.
    std::sort(rec.matches.begin(), rec.matches.end(),
              [](const tree_match& a, const tree_match& b) { return a.path < b.path; });
    auto same = [](const tree_match& a, const tree_match& b) { return a.path == b.path; };
    rec.matches.erase(std::unique(rec.matches.begin(), rec.matches.end(), same), rec.matches.end());
    for (tree_match& m : rec.matches) {
        if (!m.dir_failed) continue;
        if (m.path.empty())
            m.path.assign(1, '.');
        else
            m.path.pop_back();
    }
    return tree_next(rec);
}

bool tree_next(tree_record& rec)
{
    if (rec.next >= rec.matches.size()) return false;
    ++rec.next;
    return true;
}

const tree_match& tree_current(const tree_record& rec) { return rec.matches[rec.next - 1]; }

bool shell_match(const char* pattern, const char* name) { return ::fnmatch(pattern, name, 0) == 0; }

bool is_directory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- date and time -----------------------------------------------------

sys_clock get_clock()
{
    std::time_t now = std::time(nullptr);
    struct tm tm;
    ::localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
            tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

// ---- large arrays ------------------------------------------------------

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t(1) << 21;

// The bytes of large pages the system has free now, by the counts of free
// blocks of each order in /proc/buddyinfo ("Node 0, zone Normal 3 1 ..."):
// -1 where it does not say.
std::int64_t huge_bytes_free()
{
    std::FILE* f = std::fopen("/proc/buddyinfo", "r");
    if (!f) return -1;
    constexpr int HUGE_ORDER = 9; // 2 MB of 4 KB pages
    std::int64_t bytes = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        const char* p = std::strstr(line, "zone");
        if (!p) continue;
        p += 4;
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p; // the zone's name
        char* end;
        for (int order = 0;; ++order, p = end) {
            const long long count = std::strtoll(p, &end, 10);
            if (end == p) break;
            if (order >= HUGE_ORDER) bytes += count * (std::int64_t(4096) << order);
        }
    }
    std::fclose(f);
    return bytes;
}

// Memory used in order asks for large pages only while the system has them
// free: beyond that, each would be made by moving other memory about
// (compaction) in the page fault, which costs more than the small pages
// save there.  Half of what is free is taken as ours (the others running
// want some too), and `kept` bytes of it are left to the arrays read at
// random.
bool take_huge(std::size_t bytes, std::int64_t kept)
{
    static std::atomic<std::int64_t> left{[] {
        const std::int64_t free = huge_bytes_free();
        return free < 0 ? std::numeric_limits<std::int64_t>::max() / 2 : free / 2;
    }()};
    const std::int64_t n = std::int64_t(bytes);
    std::int64_t was = left.load(std::memory_order_relaxed);
    while (was >= n + kept)
        if (left.compare_exchange_weak(was, was - n, std::memory_order_relaxed)) return true;
    return false;
}

// What memory used in order leaves of the large pages, for the arrays read
// at random that follow it.
constexpr std::int64_t HUGE_KEPT = std::int64_t(512) << 20;

// Whether the system hands its free memory back to the host it runs on (a
// virtual machine's free page reporting): it does so with free blocks of a
// large page's size and more, a few seconds after they are freed.  A large
// page is then most often made of memory the host has to back again at its
// first touch, 2 MB in one fault, and costs several times what as many
// small pages cost, which come from the smaller free blocks that are never
// handed back; and where no large block is free, the fault waits for
// memory to be compacted.  On such a system the fewer misses of the
// processor's page cache do not make up for it, even in the arrays read at
// random: no large pages are asked for.  It is one where the kernel counts
// more than nothing handed back; where it does not count, one with a virtio
// balloon that offers the reporting (feature bit 5, in its string of bits
// from bit 0 on).
bool free_memory_handed_back()
{
    if (std::FILE* f = std::fopen("/sys/module/page_reporting/parameters/reported_kib", "r")) {
        unsigned long long kib = 0;
        const bool read = std::fscanf(f, "%llu", &kib) == 1;
        std::fclose(f);
        if (read) return kib > 0;
    }
    constexpr int REPORTING_BIT = 5;
    const std::string dir = "/sys/bus/virtio/drivers/virtio_balloon/";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool reporting = false;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, "virtio", 6) != 0) continue;
        if (std::FILE* f = std::fopen((dir + e->d_name + "/features").c_str(), "r")) {
            char bits[REPORTING_BIT + 2] = {};
            reporting =
                reporting || (std::fgets(bits, sizeof bits, f) && bits[REPORTING_BIT] == '1');
            std::fclose(f);
        }
    }
    ::closedir(d);
    return reporting;
}

bool large_pages_cheap()
{
    static const bool cheap = !free_memory_handed_back();
    return cheap;
}

} // namespace

bool big_get(big_block& b, std::size_t bytes)
{
    const bool in_order = b.in_order;
    big_release(b);
    b.in_order = in_order;
    if (bytes < HUGE_PAGE) {
        b.p = std::malloc(bytes ? bytes : 1);
        b.bytes = bytes;
        return b.p != nullptr;
    }
    // Mapped whole huge pages at a huge page's boundary: the kernel can back
    // all of it with them.
    std::size_t size = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (size < bytes) return false;
    void* m = ::mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (m == MAP_FAILED) return false;
    auto* base = static_cast<char*>(m);
    std::size_t skip = (HUGE_PAGE - std::uintptr_t(base) % HUGE_PAGE) % HUGE_PAGE;
    if (skip) ::munmap(base, skip);
    if (HUGE_PAGE - skip) ::munmap(base + skip + size, HUGE_PAGE - skip);
    b.p = base + skip;
    b.bytes = size;
    b.mapped = true;
#ifdef MADV_HUGEPAGE
    // An array read at random gains more by large pages than their making
    // costs, whatever it takes, where the system makes them of its own free
    // memory: it then always asks for them.
    if (large_pages_cheap() && (!b.in_order || take_huge(size, HUGE_KEPT)))
        ::madvise(b.p, size, MADV_HUGEPAGE);
#endif
    return true;
}

void big_release(big_block& b)
{
    if (b.mapped)
        ::munmap(b.p, b.bytes);
    else
        std::free(b.p);
    b = big_block();
}

// ---- text streams ------------------------------------------------------

namespace {

constexpr std::size_t READ_CHUNK = 1 << 20;
constexpr std::size_t WRITE_BUF = 1 << 18;
constexpr char CTRL_Z = 26;
// A lf_block that no search position is within 64 bytes of.
constexpr std::size_t NO_BLOCK = std::size_t(-1) / 2;

// Text-mode conversion of the raw bytes buf[src, lim) down to buf[dst...);
// returns the new end of converted data.
std::size_t convert_text(text_in& in, std::size_t dst, std::size_t src, std::size_t lim)
{
    char* b = in.buf.data();
    if (in.pending_cr) {
        in.pending_cr = false;
        if (src == lim || b[src] != '\n') b[dst++] = '\r';
    }
    while (src < lim) {
        const char* cr = static_cast<const char*>(std::memchr(b + src, '\r', lim - src));
        const char* z = in.ctrl_z_ends
                            ? static_cast<const char*>(std::memchr(b + src, CTRL_Z, lim - src))
                            : nullptr;
        std::size_t stop = lim;
        if (cr) stop = std::size_t(cr - b);
        if (z && std::size_t(z - b) < stop) stop = std::size_t(z - b);
        if (dst != src) std::memmove(b + dst, b + src, stop - src);
        dst += stop - src;
        src = stop;
        if (src == lim) break;
        if (b[src] == CTRL_Z) {
            in.eof = true;
            break;
        }
        // A CR: dropped before LF, held back at the end of a chunk.
        if (src + 1 == lim) {
            if (in.eof)
                b[dst++] = '\r';
            else
                in.pending_cr = true;
        } else if (b[src + 1] != '\n') {
            b[dst++] = '\r';
        }
        ++src;
    }
    return dst;
}

// Keeps nul_at on the first NUL of the data not yet returned: one search
// per chunk read, not one per line.
[[gnu::noinline]] void find_nul(text_in& in, std::size_t from)
{
    const char* b = in.buf.data();
    const void* nul = in.end > from ? std::memchr(b + from, '\0', in.end - from) : nullptr;
    in.nul_at = nul ? std::size_t(static_cast<const char*>(nul) - b) : in.end;
}

void fill(text_in& in)
{
    in.lf_block = NO_BLOCK;
    if (in.start > 0) {
        std::memmove(in.buf.data(), in.buf.data() + in.start, in.end - in.start);
        in.end -= in.start;
        in.nul_at -= in.start;
        in.start = 0;
    }
    // One spare byte lets a held-back CR be put back in front of new data;
    // the slack after the data is room for a line's terminator and look-ahead.
    const std::size_t room = in.end + READ_CHUNK + 1 + TEXT_LINE_SLACK + 1;
    if (in.buf.size() < room) in.buf.resize(room);
    std::size_t raw = in.end + (in.pending_cr ? 1 : 0);
    ssize_t n;
    do n = ::read(in.fd, in.buf.data() + raw, READ_CHUNK);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        in.failed = n < 0;
        if (n < 0) in.error = errno;
        in.eof = true;
        n = 0;
    } else if (std::size_t(n) >= in.left) {
        // The file as it was opened is read: a further read would only
        // tell its end.
        in.eof = true;
        in.left = 0;
    } else {
        in.left -= std::size_t(n);
    }
    const std::size_t old_end = in.end;
    in.end = convert_text(in, in.end, raw, raw + std::size_t(n));
    if (in.nul_at == old_end) find_nul(in, old_end);
}

// The next LF in buf[from, end), or end.  Lines are short, and a call of
// memchr for each costs more than the search: the bytes are looked at 64
// at a time, and the line feeds of the last block looked at are kept, so
// that most lines take no load at all.  The slack after the data
// (TEXT_LINE_SLACK) lets the last block run past its end.
[[gnu::always_inline]] inline std::size_t find_lf(text_in& in, std::size_t from)
{
    std::size_t i = from;
    if (from - in.lf_block < 64) {
        if (std::uint64_t m = in.lf_bits & (~std::uint64_t(0) << (from - in.lf_block)))
            return std::min(in.lf_block + std::size_t(__builtin_ctzll(m)), in.end);
        i = in.lf_block + 64;
    }
    const char* b = in.buf.data();
    for (; i < in.end; i += 64) {
        if (std::uint64_t m = lf_mask(b + i)) {
            in.lf_block = i;
            in.lf_bits = m;
            return std::min(i + std::size_t(__builtin_ctzll(m)), in.end);
        }
    }
    return in.end;
}

// Hands out buf[in.start, stop) as the next line, a NUL written after it.
void take_line(text_in& in, text_line& line, std::size_t stop)
{
    char* b = in.buf.data();
    line.text = b + in.start;
    line.size = stop - in.start;
    line.nul = std::min(in.nul_at, stop) - in.start;
    if (in.nul_at < stop) find_nul(in, stop);
    in.start = stop;
    in.held_at = stop;
    in.held = b[stop];
    b[stop] = '\0';
}

} // namespace

bool text_open_read(text_in& in, const std::string& path)
{
    return text_open_read(in, path, nullptr, path);
}

bool text_open_read(text_in& in, const std::string& path, const open_dir* dir,
                    const std::string& name)
{
    text_close(in);
    // O_NONBLOCK: a FIFO put in place of a regular file must not hang us.
    in.error = 0;
    constexpr int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = dir ? ::openat(::dirfd(dir->d), name.c_str(), flags) : ::open(path.c_str(), flags);
    if (fd < 0) {
        in.error = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        in.error = errno;
    else if (!S_ISREG(st.st_mode))
        in.error = S_ISDIR(st.st_mode) ? EISDIR : NOT_REGULAR_FILE;
    if (in.error) {
        ::close(fd);
        return false;
    }
    // O_NONBLOCK does nothing to reads of a regular file: it may stay.
    in.fd = fd;
    in.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), true};
    // A file that tells no size (as many in /proc) is read to its end.
    in.left = st.st_size > 0 ? std::size_t(st.st_size) : std::size_t(-1);
    in.start = in.end = in.nul_at = 0;
    in.held_at = 1; // past the end: nothing held
    in.lf_block = NO_BLOCK;
    in.eof = in.pending_cr = in.failed = false;
    return true;
}

bool text_take_over(text_in& in, text_in& from)
{
    if (from.fd < 0) return false;
    text_close(in);
    in.error = 0;
    in.fd = std::exchange(from.fd, -1);
    in.id = from.id;
    in.left = from.left;
    in.start = in.end = in.nul_at = 0;
    in.held_at = 1;
    in.lf_block = NO_BLOCK;
    in.eof = in.pending_cr = in.failed = false;
    return true;
}

namespace {

// The next line when the data in the buffer holds no line feed after the
// start: more is read, or what is left is the last line.  Apart from the
// line after each line, so that the latter takes few instructions.
[[gnu::noinline]] bool read_more(text_in& in, text_line& line)
{
    // The data moves as more is read: no terminator is held in it.
    in.held_at = in.end + 1;
    for (;;) {
        if (in.eof) {
            if (in.start == in.end) return false;
            take_line(in, line, in.end);
            return true;
        }
        // What lies before the end was searched already.
        const std::size_t searched = in.end - in.start;
        fill(in);
        const std::size_t nl = find_lf(in, in.start + searched);
        if (nl < in.end) {
            take_line(in, line, nl + 1);
            return true;
        }
    }
}

} // namespace

bool text_read_line(text_in& in, text_line& line)
{
    if (in.held_at <= in.end) in.buf[in.held_at] = in.held;
    const std::size_t nl = find_lf(in, in.start);
    if (nl >= in.end) return read_more(in, line);
    take_line(in, line, nl + 1);
    return true;
}

bool text_peek_lines(text_in& in, text_line& lines)
{
    if (in.held_at <= in.end) in.buf[in.held_at] = in.held;
    char* const b = in.buf.data();
    const std::size_t stop = std::min(in.end, in.nul_at);
    const void* lf = stop > in.start ? ::memrchr(b + in.start, '\n', stop - in.start) : nullptr;
    if (!lf) return false;
    const std::size_t end = std::size_t(static_cast<const char*>(lf) - b) + 1;
    lines.text = b + in.start;
    lines.size = lines.nul = end - in.start;
    in.held_at = end;
    in.held = b[end];
    b[end] = '\0';
    return true;
}

void text_close(text_in& in)
{
    if (in.fd >= 0) ::close(in.fd);
    in.fd = -1;
    in.start = in.end = in.nul_at = 0;
    in.held_at = 1;
    if (in.buf.size() > 4 * (READ_CHUNK + 1)) std::vector<char>().swap(in.buf);
}

namespace {

void out_failed(text_out& out, int error)
{
    if (!out.failed) out.error = error;
    out.failed = true;
}

bool write_all(text_out& out, const char* p, std::size_t n)
{
    while (n > 0 && !out.failed) {
        ssize_t w = ::write(out.fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            out_failed(out, w < 0 ? errno : EIO);
            break;
        }
        p += w;
        n -= std::size_t(w);
        out.written += std::uint64_t(w);
    }
    return !out.failed;
}

// The room taken ahead past what was written is given back: the file cut
// to the size it has, which drops what lies past its end.
void give_back(text_out& out)
{
    // A failure costs only the room: the text is in place either way.
    if (out.reserved > out.written) {
        [[maybe_unused]] const int cut = ::ftruncate(out.fd, off_t(out.written));
    }
    out.reserved = out.written;
}

bool flush(text_out& out)
{
    bool ok = write_all(out, out.buf.data(), out.len);
    out.len = 0;
    return ok;
}

void put(text_out& out, const char* p, std::size_t n)
{
    while (n > 0) {
        if (out.len == out.buf.size()) flush(out);
        std::size_t k = std::min(n, out.buf.size() - out.len);
        std::memcpy(out.buf.data() + out.len, p, k);
        out.len += k;
        p += k;
        n -= k;
    }
}

} // namespace

namespace {

// The streams open for writing: an exit flushes and closes them, so that no
// way of ending a run loses what was written.
std::vector<text_out*> open_outputs;

} // namespace

namespace {

bool refused(text_out& out, int error)
{
    out.error = error;
    return false;
}

// Whether a file bearing `path` may be replaced: a regular file that this
// process may write, a link (replaced itself, whatever it leads to), or
// nothing; `mode` is then what the new file is to have.
int replaceable(const std::string& path, mode_t& mode)
{
    struct stat st;
    mode = 0;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISLNK(st.st_mode)) return 0;
    if (!S_ISREG(st.st_mode)) return NOT_REGULAR_FILE;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    mode = st.st_mode & 0777;
    return 0;
}

// A name for the hidden file, unlikely to be another's: the report's own
// name behind a ".", and a number of this process and moment.
std::string hidden_name(const std::string& path, unsigned attempt)
{
    const std::size_t cut = path.rfind('/') + 1; // 0 when there is no "/"
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t x = std::uint64_t(ts.tv_nsec) ^ std::uint64_t(ts.tv_sec) << 30 ^
                      std::uint64_t(::getpid()) << 40 ^ attempt;
    x = (x ^ x >> 31) * 0x9e3779b97f4a7c15u;
    char tail[16];
    std::snprintf(tail, sizeof tail, ".vok-%06x", unsigned(x >> 40));
    // Room for the tail within a name's 255 bytes.
    return path.substr(0, cut) + "." + path.substr(cut, 200) + tail;
}

} // namespace

bool text_create(text_out& out, const std::string& path)
{
    text_close(out);
    out.path = path;
    out.temp.clear();
    out.len = 0;
    out.failed = false;
    out.error = 0;
    mode_t mode;
    if (int why = replaceable(path, mode)) return refused(out, why);
    for (unsigned attempt = 0; out.fd < 0; ++attempt) {
        std::string temp = hidden_name(path, attempt);
        stops_held held;
        out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (out.fd < 0 && (errno != EEXIST || attempt == 100)) return refused(out, errno);
        if (out.fd < 0) continue;
        out.temp = std::move(temp);
        stop_remove = out.temp.c_str();
    }
    // The report it replaces keeps its permissions, as when written over.
    if (mode) ::fchmod(out.fd, mode);
    struct stat st;
    if (::fstat(out.fd, &st) == 0)
        out.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), true};
    out.buf.resize(WRITE_BUF);
    out.written = out.reserved = 0;
    out.reserving = true;
    open_outputs.push_back(&out);
    return true;
}

namespace {

// Hands `s` to emit(bytes, count) piece by piece, each LF as CR LF.
template <typename Emit> void encode_text(std::string_view s, Emit emit)
{
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p)));
        if (!nl) {
            emit(p, std::size_t(e - p));
            break;
        }
        emit(p, std::size_t(nl - p));
        emit("\r\n", 2);
        p = nl + 1;
    }
}

} // namespace

bool text_write(text_out& out, std::string_view s)
{
    encode_text(s, [&](const char* p, std::size_t n) { put(out, p, n); });
    return !out.failed;
}

void text_encode(std::string& to, std::string_view s)
{
    encode_text(s, [&](const char* p, std::size_t n) { to.append(p, n); });
}

bool text_write_raw(text_out& out, std::string_view bytes)
{
    // Text as large as the buffer goes out from where it is, uncopied.
    if (bytes.size() >= out.buf.size()) {
        flush(out);
        return write_all(out, bytes.data(), bytes.size());
    }
    put(out, bytes.data(), bytes.size());
    return !out.failed;
}

namespace {

// The room of one stream at a time is taken ahead, on a thread of its own,
// while the caller goes on: taking it costs about what writing into it
// saves.  The thread's record is shared with the stream's writer under
// its lock; the stream's own fields are the writer's.
struct ahead_taker {
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    int fd = -1;             // the stream whose room is taken, while the thread runs
    std::uint64_t goal = 0;  // the room asked for
    std::uint64_t taken = 0; // the room taken, or tried for
    bool stop = false;
    bool refused = false; // the system took no more
    ~ahead_taker()
    {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }
};

// Takes room for bytes [from, from + n) of the file, its size unchanged.
bool take_room(int fd, std::uint64_t from, std::uint64_t n)
{
#ifdef FALLOC_FL_KEEP_SIZE
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(from), off_t(n)) == 0;
#else
    (void)fd, (void)from, (void)n;
    return false;
#endif
}

ahead_taker taker;

void take_ahead()
{
    std::unique_lock<std::mutex> held(taker.lock);
    for (;;) {
        taker.wake.wait(held, [] { return taker.stop || taker.goal > taker.taken; });
        if (taker.stop) return;
        const std::uint64_t from = taker.taken, to = taker.goal;
        held.unlock();
        // A refusal may leave some of the room taken: it lies where the
        // stream is still to be written, and what is not is given back
        // when it is closed.
        const bool ok = take_room(taker.fd, from, to - from);
        held.lock();
        taker.taken = to;
        if (!ok) {
            taker.refused = true;
            return;
        }
    }
}

// The thread that takes the stream's room ends: what it took is known.
void stop_taking(text_out& out)
{
    if (taker.fd != out.fd || !taker.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> held(taker.lock);
        taker.stop = true;
    }
    taker.wake.notify_one();
    taker.thread.join();
    out.reserved = std::max(out.reserved, taker.taken);
    out.reserving = false;
    taker.fd = -1;
}

} // namespace

void text_reserve(text_out& out, std::uint64_t more)
{
    // Taken a few megabytes at a time: each call is worth its cost.
    constexpr std::uint64_t STEP = std::uint64_t(8) << 20;
    const std::uint64_t goal = out.written + out.len + more;
    if (out.fd < 0 || !out.reserving) return;
    if (!taker.thread.joinable()) {
        if (taker.fd >= 0 || goal < STEP) return;
        // On one processor the room would be taken in the time of the work
        // it was to run beside: taking it and writing into it then costs
        // more than the writes alone.
        if (cpu_count() < 2) {
            out.reserving = false;
            return;
        }
        taker.fd = out.fd;
        taker.goal = taker.taken = out.written;
        taker.stop = taker.refused = false;
        try {
            taker.thread = std::thread(take_ahead);
        } catch (const std::system_error&) {
            taker.fd = -1;
            out.reserving = false;
            return;
        }
    }
    {
        std::lock_guard<std::mutex> held(taker.lock);
        if (taker.refused) {
            out.reserving = false;
        } else if (goal >= std::max(taker.goal, taker.taken) + STEP) {
            taker.goal = goal;
        } else {
            return;
        }
    }
    taker.wake.notify_one();
}

bool text_close(text_out& out)
{
    if (out.fd < 0) return !out.failed;
    std::erase(open_outputs, &out);
    stop_taking(out);
    flush(out);
    give_back(out);
    if (::close(out.fd) != 0) out_failed(out, errno);
    out.fd = -1;
    // What was written takes the name, even when not all of it could be.
    stops_held held;
    if (::rename(out.temp.c_str(), out.path.c_str()) == 0) {
        stop_placed = true;
    } else {
        out_failed(out, errno);
        ::unlink(out.temp.c_str());
    }
    stop_remove = nullptr;
    out.temp.clear();
    return !out.failed;
}

// ---- whole files -------------------------------------------------------

namespace {

bool failed_with(std::string& why, int err)
{
    why = std::strerror(err);
    return false;
}

} // namespace

bool make_directory(const std::string& path, std::string& why)
{
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    int err = errno;
    if (err == EEXIST && is_directory(path)) return true;
    return failed_with(why, err == EEXIST ? ENOTDIR : err);
}

// A file written again, as a site is when written over an older one, is
// written over in place and then cut to its new size: its blocks are used
// again, where emptying it first would give them all back to the file
// system and take new ones.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& why)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failed_with(why, errno);
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            int err = w < 0 ? errno : ENOSPC;
            ::close(fd);
            return failed_with(why, err);
        }
        p += w;
        n -= std::size_t(w);
    }
    if (::ftruncate(fd, off_t(bytes.size())) != 0) {
        int err = errno;
        ::close(fd);
        return failed_with(why, err);
    }
    if (::close(fd) != 0 && errno != EINTR) return failed_with(why, errno);
    return true;
}

bool directory_names(const std::string& path, std::vector<std::string>& names, std::string& why)
{
    DIR* d = ::opendir(path.c_str());
    if (!d) return failed_with(why, errno);
    names.clear();
    errno = 0;
    while (const struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    int err = errno;
    ::closedir(d);
    return err == 0 || failed_with(why, err);
}

bool remove_file(const std::string& path, std::string& why)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT || failed_with(why, errno);
}

// ---- console -----------------------------------------------------------

void console_out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void console_err(std::string_view s)
{
    std::fflush(stdout);
    std::fwrite(s.data(), 1, s.size(), stderr);
}

bool error_is_terminal() { return ::isatty(2) == 1; }

void platform_exit(int status)
{
    // The run ends here, whatever signal comes now; the stop signals are
    // held back for good.
    sigset_t set = stop_set();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Taken one at a time: an exit on the way (a failure while flushing)
    // finds only those not yet closed.
    while (!open_outputs.empty()) text_close(*open_outputs.back());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// ---- print spooler -----------------------------------------------------

int default_drive() { return 2; }

bool fcb_open(dos_fcb& fcb, fcb_name_fn to_fcb_name)
{
    fcb.path.clear();
    if (fcb.drive != default_drive() + 1) return false;
    auto fits = [&](std::string_view n) {
        std::array<char, 11> f = to_fcb_name(n);
        for (std::size_t i = 0; i < f.size(); ++i)
            if (fcb.name[i] != '?' && fcb.name[i] != f[i]) return false;
        return true;
    };
    std::vector<std::string> found = list_dir("", fits);
    if (found.size() != 1) return false;
    fcb.path = found[0];
    return true;
}

void fcb_close(dos_fcb& fcb) { fcb.path.clear(); }

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

namespace {

// The print queue's command, looked up on PATH as a shell would.
std::string find_lp()
{
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view rest(path);
    for (;;) {
        std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        std::string cand = (dir.empty() ? std::string(".") : dir) + "/lp";
        struct stat st;
        if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(cand.c_str(), X_OK) == 0)
            return cand;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

int run_lp(const std::string& lp, const std::string& file)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::string arg0 = "lp", dashes = "--", arg = file;
    char* argv[] = {arg0.data(), dashes.data(), arg.data(), nullptr};
    // lp gets the signals vok ignores back in their default state.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t dflt;
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGPIPE);
    sigaddset(&dflt, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::fflush(stdout);
    pid_t pid;
    int rc = ::posix_spawn(&pid, lp.c_str(), &fa, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return 1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

void print_spooler_submit(mux_regs& regs, const dos_fcb& fcb)
{
    std::string lp = find_lp();
    if (lp.empty()) return; // no resident spooler: nothing answers
    regs.dx = nullptr;
    std::uint16_t al = 2; // file not found
    if (!fcb.path.empty()) al = run_lp(lp, fcb.path) == 0 ? 0 : 1;
    regs.ax = std::uint16_t((regs.ax & 0xff00) | al);
}
