// Reading one file: its lines read in place, scanned by the default loop or
// as today's C, each identifier entered as it is found, the file's listing
// and (separate mode) its cross reference formatted into its own text.
#include "run/read_file.h"

#include "report/report.h"
#include "run/base/parallel.h"
#include "run/base/settings.h"
#include "scan/defs.h"
#include "scan/scan.h"
#include "symtab/symtab.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What a thread keeps from file to file: the buffer its files are read
// into, and the table their identifiers go to, whose indexes and memory are
// not obtained again for every file.
struct thread_reader {
    std::vector<char> read_buf;
    sym_tree tree;
    defs_state defs;    // today's C: the definitions of the file
    modern_batch batch; // and its tokens, a batch at a time: made once, not for every file
    ~thread_reader() { tree_release(tree); }
};

// One file as it is read: what its loops share.
struct file_reading {
    const file_match& match;
    text_in& stream;
    sym_tree& tree;
    defs_state& defs;
    modern_batch& batch;
    scan_state scan;
    page_writer pages;               // this thread's own while it writes the file's part
    site_listing* listing = nullptr; // with a site: the file's listing page
};

// A line as the file has it: shown on the listing page, NULs and all, then
// ended at its first NUL for the scan and the report.
bool next_line(file_reading& r, text_line& line)
{
    if (!text_read_line(r.stream, line)) return false;
    if (r.listing) listing_line(*r.listing, std::string_view(line.text, line.size));
    cut_at_nul(line);
    return true;
}

// Lines are scanned where they were read: the stream leaves room after
// each for the scan's look-ahead.
static_assert(TEXT_LINE_SLACK >= SCAN_SLACK && TEXT_LINE_SLACK >= LINES_SLACK);

// Where a file's identifiers go: the thread's table, under the file's tag.
// The loops hold it apart from the reading's record, whose fields would be
// fetched again for every line.
struct ident_sink {
    sym_tree& tree;
    const char* tag;
};

// A line's identifiers, entered on line line_no.
[[gnu::always_inline]] inline void scan_default_line(scan_state& scan, ident_batch& batch,
                                                     ident_sink to, const text_line& line,
                                                     int line_no)
{
    std::size_t found = line_idents(scan, line.text, line.size, batch);
    for (;;) {
        for (std::size_t i = 0; i < found; ++i)
            enter_token(to.tree, batch.keys[i], to.tag, line_no);
        if (found < IDENT_BATCH) break;
        found = next_idents(scan, batch);
    }
}

// Whole lines' identifiers, the first line numbered first_line; the number
// after the last.
[[gnu::always_inline]] inline int scan_default_lines(scan_state& scan, ident_batch& batch,
                                                     ident_sink to, const text_line& lines,
                                                     int first_line)
{
    lines_start(scan, lines.text, lines.size, first_line);
    std::size_t found;
    do {
        found = lines_idents(scan, batch);
        const int* line = batch.lines;
        for (const auto* key = batch.keys; key != batch.keys + found; ++key, ++line)
            enter_token(to.tree, *key, to.tag, *line);
    } while (found == IDENT_BATCH);
    return scan.block_line;
}

// The lines the stream holds are scanned many at a call, without a call a
// line; one with a NUL byte, one that runs past the stream's buffer and
// the last without a LF are read one by one, as is every line of a
// listing.
void read_default(file_reading& r)
{
    const ident_sink to{r.tree, r.match.tag};
    scan_state& scan = r.scan;
    ident_batch batch; // made once: a line fills only what it needs of it
    text_line line;
    int line_no = 0;
    const bool by_lines = settings.opt_listing || r.listing;
    for (;;) {
        text_line lines;
        if (!by_lines && text_peek_lines(r.stream, lines)) {
            line_no = scan_default_lines(scan, batch, to, lines, line_no + 1) - 1;
            text_take(r.stream, lines.size);
        }
        if (!next_line(r, line)) break;
        scan_default_line(scan, batch, to, line, ++line_no);
        if (settings.opt_listing) {
            for (int i = 0; i < scan.form_feeds; ++i) new_page(r.pages);
            list_line(r.pages, line_no, std::string_view(line.text, line.size));
        }
    }
}

// ---- today's C ---------------------------------------------------------
// The scan reads the lines the stream holds many at a call, each line's end
// told in its batches.  A line spliced to the next by a backslash-newline,
// one with a NUL byte and one that runs past the stream's buffer are read
// one by one: physical lines taken as they are read (listed, with -p),
// joined into a logical line where a backslash-newline splices them, each
// identifier entered on the physical line of its first character.  With a
// listing every line is read so.

// A logical line: one physical line (line_no), or several joined.
struct logical_line {
    char* text;
    std::size_t len; // text[len] is a NUL
    int line_no;
    const spliced_line* joined;
};

logical_line joined_line(spliced_line& l) { return {l.text.data(), l.len, 0, &l}; }

// The physical line of the character at text[pos].
int line_at(const logical_line& l, std::size_t pos)
{
    return l.joined ? splice_line_of(*l.joined, pos) : l.line_no;
}

// Each form feed of a physical line starts a listing page and is listed
// as a blank.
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

void take_physical(file_reading& r, int line_no, text_line& line)
{
    if (settings.opt_listing) list_physical(r.pages, line_no, line);
}

// The occurrences the recogniser has found to be definitions are marked.
void mark_defined(defs_state& d)
{
    for (int* line : d.defined) mark_definition(*line);
    d.defined.clear();
}

// A token goes to the recogniser; an identifier is entered at once, on
// line line_no.
[[gnu::always_inline]] inline void take_token(defs_state& defs, ident_sink to,
                                              const modern_batch::item& item, int line_no)
{
    if (item.token.kind != MT_IDENT)
        defs_token(defs, item.token);
    else
        defs_ident(defs, item.token, enter_token(to.tree, item.key, to.tag, line_no));
}

// The end of a logical line: the recogniser told, and what it has found to
// be definitions marked.
inline void logical_end(defs_state& defs)
{
    defs_line_end(defs);
    mark_defined(defs);
}

// Every token of the logical line goes to the recogniser, each identifier
// entered on its physical line.
void scan_logical(scan_state& scan, modern_batch& batch, defs_state& defs, ident_sink to,
                  const logical_line l)
{
    modern_line(scan, l.text, l.len);
    do {
        const std::size_t found = next_modern_tokens(scan, batch);
        for (std::size_t i = 0; i < found; ++i) {
            const std::size_t pos = std::size_t(batch.items[i].token.text - l.text);
            take_token(defs, to, batch.items[i], line_at(l, pos));
        }
    } while (batch.stop == MS_FULL);
    logical_end(defs);
}

// The tokens of whole lines, each line's end told to the recogniser;
// here is the number of the first line, and goes on past the last.  What
// the recogniser found is marked once the lines are read: the places stay
// where they are, and nothing reads them before the file is done.
void scan_chunk(scan_state& scan, modern_batch& batch, defs_state& defs, ident_sink to, char* text,
                std::size_t len, int& here)
{
    modern_line(scan, text, len);
    do {
        const std::size_t found = next_modern_tokens(scan, batch);
        const modern_batch::item* i = batch.items;
        for (std::size_t e = 0; e < batch.lines; ++e, ++here) {
            for (const modern_batch::item* const end = batch.ends[e]; i < end; ++i)
                take_token(defs, to, *i, here);
            defs_line_end(defs);
        }
        for (const modern_batch::item* const end = batch.items + found; i < end; ++i)
            take_token(defs, to, *i, here);
    } while (batch.stop == MS_FULL);
    mark_defined(defs);
}

// Where the next chunk of whole lines ends: after the last line feed of
// the first MODERN_BATCH - 1 bytes, so that its tokens and lines' ends fit
// in a batch and the scan need not count them; after the first line when
// that is longer, or at the end.
std::size_t chunk_end(const char* text, std::size_t pos, std::size_t size)
{
    if (size - pos < MODERN_BATCH) return size;
    const void* lf = ::memrchr(text + pos, '\n', MODERN_BATCH - 1);
    if (!lf) lf = std::memchr(text + pos + MODERN_BATCH - 1, '\n', size - pos - (MODERN_BATCH - 1));
    return std::size_t(static_cast<const char*>(lf) - text) + 1;
}

// The lines the stream holds, all but one that a backslash-newline splices
// and those after it; line_no counts the lines read.  Returns how many
// bytes of the lines were read.  The lines are scanned a chunk at a time,
// each ended for the scan by a NUL in place of the byte after it, which is
// put back.
std::size_t scan_lines(scan_state& scan, modern_batch& batch, defs_state& defs, ident_sink to,
                       text_line lines, int& line_no)
{
    int here = line_no + 1;
    std::size_t pos = 0;
    while (pos < lines.size) {
        const std::size_t end = chunk_end(lines.text, pos, lines.size);
        const char held = lines.text[end];
        lines.text[end] = '\0';
        scan_chunk(scan, batch, defs, to, lines.text + pos, end - pos, here);
        lines.text[end] = held;
        if (batch.stop == MS_SPLICE) {
            pos += scan.scan_pos;
            break;
        }
        pos = end;
    }
    line_no = here - 1;
    return pos;
}

// The next logical line read one physical line at a time; false at the end
// of the file.
bool scan_spliced(file_reading& r, modern_batch& batch, ident_sink to, spliced_line& joined,
                  int& line_no)
{
    text_line line;
    if (!next_line(r, line)) return false;
    take_physical(r, ++line_no, line);
    if (!splice_follows(std::string_view(line.text, line.size))) {
        scan_logical(r.scan, batch, r.defs, to, {line.text, line.size, line_no, nullptr});
        return true;
    }
    splice_add(joined, std::string_view(line.text, line.size), line_no);
    while (next_line(r, line)) {
        take_physical(r, ++line_no, line);
        if (!splice_add(joined, std::string_view(line.text, line.size), line_no)) break;
    }
    scan_logical(r.scan, batch, r.defs, to, joined_line(joined));
    joined.lines = 0;
    return true;
}

// Apart from its callers, so that a profile counts it on its own.
[[gnu::noinline]] void read_modern(file_reading& r)
{
    const ident_sink to{r.tree, r.match.tag};
    defs_start(r.defs);
    modern_batch& batch = r.batch;
    spliced_line joined;
    int line_no = 0;
    const bool by_lines = settings.opt_listing || r.listing;
    for (;;) {
        text_line lines;
        if (!by_lines && text_peek_lines(r.stream, lines))
            text_take(r.stream, scan_lines(r.scan, batch, r.defs, to, lines, line_no));
        if (!scan_spliced(r, batch, to, joined, line_no)) break;
    }
    defs_end(r.defs);
    mark_defined(r.defs);
}

// ---- the file's table --------------------------------------------------

// Packs the file's keys: kept for the run's cross reference in combined
// mode, printed as the file's own in separate mode.  The table is then
// emptied for the thread's next file.
void finish_table(file_reading& r, file_read& out)
{
    if (settings.opt_concat) {
        tree_pack(r.tree, out.packed);
    } else {
        sym_keys keys;
        tree_pack(r.tree, keys.files);
        keys.idents = r.tree.ident_list;
        sym_walk walk;
        keys_in_order(keys, walk);
        set_xref_heading(r.pages, r.match.tag);
        new_page(r.pages);
        print_tree(r.pages, walk);
        if (r.listing) site_keep(out.kept, walk);
    }
    tree_clear(r.tree);
}

void read_open_file(file_reading& r, file_read& out)
{
    set_listing_heading(r.pages, r.match.name);
    if (settings.opt_listing) new_page(r.pages);
    if (settings.opt_modern)
        read_modern(r);
    else
        read_default(r);
    out.read_failed = r.stream.failed;
    out.error = r.stream.error;
    text_close(r.stream);
    finish_table(r, out);
    // Today's C: a comment left open ends with its file.
    out.end_comment = settings.opt_modern ? 0 : r.scan.in_comment;
    out.end_page = r.pages.page_no;
}

// What a file's reading starts from, and where its results go.
struct read_task {
    const file_match& match;
    int start_comment;
    text_in& stream;
    sym_tree& tree;
    defs_state& defs;
    modern_batch& batch;
    file_read& out;
    const site_writer* site; // with a site: where the listing goes,
    std::uint32_t listing;   // as s<listing>.html
};

void read_into(read_task& t)
{
    t.stream.ctrl_z_ends = !settings.opt_modern;
    // A directory that could not be searched stands where its files would.
    // The word's first match was opened by its search; read again (after
    // an open comment), it is opened anew.
    t.out.opened =
        !t.match.error && ((t.match.opened && text_take_over(t.stream, *t.match.opened)) ||
                           text_open_read(t.stream, t.match.path, t.match.dir.get(), t.match.name));
    t.out.error = t.match.error ? t.match.error : t.stream.error;
    t.out.id = t.stream.id;
    if (!t.out.opened) return;
    file_reading r{t.match, t.stream, t.tree, t.defs, t.batch, {}, {}};
    r.scan.in_comment = t.start_comment;
    r.pages.sink = &t.out.text;
    site_listing listing;
    if (t.site) {
        r.listing = &listing;
        listing_begin(listing, t.match.name);
    }
    read_open_file(r, t.out);
    if (!t.site) return;
    t.out.listed_lines = listing.lines;
    listing_end(listing, t.site->dir, t.listing, t.out.site_err);
}

} // namespace

file_read read_file(const file_match& m, int start_comment, ident_shards* shared,
                    const site_writer* site, std::uint32_t listing)
{
    thread_local thread_reader mine;
    file_read out;
    text_in stream;
    std::swap(stream.buf, mine.read_buf);
    mine.tree.shared = shared;
    // One reference taken: the task is held without an allocation of its own.
    read_task task{m, start_comment, stream, mine.tree, mine.defs, mine.batch, out, site, listing};
    out.no_memory = !run_task([&task] { read_into(task); });
    text_close(stream);
    std::swap(stream.buf, mine.read_buf);
    // Out of memory, the thread's table gives back all it took.
    if (out.no_memory) tree_release(mine.tree);
    return out;
}
