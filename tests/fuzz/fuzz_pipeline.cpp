// Fuzz target: the whole program, in process, on one input file or many.
//
// The first byte chooses the options: bit 0 -p (listing), bit 1 -c
// (combined), bit 2 -n (narrow), bit 3 -i (31 characters), bit 4 two input
// files, bit 5 -v, bit 6 many files, bit 7 two processors (else one, and
// the files are read in turn).  With one file the other bytes become
// "in.c"; with two, the second byte says where the rest is cut into "in.c"
// and "inb.c" (at that byte's share of 255), named by two input words.
// With many (bit 6, before bit 4), the rest is cut at each line that
// begins with "@@" into up to 256 files, f000.c, f001.c ..., named by one
// pattern: the text before the first such line is f000.c, and the digits
// after an "@@" say how many times the next file holds its text (1 to 64,
// 1 when there are none), so that a small input makes files of many
// lines, and a cross reference large enough to be printed in parallel.
// Many files keep the file pass's workers busy: files waited for in
// batches, files read again after a comment left open, whose text a worker
// read before the comment was known.  vok_main runs on them in a scratch
// directory with "-o" naming the report there; the console is captured,
// the clock fixed and the processors counted by fuzz_platform.cpp.
//
// What the report must hold is worked out independently, from the models
// of text reading and scanning (scan_model.h; the scanner target holds the
// scanner to the same model).  The report is read back and checked: the
// listing byte for byte, the page headings where the page rule puts them,
// and every cross-reference line: its layout, line numbers between 1 and
// the number of lines of its file and never decreasing within an entry,
// entries in key order, names blanked exactly when they repeat the previous
// entry's, and, entry by entry, exactly the occurrences of the identifier.
// The run must end with status 0, the banner alone on the error stream and
// only the "Processing" lines of -v on the standard output.
//
// Fuzz target fuzz_run_modern: the same, with -m, the files modelled by
// modern_model.h (the scanner target fuzz_modern holds the scanner to it
// line by line; here the reading loop hands it many lines at a call, cut
// where a chunk of lines ends, and one by one where lines are spliced, hold
// a NUL, run past the read buffer or are listed).  A definition's number
// has its "*" before its digits; the occurrences are checked as without -m.
#include "fuzz_check.h"
#include "modern_model.h"
#include "scan_model.h"

#include "run/base/settings.h"
#include "run/run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Longer inputs only slow the replay down; libFuzzer makes none so long.
constexpr std::size_t LONGEST_INPUT = 99998;
// Body lines on a page before the next one overflows it.
constexpr int BODY_LINES = 57;

// A directory of our own under /dev/shm (or $TMPDIR, or /tmp), removed
// at exit.
struct scratch_dir {
    std::string path;

    scratch_dir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string templ = base + "/vok-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) fuzz::fail("cannot create a directory under " + base);
        path = templ;
    }
    ~scratch_dir()
    {
        empty();
        rmdir(path.c_str());
    }
    // No file of an earlier input may be matched by this one's pattern.
    void empty() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                    names.emplace_back(e->d_name);
            closedir(d);
        }
        for (const std::string& n : names) unlink((path + "/" + n).c_str());
    }
};

const scratch_dir& scratch()
{
    static scratch_dir dir;
    return dir;
}

void write_file(const std::string& path, std::string_view data)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fuzz::fail("cannot create " + path);
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fuzz::fail("cannot write " + path);
        data.remove_prefix(std::size_t(n));
    }
    close(fd);
}

std::string read_file(const std::string& path)
{
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fuzz::fail("no report " + path);
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fuzz::fail("cannot read " + path);
        if (n == 0) break;
        out.append(buf, std::size_t(n));
    }
    close(fd);
    return out;
}

struct options {
    bool listing, combined, narrow, long_names, verbose, two_files, many_files, threads;
    bool modern; // -m: today's C, the definitions marked
    std::size_t width() const { return long_names ? 33 : 10; } // sym_len + 2
    int refs_per_line() const
    {
        return ((narrow ? 80 : 132) - int(width()) - 1 - (combined ? 9 : 0)) / 5;
    }
};

// One input file and what the models say reading it gives.
struct file_record {
    std::string name; // as the directory search yields it
    std::string tag;  // its 8-column file tag
    std::string path; // as the listing heading and -v name it
    std::string_view bytes;
    std::string repeated;             // the bytes, when they are the input's text repeated
    std::vector<std::string> lines;   // as listed: form feeds met blanked
    std::vector<int> form_feed_pages; // pages started while scanning, per line
    std::map<std::string, std::vector<int>> refs; // token -> line of each occurrence
    std::size_t ident_count = 0;
};

// Today's C: each file read and scanned as one stream of characters; a
// comment left open ends with its file.  Listed, a line's form feeds are
// blanked, each starting a page.
void model_modern_files(std::vector<file_record>& files, const options& opt)
{
    for (file_record& f : files) {
        f.lines = fuzz::modern_text_lines(f.bytes);
        for (const fuzz::modern_occurrence& o :
             fuzz::modern_model(f.lines, opt.width() - 2).occurrences()) {
            f.refs[o.token].push_back(o.line);
            ++f.ident_count;
        }
        for (std::string& line : f.lines) {
            int pages = 0;
            for (char& c : line)
                if (c == '\f') {
                    c = ' ';
                    ++pages;
                }
            f.form_feed_pages.push_back(opt.listing ? pages : 0);
        }
    }
}

// Reads and scans the files in order; a comment left open runs on into the
// next file.
void model_files(std::vector<file_record>& files, const options& opt)
{
    if (opt.modern) return model_modern_files(files, opt);
    fuzz::scan_model scan;
    scan.sym_len = opt.width() - 2;
    scan.listing = opt.listing;
    for (file_record& f : files) {
        int line_no = 0;
        for (std::string& line : fuzz::text_lines(f.bytes)) {
            ++line_no;
            scan.line = std::move(line);
            scan.pos = 0;
            scan.pages = 0;
            std::string tok;
            while (scan.next(tok)) {
                f.refs[tok].push_back(line_no);
                ++f.ident_count;
            }
            f.lines.push_back(std::move(scan.line));
            f.form_feed_pages.push_back(scan.pages);
        }
    }
}

std::string num(int value, int width)
{
    std::string s = std::to_string(value);
    if (s.size() < std::size_t(width)) s.insert(0, std::size_t(width) - s.size(), ' ');
    return s;
}

// The sort key of a token field, the field itself and the file tag: the
// order of the report.
std::string order_key(const std::string& name, const std::string& tag, std::size_t width)
{
    std::string key;
    for (char c : name) {
        if (c == '(' || c == ')') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    key.resize(width, ' ');
    return key + name + tag;
}

// Walks the report, read back with its CR LF line ends turned into LF.
// A place in the report is named by what is expected there and a number
// (a line or a page).
struct report_reader {
    std::string text;
    std::size_t at = 0;
    int page = 0;
    int body = 0; // body lines on the current page

    void expect(std::string_view want, const char* what, int n)
    {
        std::string_view got = std::string_view(text).substr(at, want.size());
        if (got != want) {
            std::size_t i = 0;
            while (i < got.size() && got[i] == want[i]) ++i;
            fuzz::fail(std::string(what) + " " + std::to_string(n) + ": at report offset " +
                       std::to_string(at + i) + " expected '" + fuzz::show(want.substr(i), 80) +
                       "', found '" + fuzz::show(std::string_view(text).substr(at + i), 80) + "'");
        }
        at += want.size();
    }
    std::string heading_of(const std::string& heading_text, int n) const
    {
        return heading_text + std::to_string(n) + "\n\n";
    }
    void page_start(const std::string& heading_text)
    {
        ++page;
        body = 0;
        expect(heading_of(heading_text, page), "heading of page", page);
    }
    // The page rule: the 58th body line since a page start opens a new page.
    void body_line(const std::string& heading_text)
    {
        if (++body > BODY_LINES) page_start(heading_text);
    }
    // True when a cross-reference line, or the page that continues them,
    // comes next rather than the next section or the end.
    bool more_lines(const std::string& heading_text) const
    {
        if (at == text.size()) return false;
        if (text[at] != '\f') return true;
        return body >= BODY_LINES && text.compare(at, heading_of(heading_text, page + 1).size(),
                                                  heading_of(heading_text, page + 1)) == 0;
    }
};

const std::string stamp = "\tTuesday,  7 Mar 1989 09:05:01\tPage ";

void check_listing(report_reader& r, const file_record& rec)
{
    const std::string lh = "\fVOK Source Listing of: " + rec.path + stamp;
    r.page_start(lh);
    for (std::size_t i = 0; i < rec.lines.size(); ++i) {
        for (int k = 0; k < rec.form_feed_pages[i]; ++k) r.page_start(lh);
        r.body_line(lh);
        r.expect(num(int(i) + 1, 4) + ":\t", "number of listing line", int(i) + 1);
        r.expect(rec.lines[i], "listing line", int(i) + 1);
    }
}

// One cross reference: of `files[0]` alone in separate mode, of all files
// when combined.
void check_xref(report_reader& r, const std::vector<const file_record*>& files, const options& opt)
{
    const std::size_t width = opt.width();
    // Columns for numbers: refs_per_line five-column fields.
    const std::size_t room = 5 * std::size_t(opt.refs_per_line());
    const std::string xh =
        "\fCross Reference " +
        (opt.combined ? std::string("listing: ") : "list of: " + files[0]->tag + " ") + stamp;
    r.page_start(xh);

    const std::string blanks(width, ' ');
    std::string prev_key;
    std::string name;                  // of the entry being read
    const file_record* from = nullptr; // its file
    std::vector<int> lines;            // its line numbers so far
    std::size_t last_used = 0;         // columns of numbers on its last line
    std::size_t entries = 0, printed = 0, want_entries = 0, want_printed = 0;
    for (const file_record* f : files) {
        want_entries += f->refs.size();
        want_printed += f->ident_count;
    }
    auto end_entry = [&] {
        if (!from) return;
        auto it = from->refs.find(name);
        FUZZ_CHECK(it != from->refs.end(),
                   "entry '" + fuzz::show(name) + "' does not occur in " + from->name);
        FUZZ_CHECK(it->second == lines, "entry '" + fuzz::show(name) + "' of " + from->name +
                                            " lists " + std::to_string(lines.size()) +
                                            " lines, it occurs " +
                                            std::to_string(it->second.size()) + " times");
        ++entries;
    };

    while (r.more_lines(xh)) {
        r.body_line(xh);
        std::size_t nl = r.text.find('\n', r.at);
        FUZZ_CHECK(nl != std::string::npos, "cross-reference line without a line end");
        const std::string line = r.text.substr(r.at, nl - r.at);
        r.at = nl + 1;
        auto what = [&] { return "cross-reference line '" + fuzz::show(line) + "'"; };

        const std::size_t cols = width + 1 + (opt.combined ? 9 : 0);
        FUZZ_CHECK(line.size() > cols && line[width] == ':', what() + ": bad name columns");
        const file_record* file = files[0];
        if (opt.combined) {
            FUZZ_CHECK(line[cols - 1] == ' ', what() + ": no blank after the file tag");
            const std::string tag = line.substr(width + 1, 8);
            file = nullptr;
            for (const file_record* f : files)
                if (f->tag == tag) file = f;
            FUZZ_CHECK(file, what() + ": unknown file tag");
        }
        const std::string field = line.substr(0, width);
        // The number fields: up to four digits right-aligned in five
        // columns, a longer number one blank and its digits.
        const std::string nums = line.substr(cols);
        FUZZ_CHECK(nums.size() <= room, what() + ": " + std::to_string(nums.size()) +
                                            " columns of numbers, room for " +
                                            std::to_string(room));
        std::vector<std::pair<int, std::size_t>> fields; // number, columns
        for (std::size_t f = 0; f < nums.size();) {
            std::size_t i = f;
            while (i < nums.size() && nums[i] == ' ') ++i;
            const std::size_t lead = i - f;
            // With -m a definition's number has a "*" before its digits,
            // in the five columns while it has three digits at most.
            const bool marked = opt.modern && i < nums.size() && nums[i] == '*';
            if (marked) ++i;
            int v = 0;
            for (; i < nums.size() && nums[i] != ' '; ++i) {
                FUZZ_CHECK(nums[i] >= '0' && nums[i] <= '9', what() + ": bad number field");
                FUZZ_CHECK(v < 100000000, what() + ": number too long");
                v = v * 10 + (nums[i] - '0');
            }
            const std::size_t digits = i - f - lead - marked;
            FUZZ_CHECK(digits >= 1, what() + ": empty number field");
            FUZZ_CHECK(digits + marked <= 4 ? lead + marked + digits == 5 : lead == 1,
                       what() + ": number " + std::to_string(v) + " in a field of " +
                           std::to_string(i - f) + " columns");
            fields.emplace_back(v, i - f);
            f = i;
        }
        FUZZ_CHECK(!fields.empty(), what() + ": no line numbers");
        if (field == blanks && file == from) {
            FUZZ_CHECK(last_used + fields[0].second > room,
                       what() + ": continuation of a line that had room for its first number");
        } else {
            end_entry();
            if (field == blanks) {
                // The same name as the entry before, from another file.
                FUZZ_CHECK(from, what() + ": first entry without a name");
            } else {
                if (!opt.modern) {
                    fuzz::check_token(field, width);
                } else {
                    // A longer name may be cut to the letters of a keyword.
                    const std::string_view id = fuzz::check_token_shape(field, width);
                    FUZZ_CHECK(id.size() == width - 2 || !fuzz::modern_keyword(id),
                               what() + ": keyword '" + std::string(id) + "' as an identifier");
                }
                FUZZ_CHECK(field != name, what() + ": name not blanked though it repeats");
                name = field;
            }
            std::string key = order_key(name, file->tag, width);
            FUZZ_CHECK(key > prev_key, what() + ": out of key order");
            prev_key = key;
            from = file;
            lines.clear();
        }
        last_used = nums.size();
        const int lines_read = int(file->lines.size());
        for (const auto& [v, w] : fields) {
            FUZZ_CHECK(v >= 1 && v <= lines_read, what() + ": line " + std::to_string(v) +
                                                      " outside 1.." + std::to_string(lines_read));
            FUZZ_CHECK(lines.empty() || lines.back() <= v, what() + ": line numbers decrease");
            lines.push_back(v);
            ++printed;
        }
    }
    end_entry();
    FUZZ_CHECK(printed == want_printed, std::to_string(printed) + " references printed, " +
                                            std::to_string(want_printed) + " occurrences");
    FUZZ_CHECK(entries == want_entries, std::to_string(entries) + " entries printed, " +
                                            std::to_string(want_entries) + " distinct");
}

void check_report(const std::string& raw, const std::vector<file_record>& files, const options& opt)
{
    report_reader r;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\n') {
            FUZZ_CHECK(i > 0 && raw[i - 1] == '\r',
                       "bare line feed in the report at offset " + std::to_string(i));
            r.text.back() = '\n';
        } else {
            r.text.push_back(raw[i]);
        }
    }
    std::vector<const file_record*> all;
    for (const file_record& rec : files) {
        r.page = 0; // page numbers restart with every file
        if (opt.listing) check_listing(r, rec);
        if (!opt.combined) check_xref(r, {&rec}, opt);
        all.push_back(&rec);
    }
    if (opt.combined) check_xref(r, all, opt);
    if (opt.combined && opt.modern) {
        // The files the cross reference's tags stand for.
        const std::string fh = "\fCross Reference files:" + stamp;
        r.page_start(fh);
        for (const file_record& rec : files) {
            r.body_line(fh);
            r.expect(rec.tag + ": " + rec.path + "\n", "list of files, file",
                     1 + int(&rec - &files[0]));
        }
    }
    FUZZ_CHECK(r.at == r.text.size(),
               "report goes on after the last cross reference at " + std::to_string(r.at) + ": '" +
                   fuzz::show(std::string_view(r.text).substr(r.at), 80) + "'");
}

// Runs the program as «vok -OPTIONS -o DIR/out WORD...»; returns its exit
// status.
int run_vok(const std::vector<std::string>& args, fuzz::console_capture& console)
{
    std::vector<std::string> copy = args; // the program may change its words
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    settings = run_settings();
    console = fuzz::console_capture();
    fuzz::captured = &console;
    int status = -1;
    try {
        vok_main(int(argv.size()) - 1, argv.data());
        fuzz::captured = nullptr;
        fuzz::fail("vok_main returned");
    } catch (const fuzz::run_ended& end) {
        status = end.status;
    }
    fuzz::captured = nullptr;
    return status;
}

constexpr std::size_t MAX_FILES = 256;
constexpr unsigned MAX_REPEAT = 64;
// Bytes of all files together: repeated text is cut short beyond it.
constexpr std::size_t MAX_FILE_BYTES = std::size_t(8) << 20;

// The many files of `body`: cut before each line that begins with "@@",
// that line's digits the times the next file repeats its text.
std::vector<file_record> cut_files(std::string_view body)
{
    std::vector<file_record> files(1);
    std::vector<unsigned> repeats(1, 1);
    std::vector<std::string_view> texts(1, body);
    for (std::size_t at = 0; at < body.size() && files.size() < MAX_FILES;) {
        std::size_t eol = body.find('\n', at);
        std::size_t next = eol == std::string_view::npos ? body.size() : eol + 1;
        if (body.compare(at, 2, "@@") == 0) {
            texts.back() =
                texts.back().substr(0, at - std::size_t(texts.back().data() - body.data()));
            unsigned r = 0;
            for (std::size_t i = at + 2; i < next && body[i] >= '0' && body[i] <= '9' && r < 1000;
                 ++i)
                r = r * 10 + unsigned(body[i] - '0');
            files.emplace_back();
            repeats.push_back(std::clamp(r, 1u, MAX_REPEAT));
            texts.push_back(body.substr(next));
        }
        at = next;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03zu", i);
        files[i].name = std::string(name) + ".c";
        files[i].tag = std::string(name) + "    ";
        std::string& bytes = files[i].repeated;
        for (unsigned k = 0; k < repeats[i] && total + texts[i].size() <= MAX_FILE_BYTES; ++k) {
            bytes.append(texts[i]);
            total += texts[i].size();
        }
        files[i].bytes = bytes;
    }
    return files;
}

// The whole program on the files of one input, without or with -m.
int pipeline_run(const std::uint8_t* data, std::size_t size, bool modern)
{
    if (size == 0 || size > LONGEST_INPUT) return 0;
    const unsigned bits = data[0];
    const bool many = (bits & 64) != 0;
    options opt{(bits & 1) != 0,
                (bits & 2) != 0,
                (bits & 4) != 0,
                (bits & 8) != 0,
                (bits & 32) != 0,
                !many && (bits & 16) != 0 && size >= 2,
                many,
                (bits & 128) != 0,
                modern};
    std::string_view body(reinterpret_cast<const char*>(data), size);
    body.remove_prefix(opt.two_files ? 2 : 1);
    const std::string& dir = scratch().path;
    scratch().empty();

    std::vector<file_record> files(opt.two_files ? 2 : 1);
    files[0].name = "in.c";
    files[0].tag = "in      ";
    files[0].bytes = body;
    if (opt.many_files) {
        files = cut_files(body);
    } else if (opt.two_files) {
        std::size_t cut = body.size() * data[1] / 255;
        files[0].bytes = body.substr(0, cut);
        files[1].name = "inb.c";
        files[1].tag = "inb     ";
        files[1].bytes = body.substr(cut);
    }
    for (file_record& f : files) {
        write_file(dir + "/" + f.name, f.bytes);
        // With -m a file is named by its path, its tag keeps the extension.
        f.path = opt.modern ? dir + "/" + f.name : f.name;
        if (opt.modern) {
            f.tag = f.name.substr(0, 8);
            f.tag.resize(8, ' ');
        }
    }
    model_files(files, opt);

    std::string letters = "-";
    if (opt.listing) letters += 'p';
    if (opt.combined) letters += 'c';
    if (opt.narrow) letters += 'n';
    if (opt.long_names) letters += 'i';
    if (opt.verbose) letters += 'v';
    if (opt.modern) letters += 'm';
    std::vector<std::string> args = {"vok", letters, "-o", dir + "/out"};
    if (opt.many_files)
        args.push_back(dir + "/f*");
    else
        for (const file_record& f : files)
            args.push_back(dir + "/" + f.name.substr(0, f.name.find('.')));

    fuzz::console_capture console;
    fuzz::cpus = opt.threads ? 2 : 1;
    const int status = run_vok(args, console);
    FUZZ_CHECK(status == 0, "exit status " + std::to_string(status) + ", error stream '" +
                                fuzz::show(console.err) + "'");
    FUZZ_CHECK(console.err == "C program Cross Referencer from PELMAR\n",
               "error stream '" + fuzz::show(console.err) + "'");
    std::string want_out;
    if (opt.verbose)
        for (const file_record& f : files)
            want_out += "Processing " + (opt.modern ? f.path : f.tag) + " ...\n";
    FUZZ_CHECK(console.out == want_out, "standard output '" + fuzz::show(console.out) + "'");

    check_report(read_file(dir + "/out.ref"), files, opt);
    return 0;
}

} // namespace

int fuzz_pipeline_one(const std::uint8_t* data, std::size_t size)
{
    return pipeline_run(data, size, false);
}

int fuzz_run_modern_one(const std::uint8_t* data, std::size_t size)
{
    return pipeline_run(data, size, true);
}

#ifdef VOK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
#ifdef VOK_FUZZ_RUN_MODERN
    return fuzz_run_modern_one(data, size);
#else
    return fuzz_pipeline_one(data, size);
#endif
}
#endif
