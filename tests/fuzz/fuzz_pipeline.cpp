// Fuzz target: one input file through the whole pipeline, in process.
//
// The first byte chooses the options: bit 0 -p (listing), bit 1 -c
// (combined), bit 2 -n (narrow), bit 3 -i (31 characters).  The other
// bytes become the file "in.c" in a scratch directory; it is read through
// the input module's text stream, scanned, entered and printed into a report
// in the same directory, driven exactly as the run driver drives one file.
//
// The report is then read back and checked: the listing part byte for
// byte, the page headings where the page rule puts them, and every
// cross-reference line: its layout, line numbers between 1 and the number
// of lines read and never decreasing within an entry, entries in key order,
// and, entry by entry, exactly the occurrences the scanner returned.
#include "fuzz_check.h"

#include "input/input.h"
#include "platform/platform.h"
#include "report/report.h"
#include "run/run.h"
#include "scan/scan.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace {

// The report's line numbers are read as fixed five-column fields.
constexpr std::size_t MAX_INPUT = 99998;

sym_tree tree;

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
        unlink((path + "/in.c").c_str());
        unlink((path + "/out.ref").c_str());
        rmdir(path.c_str());
    }
};

const scratch_dir& scratch()
{
    static scratch_dir dir;
    return dir;
}

void write_file(const std::string& path, const char* data, std::size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fuzz::fail("cannot create " + path);
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fuzz::fail("cannot write " + path);
        data += n;
        size -= std::size_t(n);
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

// Puts every global of the pipeline back to its state at the start of a run.
void reset_globals()
{
    settings = run_settings();
    line_buf.clear();
    line_no = 0;
    std::memset(token, 0, sizeof token);
    scan_pos = 0;
    in_comment = 0;
    tree_clear(tree);
    pool_reset();
    heading.clear();
    page_no = 0;
    page_lines = 0;
    last_name[0] = '\0';
    in_pattern.clear();
    first_base.clear();
    out_path.clear();
    std::memcpy(file_tag, "        ", sizeof file_tag);
    close_files();
    out_stream = text_out();
    skipped_files = 0;
    // A fixed clock keeps the headings known.
    const sys_clock clk{1989, 3, 7, 2, 9, 5, 1};
    date_str(clk);
    time_str(clk);
}

// What the scanner handed to the symbol table, line by line.
struct scan_record {
    std::vector<std::string> lines_read;    // as read_line() gave them
    std::vector<std::string> lines_scanned; // after the scanner's form-feed blanking
    std::vector<int> form_feed_pages;       // pages the scanner started, per line
    std::map<std::string, std::vector<int>> refs; // token -> line of each occurrence
    std::size_t ident_count = 0;
};

// The one-file run, as the driver's file pass does it.
void run_pipeline(const std::string& word, const std::string& out_base, scan_record& rec)
{
    bool first = true;
    pool_reset();
    open_first(word.c_str());
    while (next_file()) {
        if (first) {
            open_output(out_base.c_str());
            first = false;
        }
        page_no = 0;
        line_no = 0;
        if (!settings.opt_concat) {
            tree_clear(tree);
            pool_reset();
            last_name[0] = '\0';
        }
        if (settings.opt_listing) new_page();
        const std::size_t width = std::size_t(settings.sym_len) + 2;
        while (read_line()) {
            ++line_no;
            rec.lines_read.push_back(line_buf);
            const int pages_before = page_no;
            scan_pos = 0;
            while (next_ident()) {
                rec.refs[std::string(token, width)].push_back(line_no);
                ++rec.ident_count;
                enter_token(tree);
            }
            rec.lines_scanned.push_back(line_buf);
            rec.form_feed_pages.push_back(page_no - pages_before);
            if (settings.opt_listing) list_line();
        }
        set_xref_heading();
        if (!settings.opt_concat) {
            new_page();
            print_tree(tree);
        }
    }
    if (settings.opt_concat && !first) {
        new_page();
        print_tree(tree);
    }
    FUZZ_CHECK(!first, "the input file was not yielded");
    FUZZ_CHECK(skipped_files == 0, "the input file was skipped");
    FUZZ_CHECK(close_files(), "closing the report failed");
}

// The lines of a file as a text stream must yield them: CR LF gives LF, a
// Ctrl-Z ends the file, a NUL ends a line's text but not the line.
std::vector<std::string> text_lines(const char* p, std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == 26) break;
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') continue;
        text.push_back(p[i]);
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t stop = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(start, stop - start);
        std::size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            line.resize(nul);
            if (nl != std::string::npos) line.push_back('\n');
        }
        lines.push_back(line);
        start = stop;
    }
    return lines;
}

std::string num(int value, int width)
{
    std::string s = std::to_string(value);
    if (s.size() < std::size_t(width)) s.insert(0, std::size_t(width) - s.size(), ' ');
    return s;
}

// Sort key of a token field, then the field itself: the order of the report.
std::string order_key(const std::string& name, std::size_t width)
{
    std::string key;
    for (char c : name) {
        if (c == '(' || c == ')') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    key.resize(width, ' ');
    return key + name;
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
                       "', found '" + fuzz::show(std::string_view(text).substr(at + i), 80) +
                       "'");
        }
        at += want.size();
    }
    void page_start(const std::string& heading_text)
    {
        ++page;
        body = 0;
        expect(heading_text + std::to_string(page) + "\n\n", "heading of page", page);
    }
    // The page rule: the 58th body line since a page start opens a new page.
    void body_line(const std::string& heading_text)
    {
        if (++body > PAGE_BODY_LINES) page_start(heading_text);
    }
};

void check_report(const std::string& raw, const scan_record& rec, const std::vector<std::string>& want_lines)
{
    const std::size_t width = std::size_t(settings.sym_len) + 2;
    const int rpl = settings.refs_per_line;
    const int lines_read = int(rec.lines_read.size());

    FUZZ_CHECK(rec.lines_read == want_lines,
                "read " + std::to_string(rec.lines_read.size()) + " lines, the text stream holds " +
                    std::to_string(want_lines.size()));
    FUZZ_CHECK(line_no == lines_read, "line_no " + std::to_string(line_no) + " after " +
                                           std::to_string(lines_read) + " lines");

    // The scanner blanks the form feeds it meets outside comments, strings
    // and "#include" operands; with the listing, each one starts a page.
    for (int i = 0; i < lines_read; ++i) {
        const std::string& before = rec.lines_read[std::size_t(i)];
        const std::string& after = rec.lines_scanned[std::size_t(i)];
        FUZZ_CHECK(before.size() == after.size(),
                    "scanning changed the length of line " + std::to_string(i + 1));
        int blanked = 0;
        for (std::size_t k = 0; k < before.size(); ++k) {
            if (before[k] == after[k]) continue;
            FUZZ_CHECK(before[k] == '\f' && after[k] == ' ',
                        "scanning changed line " + std::to_string(i + 1) + " at " +
                            std::to_string(k) + " other than by blanking a form feed");
            ++blanked;
        }
        const int pages = settings.opt_listing ? blanked : 0;
        FUZZ_CHECK(rec.form_feed_pages[std::size_t(i)] == pages,
                    std::to_string(rec.form_feed_pages[std::size_t(i)]) +
                        " pages started while scanning line " + std::to_string(i + 1) + ", " +
                        std::to_string(pages) + " form feeds blanked");
    }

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

    const std::string stamp = "\tTuesday,  7 Mar 1989 09:05:01\tPage ";
    if (settings.opt_listing) {
        const std::string lh = "\fVOK Source Listing of: in.c" + stamp;
        r.page_start(lh);
        for (int i = 0; i < lines_read; ++i) {
            for (int k = 0; k < rec.form_feed_pages[std::size_t(i)]; ++k) r.page_start(lh);
            r.body_line(lh);
            r.expect(num(i + 1, 4) + ":\t", "number of listing line", i + 1);
            r.expect(rec.lines_scanned[std::size_t(i)], "listing line", i + 1);
        }
    }

    const std::string xh = std::string("\fCross Reference ") +
                           (settings.opt_concat ? "listing: " : "list of: in       ") + stamp;
    r.page_start(xh);

    const std::string blanks(width, ' ');
    std::string prev_key;
    std::string name;       // of the entry being read
    std::vector<int> lines; // its line numbers so far
    int last_count = 0;     // numbers on its last line
    std::size_t entries = 0, printed = 0;
    auto end_entry = [&] {
        if (name.empty()) return;
        auto it = rec.refs.find(name);
        FUZZ_CHECK(it != rec.refs.end(), "entry '" + fuzz::show(name) + "' was never scanned");
        FUZZ_CHECK(it->second == lines, "entry '" + fuzz::show(name) + "' lists " +
                                             std::to_string(lines.size()) + " lines, scanned " +
                                             std::to_string(it->second.size()));
        ++entries;
    };

    while (r.at < r.text.size()) {
        r.body_line(xh);
        std::size_t nl = r.text.find('\n', r.at);
        FUZZ_CHECK(nl != std::string::npos, "cross-reference line without a line end");
        const std::string line = r.text.substr(r.at, nl - r.at);
        r.at = nl + 1;
        auto what = [&] { return "cross-reference line '" + fuzz::show(line) + "'"; };

        std::size_t cols = width + 1 + (settings.opt_concat ? 9 : 0);
        FUZZ_CHECK(line.size() > cols && line[width] == ':', what() + ": bad name columns");
        if (settings.opt_concat)
            FUZZ_CHECK(line.compare(width + 1, 9, "in       ") == 0, what() + ": bad file tag");
        const std::string field = line.substr(0, width);
        if (field == blanks) {
            FUZZ_CHECK(!name.empty() && last_count == rpl,
                        what() + ": continuation of a line not full");
        } else {
            end_entry();
            fuzz::check_token(field, width);
            FUZZ_CHECK(field != name, what() + ": name repeated for the same file");
            std::string key = order_key(field, width);
            FUZZ_CHECK(key > prev_key, what() + ": out of key order");
            prev_key = key;
            name = field;
            lines.clear();
        }
        const std::string nums = line.substr(cols);
        FUZZ_CHECK(nums.size() % 5 == 0, what() + ": numbers not in 5-column fields");
        last_count = int(nums.size() / 5);
        FUZZ_CHECK(last_count >= 1 && last_count <= rpl,
                    what() + ": " + std::to_string(last_count) + " numbers on a line of " +
                        std::to_string(rpl));
        for (std::size_t f = 0; f < nums.size(); f += 5) {
            std::size_t i = f;
            while (i < f + 5 && nums[i] == ' ') ++i;
            FUZZ_CHECK(i < f + 5, what() + ": empty number field");
            int v = 0;
            for (; i < f + 5; ++i) {
                FUZZ_CHECK(nums[i] >= '0' && nums[i] <= '9', what() + ": bad number field");
                v = v * 10 + (nums[i] - '0');
            }
            FUZZ_CHECK(v >= 1 && v <= lines_read, what() + ": line " + std::to_string(v) +
                                                       " outside 1.." + std::to_string(lines_read));
            FUZZ_CHECK(lines.empty() || lines.back() <= v, what() + ": line numbers decrease");
            lines.push_back(v);
            ++printed;
        }
    }
    end_entry();
    FUZZ_CHECK(printed == rec.ident_count, std::to_string(printed) + " references printed, " +
                                                std::to_string(rec.ident_count) + " scanned");
    FUZZ_CHECK(entries == rec.refs.size(), std::to_string(entries) + " entries printed, " +
                                                std::to_string(rec.refs.size()) + " distinct");
}

} // namespace

int fuzz_pipeline_one(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > MAX_INPUT) return 0;
    const std::string& dir = scratch().path;
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const std::size_t body_size = size - 1;
    write_file(dir + "/in.c", body, body_size);

    reset_globals();
    const unsigned opts = data[0];
    std::string letters = "-";
    if (opts & 1) letters += 'p';
    if (opts & 2) letters += 'c';
    if (opts & 4) letters += 'n';
    if (opts & 8) letters += 'i';
    const std::string word = dir + "/in";
    const char* words[] = {letters.c_str(), word.c_str()};
    option_pass(2, words);
    FUZZ_CHECK(words[0] == nullptr && words[1] == word.c_str(), "option pass kept the wrong words");

    scan_record rec;
    run_pipeline(word, dir + "/out", rec);
    check_report(read_file(dir + "/out.ref"), rec, text_lines(body, body_size));
    return 0;
}

#ifdef VOK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_pipeline_one(data, size);
}
#endif
