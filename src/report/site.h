// The web site of a run (-w DIR): a listing page per file read, the entries
// in the report's order in pages of bounded size, a name index for the
// search, and the file index.  The file pass owns one site_writer for the
// run and passes it to every call here; only these functions change it.
// A listing is written by the thread that reads its file, into a
// site_listing of that file's job.
//
// The site's files have fixed names, so that a new site replaces an old one
// in the same directory and touches nothing else there:
//   index.html, names.html, vok.css, vok.js, names.js  the fixed pages
//   s<N>.html   the listing of the N-th file matched
//   x<N>.html   entry page N
//   n<G>.js     the names of entry pages of group G, for the search
//   f<N>.html   file index page N, when the files are too many for one
//   m<N>.html   name index page N, when the entry pages are too many
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Entry pages whose names one n<G>.js holds.
constexpr std::uint32_t SITE_GROUP_PAGES = 64;

struct file_match;
struct sym_walk;

// A failure to write a file of the site: the path and the system's reason.
struct site_error {
    std::string path;
    std::string why;
};

// A listing page as its file is read.
struct site_listing {
    std::string html;
    int lines = 0;
};

// Starts the listing of the file the report names `name`.
void listing_begin(site_listing& l, std::string_view name);
// Adds the file's next line, as read (its line feed, if any, is not shown).
void listing_line(site_listing& l, std::string_view text);
// Writes the page as s<number>.html in `dir`; false, with `err` set, when
// it cannot.
bool listing_end(site_listing& l, const std::string& dir, std::uint32_t number, site_error& err);

// One file read, as the site names it.
struct site_file {
    std::string name;      // as the report names it: the listing's title
    std::string path;      // as it was opened: the file index groups by its directory
    std::uint32_t listing; // its page is s<listing>.html
    int lines;             // on that page
};

// A file's names and their line numbers, kept when its cross reference is
// done (separate mode, where each file's table is dropped after it).
struct site_names {
    std::string keys;                  // 2 * token_width characters each
    std::vector<std::uint32_t> counts; // beside keys
    std::vector<int> lines;            // all of them, key after key
};

struct site_writer {
    std::string dir;                    // ends with "/"
    std::vector<site_file> files;       // in the order read
    std::vector<site_names> kept;       // separate mode: beside files
    std::vector<char> listings;         // by number: written this run
    std::vector<std::string> row_heads; // beside files: the start of their rows in entries
    std::uint32_t entry_pages = 0;      // x<N>.html written
    std::uint32_t name_pages = 0;       // m<N>.html written
    std::uint32_t file_pages = 0;       // f<N>.html written
    std::size_t names_total = 0;        // entries of the run
    std::atomic<std::size_t> names_written{0};
    std::size_t files_matched = 0; // so far
    bool progress = false;         // a progress line on the terminal
    bool progress_shown = false;
    std::chrono::steady_clock::time_point progress_at{};
};

// Makes the directory, unless it exists; a failure is fatal.
void site_open(site_writer& s, const std::string& dir);
// Fatal: a file of the site could not be written.
[[noreturn]] void site_failed(const site_error& err);

// A file was read (in the order of the run) and its listing written.
void site_file_read(site_writer& s, const file_match& m, std::uint32_t listing, int lines);
// Tells how far the site is, on a terminal, at most a few times a second.
void site_progress(site_writer& s, bool now = false);

// Copies the names and lines of one file's walk (separate mode).
void site_keep(site_names& out, const sym_walk& walk);

// Writes the entry pages and the name index: of a combined run's walk, or
// (separate mode) of the names kept of every file, in the report's order of
// names, then in the order of the files.
void site_write_walk(site_writer& s, const sym_walk& walk);
void site_write_kept(site_writer& s);
// Writes the file index, the shared files, and removes the files of an
// older site that this one did not write.
void site_finish(site_writer& s);
