// Fuzz target: the scanner of today's C (-m) over arbitrary files.
//
// The first byte chooses the setting: bit 0 gives 31 significant characters
// (else 8).  The other bytes are one file.  Its physical lines are read as
// vok -m reads them (CR LF gives LF, a Ctrl-Z is a character, a NUL ends a
// line's text), joined where a backslash-newline splices them and scanned,
// the way the reading loop does it; every identifier found, with the
// physical line it is counted on, must be the next one of the model in
// modern_model.h, which walks the file as one stream of characters.
#include "fuzz_check.h"
#include "modern_model.h"

#include "run/base/settings.h"
#include "scan/scan.h"

#include <string>
#include <vector>

namespace {

// What vok -m enters into the table, in the order it enters it.
std::vector<fuzz::modern_occurrence> scan_file(std::vector<std::string> lines)
{
    std::vector<fuzz::modern_occurrence> out;
    scan_state s;
    spliced_line joined;
    std::string padded;
    auto enter = [&](std::string_view text, int line_no, bool spliced) {
        // With the room after the line the scan may read, and no more.
        padded.assign(text);
        padded.append(SCAN_SLACK + 1, '\0');
        modern_line(s, padded.data(), text.size());
        for (std::size_t calls = 0; next_modern_ident(s); ++calls) {
            FUZZ_CHECK(calls <= text.size(),
                       "more identifiers than characters in '" + fuzz::show(text) + "'");
            FUZZ_CHECK(s.ident_pos < text.size() && s.scan_pos <= text.size(),
                       "position past the line '" + fuzz::show(text) + "'");
            fuzz::check_token_shape(s.token, std::size_t(settings.token_width));
            out.push_back({spliced ? splice_line_of(joined, s.ident_pos) : line_no, s.token});
        }
    };
    int line_no = 0;
    for (std::string& line : lines) {
        ++line_no;
        if (joined.lines == 0 && !splice_follows(line)) {
            enter(line, line_no, false);
            continue;
        }
        if (splice_add(joined, line, line_no)) continue;
        enter(std::string_view(joined.text.data(), joined.len), 0, true);
        joined.lines = 0;
    }
    if (joined.lines != 0) enter(std::string_view(joined.text.data(), joined.len), 0, true);
    return out;
}

} // namespace

int fuzz_modern_one(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    settings = run_settings();
    settings.opt_modern = 1;
    settings.sym_len = (data[0] & 1) ? 31 : 8;
    derive_widths(settings);
    std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> lines = fuzz::modern_text_lines(file);
    const std::vector<fuzz::modern_occurrence> got = scan_file(lines);
    const std::vector<fuzz::modern_occurrence> want =
        fuzz::modern_model(lines, std::size_t(settings.sym_len)).occurrences();
    for (std::size_t i = 0; i < got.size() || i < want.size(); ++i) {
        auto show = [](const std::vector<fuzz::modern_occurrence>& v, std::size_t i) {
            return i < v.size()
                       ? "line " + std::to_string(v[i].line) + " '" + fuzz::show(v[i].token) + "'"
                       : std::string("nothing");
        };
        FUZZ_CHECK(i < got.size() && i < want.size() && got[i] == want[i],
                   "identifier " + std::to_string(i + 1) + ": " + show(got, i) + ", model " +
                       show(want, i) + " in '" + fuzz::show(file) + "'");
    }
    return 0;
}

#ifdef VOK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_modern_one(data, size);
}
#endif
