// Fuzz target: the definition recogniser of today's C (-m) over arbitrary
// files.
//
// The bytes are one file.  Its physical lines are read as vok -m reads
// them, joined where a backslash-newline splices them, and every token of
// each logical line goes to the recogniser, each identifier with a place of
// its own, as the reading loop gives it.  Whatever the input, the
// recogniser must not crash, must hand back only places of identifiers it
// was given, and must keep its memory bounded.
#include "fuzz_check.h"
#include "modern_model.h"

#include "run/base/settings.h"
#include "scan/defs.h"
#include "scan/scan.h"

#include <string>
#include <vector>

namespace {

struct reading {
    defs_state defs;
    scan_state scan;
    std::vector<int> places; // one per identifier, in the order given
    std::size_t idents = 0;
    std::string padded;
};

void check_defined(reading& r)
{
    for (int* p : r.defs.defined) {
        FUZZ_CHECK(p >= r.places.data() && p < r.places.data() + r.idents,
                   "a place that was never given: " + std::to_string(p - r.places.data()) + " of " +
                       std::to_string(r.idents));
        *p = 1;
    }
    r.defs.defined.clear();
}

void scan_logical(reading& r, std::string_view text)
{
    // With the room after the line the scan may read, and no more.
    r.padded.assign(text);
    r.padded.append(SCAN_SLACK + 1, '\0');
    modern_line(r.scan, r.padded.data(), text.size());
    for (modern_token t; next_modern_token(r.scan, t);) {
        if (t.kind != MT_IDENT) {
            defs_token(r.defs, t);
            continue;
        }
        FUZZ_CHECK(r.idents < r.places.size(), "more identifiers than characters");
        defs_ident(r.defs, t, &r.places[r.idents++]);
    }
    defs_line_end(r.defs);
    check_defined(r);
    FUZZ_CHECK(r.defs.parse.atoms.size() <= (1u << 16) + 64 &&
                   r.defs.parse.contexts.size() <= 257 && r.defs.branches.size() <= 64,
               "the recogniser's state grows without bound");
}

} // namespace

int fuzz_defs_one(const std::uint8_t* data, std::size_t size)
{
    settings = run_settings();
    settings.opt_modern = 1;
    derive_widths(settings);
    std::string_view file(reinterpret_cast<const char*>(data), size);
    reading r;
    r.places.assign(size + 1, 0);
    defs_start(r.defs);
    spliced_line joined;
    int line_no = 0;
    for (const std::string& line : fuzz::modern_text_lines(file)) {
        ++line_no;
        if (joined.lines == 0 && !splice_follows(line)) {
            scan_logical(r, line);
            continue;
        }
        if (splice_add(joined, line, line_no)) continue;
        scan_logical(r, std::string_view(joined.text.data(), joined.len));
        joined.lines = 0;
    }
    if (joined.lines != 0) scan_logical(r, std::string_view(joined.text.data(), joined.len));
    defs_end(r.defs);
    check_defined(r);
    return 0;
}

#ifdef VOK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_defs_one(data, size);
}
#endif
