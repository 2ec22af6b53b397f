// Reading one file: its lines scanned and their identifiers entered, its
// listing written when asked, then its keys packed (combined mode) or its
// cross reference printed (separate mode).  Runs on any thread; the read
// buffer and the table a thread reads into are that thread's own, private
// to read_file.cpp.  The record a reading gives is its caller's.
#pragma once

#include "input/input.h"
#include "report/site.h"
#include "symtab/symtab.h"

#include <cstdint>
#include <string>
#include <vector>

struct ident_shards;

// What reading one file gives.
struct file_read {
    bool opened = false;
    bool read_failed = false;       // the file could not be read to its end
    int error = 0;                  // why it could not be opened or read
    file_id id;                     // the file opened
    bool no_memory = false;         // memory ran out: what the reading gave is cut short
    int end_comment = 0;            // a comment left open at its end
    int end_page = 0;               // the page its part of the report ends on
    std::string text;               // its listing and, in separate mode, its cross reference
    std::vector<sym_packed> packed; // combined mode: its keys
    int listed_lines = 0;           // with a site: the lines of its listing page
    site_error site_err;            // its listing page could not be written
    site_names kept;                // separate mode, with a site: its names
};

// Reads the file of `m`, a comment open at its start when `start_comment`
// is; in a combined run its table names the identifiers of `shared`.
// With a site, its listing page is written there as s<listing>.html.
file_read read_file(const file_match& m, int start_comment, ident_shards* shared,
                    const site_writer* site, std::uint32_t listing);
