// The file pass: every matched file read, its identifiers entered and its
// part of the report written, in the order of the matches.  The pass owns
// its reading threads and jobs for the length of one call; what a combined
// run keeps of it, run_tables, is its caller's.
#pragma once

#include "report/report.h"
#include "report/site.h"
#include "symtab/idents.h"
#include "symtab/symtab.h"

#include <cstdint>
#include <vector>

// What a combined run keeps to its end: how many files it read, and with
// -m which they were, in order; their keys (each sym_packed names its file
// by its place among the files read) and the identifiers they name; and
// the walk of the keys in order, made once and read by every writer.
// vok_main owns it, and the exit gives its memory back all at once; the
// file pass fills it.
struct run_tables {
    std::uint32_t files_read = 0;
    std::vector<listed_file> files; // -m: the files read, for the list after the cross reference
    sym_keys keys;
    ident_shards idents;
    sym_walk walk;
};

// Reads every file the words match into the report; true when a report
// was created.
// With a site, the site of the run too.
bool run_file_pass(run_tables& tables, site_writer* site, int count, const char** words);
