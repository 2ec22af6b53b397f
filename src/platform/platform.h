// The operating-system services vok relies on.  Everything above this header
// is portable; one implementation per system stands in for these operations.
// The records here (searches, streams, FCBs) belong to their callers, who
// pass them to every operation; the implementation's own state is the list
// of streams open for writing, which only text_create, text_close and
// platform_exit change, and what a stop signal leaves behind (the hidden
// name it removes, the line it writes), which only the text_out calls and
// set_stop_text change, on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Called once at the start of a run, before any other service.  It also
// makes SIGINT, SIGTERM and SIGHUP stop the run (unless they were ignored
// when it started): the report being written under its hidden name is
// removed, the stop text written, and the process ends with 128 + the
// signal's number.  Whichever thread a signal reaches, the main thread
// handles it.
void platform_init();

// The line a stop writes on the error stream: `lead`, the signal's name
// (SIGINT ...), then `writing` while a text_out is being written under its
// hidden name, `written` once one has been put in place since the texts
// were set, else `idle`.  Set in advance: the handler only reads them.
struct stop_text {
    std::string lead, idle, writing, written;
};
void set_stop_text(const stop_text& text);

// ---- reasons -----------------------------------------------------------
// Why an operation failed: an errno value, or one of these of our own.
constexpr int NOT_REGULAR_FILE = -1; // a FIFO, a device or a socket
constexpr int HIDDEN_NAME = -2;      // names beginning with "." are never matched

// The system's text for `error`: "No space left on device".
std::string error_text(int error);

// A file as the system knows it, whatever the name it was reached by.
struct file_id {
    std::uint64_t dev = 0, ino = 0;
    bool known = false;
    bool operator==(const file_id&) const = default;
};

// The regular file at `path`, not following a link: unknown when there is
// none.
file_id regular_file_at(const std::string& path);

// How many processors this process may run on.
unsigned cpu_count();

// The limit on this process's address space in bytes, 0 when there is none.
std::size_t address_space_limit();

// How many more files this process may have open at once: its limit on
// descriptors less those open now.
unsigned descriptors_free();

// ---- large arrays ------------------------------------------------------
// Memory for an array of many megabytes that is written before it is read:
// not cleared by the caller's side, and in large pages where the system
// offers them cheaply (for memory used in order, while it has them free;
// never on a virtual machine that hands its free memory back to its host),
// so that filling it costs few page faults.
struct big_block {
    void* p = nullptr;
    std::size_t bytes = 0;
    bool mapped = false; // from the system's page mapping, else from the heap
    // Written and read in order, set by the caller: it takes large pages
    // only while plenty are free, leaving them to the arrays read at random.
    bool in_order = false;
};

// Gives `b` room for `bytes` bytes, what it held given back; false (and `b`
// empty) when there is no memory for it.
bool big_get(big_block& b, std::size_t bytes);
void big_release(big_block& b);

// An array of `size()` elements in a big_block, which it owns.
template <typename T> struct big_array {
    big_block block;
    std::size_t n = 0;

    big_array() = default;
    big_array(const big_array&) = delete;
    big_array& operator=(const big_array&) = delete;
    ~big_array() { big_release(block); }

    T* data() { return static_cast<T*>(block.p); }
    const T* data() const { return static_cast<const T*>(block.p); }
    std::size_t size() const { return n; }
    bool empty() const { return n == 0; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
};

// Sets `a` to `n` elements whose values are undefined (T is trivial); false
// when there is no memory for them.
template <typename T> bool big_resize(big_array<T>& a, std::size_t n)
{
    a.n = 0;
    if (n > std::size_t(-1) / sizeof(T) || !big_get(a.block, n * sizeof(T))) return false;
    a.n = n;
    return true;
}

// ---- directory search --------------------------------------------------
// A search is a pattern with an optional directory part; matches are the
// directory's visible regular files whose names match the name part in the
// 8.3 style, yielded in ascending byte order.
//
// Where descriptors are plentiful, the directory searched stays open while
// its matches are opened (a few directories at once at most): a match is
// then opened by its name in it, without every directory of its path
// looked up again.  The matches of one search share it, and the last of
// them closes it.
struct open_dir;
using dir_ref = std::shared_ptr<const open_dir>;

struct find_record {
    std::string dir;                  // directory part of the pattern, with its "/"
    std::vector<std::string> matches; // found by the last find_first
    std::size_t next = 0;
    std::string found_name; // the current match, no directory part
    dir_ref opened;         // the directory searched, while kept open
};

bool find_first(find_record& rec, std::string_view pattern);
bool find_next(find_record& rec);
bool name_matches(std::string_view pattern, std::string_view name);

// Why the pattern `path` matched nothing: its directory cannot be read, or
// what bears its name (when it is one name) is not a file to read, or
// nothing does.
int unmatched_reason(const std::string& path);

// ---- tree search -------------------------------------------------------
// Today's search: the pattern's directory components are taken literally,
// except "**", which matches any number of directories, none included; the
// last part is tested by `want` (a last part "**" stands for "**/*").
// Matches are visible regular files (a link counts as its target); "**"
// passes over hidden directories and does not follow links to directories,
// so a tree is walked once, without cycles.  Each path is the pattern's
// fixed directory part (up to its first "**") as written, then the path
// below it; the matches come in ascending byte order of that lower path,
// each once.
struct tree_match {
    std::string path;
    std::size_t name_at = 0; // where the file name starts in path
    bool dir_failed = false; // a directory "**" could not open: path names it,
    int error = 0;           // and this says why
};

struct tree_record {
    std::vector<tree_match> matches; // found by the last tree_first
    std::size_t next = 0;
};

// Whether a file name matches the pattern's last part.
using name_test = bool (*)(const std::string& last, const char* name);

bool tree_first(tree_record& rec, std::string_view pattern, name_test want);
bool tree_next(tree_record& rec);
// The match tree_first or tree_next has just yielded.
const tree_match& tree_current(const tree_record& rec);

// fnmatch(3) without flags.
bool shell_match(const char* pattern, const char* name);
bool is_directory(const std::string& path);

// ---- date and time -----------------------------------------------------
struct sys_clock {
    int year, month, day, weekday; // month 1-12, weekday 0 = Sunday
    int hour, minute, second;
};

sys_clock get_clock();

// ---- text streams ------------------------------------------------------
// Reading: CR LF gives LF, a Ctrl-Z byte ends the file (unless the reader
// says otherwise), a lone CR is kept.
struct text_in {
    bool ctrl_z_ends = true; // false: a Ctrl-Z is a character like any other
    int fd = -1;
    std::vector<char> buf;
    std::size_t start = 0; // first byte not yet returned
    std::size_t end = 0;   // end of converted data
    bool eof = false;      // nothing more will be read from fd
    std::size_t left = 0;  // of the size the file told when it was opened, not yet read
    bool pending_cr = false;
    bool failed = false;     // a read error ended the file early
    int error = 0;           // why the open or the read failed
    file_id id;              // the file opened
    std::size_t nul_at = 0;  // first NUL byte in buf[start, end), or end when none
    std::size_t held_at = 0; // where the last line's terminator was written,
    char held = 0;           // over this byte (none while held_at > end)
    // The line feeds of the 64 bytes at lf_block, one bit each, found by the
    // last search: the lines after it in that block take no search of their
    // own.  lf_block is past end when no block is held.
    std::size_t lf_block = std::size_t(-1) / 2;
    std::uint64_t lf_bits = 0;
};

// Readable bytes that follow the data in the buffer, and so a line's
// terminator, so that a search may look ahead several vectors at a time.
constexpr std::size_t TEXT_LINE_SLACK = 64;

// A line in place in the stream's buffer.  text[size] is a NUL written over
// the byte that followed (put back at the next read) and TEXT_LINE_SLACK
// bytes more may be read; the line's bytes may be changed until then.
struct text_line {
    char* text = nullptr;
    std::size_t size = 0; // with its LF, if it has one
    std::size_t nul = 0;  // where its first NUL byte is; size when it has none
};

bool text_open_read(text_in& in, const std::string& path);
// The same file, `path`, opened by its name in `dir` (from a find_record),
// or by its path where `dir` is none.
bool text_open_read(text_in& in, const std::string& path, const open_dir* dir,
                    const std::string& name);
// Takes over the file `from` holds open, not read from yet, as if opened
// here; false when it holds none (taken over already).
bool text_take_over(text_in& in, text_in& from);
// The next line, with its LF if it has one.
bool text_read_line(text_in& in, text_line& line);
// The next lines at once, for a reader that takes many at a call: every
// whole line the buffer holds, none with a NUL byte, the last ending in a
// LF; as text_line, text[size] is a NUL and TEXT_LINE_SLACK bytes more may
// be read.  The lines are not yet read: text_take() reads the first bytes
// of them.  False when the next line is to be read by text_read_line(): it
// holds a NUL, runs past what the buffer holds, or is the file's last
// and has no LF (or there is none left).
bool text_peek_lines(text_in& in, text_line& lines);
// The first n bytes that text_peek_lines() gave are read: whole lines.
inline void text_take(text_in& in, std::size_t n) { in.start += n; }
void text_close(text_in& in);

// Writing: every LF goes out as CR LF.  A write error is sticky.  The file
// is written under a hidden name of its own in the directory of `path`, and
// takes the name `path` when it is closed (or when the process ends): until
// then a file that bears that name is left as it is, and a stop signal
// removes the hidden one.
struct text_out {
    int fd = -1;
    std::vector<char> buf;
    std::size_t len = 0;
    bool failed = false;
    int error = 0;              // why it failed
    std::string path;           // the name it takes when closed
    std::string temp;           // the name it is written under
    file_id id;                 // the file written
    bool replaces = false;      // a regular file bore the name when it was created
    std::uint64_t written = 0;  // bytes in the file
    std::uint64_t reserved = 0; // bytes the file has room for, taken ahead
    bool reserving = false;     // room may be taken ahead
};

// Refuses a `path` that is a directory, a FIFO, a device or a socket, or a
// regular file that may not be written (a link is replaced, never followed),
// and a directory in which no file can be created; out.error says why.
bool text_create(text_out& out, const std::string& path);
bool text_write(text_out& out, std::string_view s);
// The same in two steps: text as it goes out, appended to `to`, and bytes
// written as they are.
void text_encode(std::string& to, std::string_view s);
bool text_write_raw(text_out& out, std::string_view bytes);
// Room for `more` bytes after those given so far is taken ahead where the
// system offers it and another processor can take it, so that writing them
// is quick (the room is taken while other work runs; writing into it is a
// copy).  Not a write: a refusal (no room, not offered) only ends the
// taking ahead, and what is not written is given back when the file is
// closed.
void text_reserve(text_out& out, std::uint64_t more);
// Writes what is left and renames the file into place: false when any
// write, or the rename, failed.
bool text_close(text_out& out);

// ---- whole files -------------------------------------------------------
// Files written whole, byte for byte (the web site).  Each returns false
// with the system's reason in `why` (strerror's text) when it fails.

// Makes the directory `path` unless it is one already.
bool make_directory(const std::string& path, std::string& why);
// Creates or replaces the file `path` with `bytes`; safe on any thread.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& why);
// The names in the directory `path` (not "." or ".."), in no order.
bool directory_names(const std::string& path, std::vector<std::string>& names, std::string& why);
// Removes the file `path`; one already gone is no failure.
bool remove_file(const std::string& path, std::string& why);

// ---- console -----------------------------------------------------------
void console_out(std::string_view s);
void console_err(std::string_view s);
// Whether the error stream is a terminal.
bool error_is_terminal();
// Ends the process; streams still open for writing are flushed and closed
// first.
[[noreturn]] void platform_exit(int status);

// ---- print spooler -----------------------------------------------------
int default_drive(); // 0 = A

// A file control block: drive byte, 8 + 3 name characters, and the fields
// the open fills in.  `path` is what the open resolved, empty if not open.
struct dos_fcb {
    std::uint8_t drive = 0;
    std::array<char, 11> name{};
    std::array<std::uint8_t, 25> rest{};
    std::string path;
};

using fcb_name_fn = std::array<char, 11> (*)(std::string_view);

// Opens the one file of the current directory whose name, in FCB form,
// matches the FCB's name ("?" matches any character).
bool fcb_open(dos_fcb& fcb, fcb_name_fn to_fcb_name);
void fcb_close(dos_fcb& fcb);

// True when both names lead to one and the same existing file.
bool same_file(const std::string& a, const std::string& b);

// The spooler's submit call: dx addresses the FCB on entry; it is left
// unchanged when no spooler answers, and al then means nothing.
struct mux_regs {
    std::uint16_t ax = 0;
    const void* dx = nullptr;
};

void print_spooler_submit(mux_regs& regs, const dos_fcb& fcb);
