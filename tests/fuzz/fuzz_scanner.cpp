// Fuzz target: the identifier scanner over arbitrary lines.
//
// The first byte chooses the setting: bit 0 gives 31 significant characters
// (else 8), bit 1 starts inside a comment, bit 2 turns the listing on (so
// that form feeds start pages).  The other bytes are split into lines after
// each line feed; a NUL byte ends a line's text, which keeps its line feed,
// as the input module does.
//
// Each line is scanned by next_ident() and, in step with it, by the model
// of the scanning rules in scan_model.h; the two must agree on every
// identifier, on the position after it, on the comment state and on the
// form feeds blanked out in the line.
#include "fuzz_check.h"
#include "scan_model.h"

#include "input/input.h"
#include "report/report.h"
#include "run/run.h"
#include "run/settings.h"
#include "scan/scan.h"

#include <string>

namespace {

void scan_line(fuzz::scan_model& model)
{
    const std::size_t width = model.sym_len + 2;
    const std::size_t len = line_buf.size();
    const int pages_before = page_no;
    model.line = line_buf;
    model.pos = 0;
    model.pages = 0;
    scan_pos = 0;
    std::string want;
    for (std::size_t calls = 0;; ++calls) {
        FUZZ_CHECK(calls <= len,
                   "more identifiers than characters in line '" + fuzz::show(line_buf) + "'");
        const std::size_t before = scan_pos;
        const bool found = next_ident() != 0;
        const bool model_found = model.next(want);
        auto where = [&] {
            return " in line '" + fuzz::show(model.line) + "' at " + std::to_string(before);
        };
        FUZZ_CHECK(found == model_found,
                   std::string(found ? "unexpected identifier '" + fuzz::show(token) + "'"
                                     : "missed identifier '" + fuzz::show(want) + "'") +
                       where());
        FUZZ_CHECK(in_comment == model.in_comment, "comment state " + std::to_string(in_comment) +
                                                       ", model " +
                                                       std::to_string(model.in_comment) + where());
        if (!found) {
            FUZZ_CHECK(scan_pos == before,
                       "scan_pos moved by a search that found nothing" + where());
            break;
        }
        const std::string_view tok(token, std::strlen(token));
        fuzz::check_token(tok, width);
        FUZZ_CHECK(tok == want,
                   "token '" + fuzz::show(tok) + "', model '" + fuzz::show(want) + "'" + where());
        FUZZ_CHECK(scan_pos > before && scan_pos <= len,
                   "scan_pos " + std::to_string(scan_pos) + " after " + std::to_string(before) +
                       " in a line of " + std::to_string(len));
        FUZZ_CHECK(scan_pos == model.pos, "scan_pos " + std::to_string(scan_pos) + ", model " +
                                              std::to_string(model.pos) + where());
    }
    FUZZ_CHECK(line_buf == model.line, "line after scanning '" + fuzz::show(line_buf) +
                                           "', model '" + fuzz::show(model.line) + "'");
    FUZZ_CHECK(page_no - pages_before == model.pages, std::to_string(page_no - pages_before) +
                                                          " pages started by form feeds, model " +
                                                          std::to_string(model.pages));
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
    in_comment = (opts & 2) ? 1 : 0;
    page_no = 0;
    page_lines = 0;
    heading = "\fpage ";
    std::string pages; // what the form feeds start
    report_sink = &pages;

    fuzz::scan_model model;
    model.sym_len = std::size_t(settings.sym_len);
    model.in_comment = in_comment;
    model.listing = settings.opt_listing != 0;

    const char* p = reinterpret_cast<const char*>(data) + 1;
    const char* const end = reinterpret_cast<const char*>(data) + size;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const char* stop = nl ? nl + 1 : end;
        std::string_view seg(p, std::size_t(stop - p));
        std::size_t nul = seg.find('\0');
        line_buf.assign(seg.substr(0, nul));
        if (nul != std::string_view::npos && nl) line_buf.push_back('\n');
        scan_line(model);
        p = stop;
    }
    report_sink = nullptr;
    return 0;
}

#ifdef VOK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_scanner_one(data, size);
}
#endif
