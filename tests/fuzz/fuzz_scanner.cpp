// Fuzz target: the identifier scanner over arbitrary lines.
//
// The first byte chooses the setting: bit 0 gives 31 significant characters
// (else 8), bit 1 starts inside a comment, bit 2 turns the listing on (the
// scan must not depend on it).  The other bytes are split into lines after
// each line feed; a NUL byte ends a line's text, which keeps its line feed,
// as the input module does.
//
// Each line is scanned by next_ident() and, in step with it, by the model
// of the scanning rules in scan_model.h; the two must agree on every
// identifier, on the position after it, on the comment state and on the
// form feeds blanked out in the line and counted.  The whole lines before
// the first NUL are also scanned many at a call, as the reading loop scans
// them by every build of lines_idents() the processor runs, and must give
// the same identifiers on the same lines.
#include "fuzz_check.h"
#include "scan_model.h"

#include "run/base/settings.h"
#include "scan/scan.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// An identifier and the line it was found on.
using found_on = std::pair<std::string, int>;

void check_line(fuzz::scan_model& model, scan_state& s, std::string& line,
                std::vector<found_on>& idents, int line_no)
{
    const std::size_t width = model.sym_len + 2;
    const std::size_t len = line.size();
    model.line = line;
    model.pos = 0;
    model.pages = 0;
    // Just the room after the line that the scan may read: a look-ahead
    // past it is a heap overflow.
    std::vector<char> text(len + 1 + SCAN_SLACK, '\0');
    std::copy(line.begin(), line.end(), text.begin());
    scan_line(s, text.data(), len);
    std::string want;
    for (std::size_t calls = 0;; ++calls) {
        FUZZ_CHECK(calls <= len,
                   "more identifiers than characters in line '" + fuzz::show(line) + "'");
        const std::size_t before = s.scan_pos;
        const bool found = next_ident(s) != 0;
        const bool model_found = model.next(want);
        auto where = [&] {
            return " in line '" + fuzz::show(model.line) + "' at " + std::to_string(before);
        };
        FUZZ_CHECK(found == model_found,
                   std::string(found ? "unexpected identifier '" + fuzz::show(s.token) + "'"
                                     : "missed identifier '" + fuzz::show(want) + "'") +
                       where());
        FUZZ_CHECK(s.in_comment == model.in_comment,
                   "comment state " + std::to_string(s.in_comment) + ", model " +
                       std::to_string(model.in_comment) + where());
        if (!found) {
            FUZZ_CHECK(s.scan_pos == before,
                       "scan_pos moved by a search that found nothing" + where());
            break;
        }
        const std::string_view tok(s.token, std::strlen(s.token));
        fuzz::check_token(tok, width);
        FUZZ_CHECK(tok == want,
                   "token '" + fuzz::show(tok) + "', model '" + fuzz::show(want) + "'" + where());
        idents.emplace_back(tok, line_no);
        FUZZ_CHECK(s.scan_pos > before && s.scan_pos <= len,
                   "scan_pos " + std::to_string(s.scan_pos) + " after " + std::to_string(before) +
                       " in a line of " + std::to_string(len));
        FUZZ_CHECK(s.scan_pos == model.pos, "scan_pos " + std::to_string(s.scan_pos) + ", model " +
                                                std::to_string(model.pos) + where());
    }
    line.assign(text.data(), len);
    FUZZ_CHECK(line == model.line, "line after scanning '" + fuzz::show(line) + "', model '" +
                                       fuzz::show(model.line) + "'");
    FUZZ_CHECK(s.form_feeds == model.pages, std::to_string(s.form_feeds) +
                                                " form feeds met, model " +
                                                std::to_string(model.pages));
}

// The whole lines at the start of the text, those before its first NUL,
// scanned many at a call as the reading loop scans them: their
// identifiers, and whether they end in a comment.
std::vector<found_on> scan_whole_lines(lines_idents_fn build, std::string_view text,
                                       int& in_comment, int& lines)
{
    const std::size_t nul = text.find('\0');
    const std::size_t lf = text.substr(0, nul).rfind('\n');
    std::vector<found_on> found;
    if (lf == std::string_view::npos) return found;
    std::vector<char> buf(lf + 2 + LINES_SLACK, '\0');
    std::copy(text.begin(), text.begin() + std::ptrdiff_t(lf + 1), buf.begin());
    scan_state s;
    s.in_comment = in_comment;
    lines_start(s, buf.data(), lf + 1, 1);
    static ident_batch b;
    std::size_t n;
    do {
        n = build(s, b);
        for (std::size_t i = 0; i < n; ++i) found.emplace_back(b.keys[i], b.lines[i]);
    } while (n == IDENT_BATCH);
    lines = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(lf), '\n'));
    FUZZ_CHECK(s.block_line == lines + 1, "lines counted: " + std::to_string(s.block_line - 1) +
                                              " of " + std::to_string(lines));
    in_comment = s.in_comment;
    return found;
}

} // namespace

int fuzz_scanner_one(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const unsigned opts = data[0];
    settings = run_settings();
    settings.sym_len = (opts & 1) ? 31 : 8;
    settings.opt_listing = (opts & 4) ? 1 : 0;
    derive_widths(settings);
    scan_state s;
    s.in_comment = (opts & 2) ? 1 : 0;

    fuzz::scan_model model;
    model.sym_len = std::size_t(settings.sym_len);
    model.in_comment = s.in_comment;
    model.listing = true; // the scanner counts the form feeds whether listing or not

    std::string line;
    const char* p = reinterpret_cast<const char*>(data) + 1;
    const char* const end = reinterpret_cast<const char*>(data) + size;
    // The whole lines before the first NUL, scanned many at a call, must
    // give what they give a line at a time.
    std::vector<std::vector<found_on>> whole;
    std::vector<int> whole_comment;
    int whole_lines = 0;
    for (lines_idents_fn build : lines_idents_builds()) {
        whole_comment.push_back(s.in_comment);
        whole.push_back(scan_whole_lines(build, std::string_view(p, std::size_t(end - p)),
                                         whole_comment.back(), whole_lines));
    }
    std::vector<found_on> found;
    int line_no = 0;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const char* stop = nl ? nl + 1 : end;
        std::string_view seg(p, std::size_t(stop - p));
        std::size_t nul = seg.find('\0');
        line.assign(seg.substr(0, nul));
        if (nul != std::string_view::npos && nl) line.push_back('\n');
        check_line(model, s, line, found, ++line_no);
        for (std::size_t i = 0; line_no == whole_lines && i < whole.size(); ++i) {
            FUZZ_CHECK(found == whole[i], "whole lines scanned many at a call by build " +
                                              std::to_string(i) + " give other identifiers");
            FUZZ_CHECK(s.in_comment == whole_comment[i],
                       "whole lines scanned many at a call by build " + std::to_string(i) +
                           " end in another comment state");
        }
        p = stop;
    }
    return 0;
}

#ifdef VOK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_scanner_one(data, size);
}
#endif
