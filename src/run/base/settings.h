// Run settings: what the command line chose, read by every module; the one
// way a run fails, the line that says why a failure happened, and the
// string helper the messages are built with.
// The option pass (run/run.cpp) alone fills `settings`, before any file is
// read; every other module only reads it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

struct run_settings {
    int opt_listing = 0; // counters: nonzero means on
    int opt_concat = 0;
    int opt_verbose = 0;
    int opt_spool = 0;
    int opt_modern = 0; // today's C: -m
    int page_width = 132;
    int sym_len = 8;
    const char* out_name = nullptr;
    const char* site_dir = nullptr; // -w: the web site's directory
    // Derived from the above by derive_widths().
    int token_width = 10; // a token's characters: sym_len + 2, room for "()"
    int refs_per_line = 0;
};

extern run_settings settings;

// Works out the widths that follow from the page width, the symbol length
// and the combined mode.
void derive_widths(run_settings& s);

// Empties `buf`, appends each part in turn and returns `buf`.
std::string& concat_str(std::string& buf, std::initializer_list<std::string_view> parts);

// Writes "\nABORT:- ", the message and "\n" to the error stream and ends the
// run with status 255; what was written to the report so far is kept.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Says on the error stream why something failed, on the line before the
// failure's own message: "vok: all.ref: No space left on device".
void say_why(std::string_view path, int error);
