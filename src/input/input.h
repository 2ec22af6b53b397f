// Input files: the words' patterns, the directory search and the matches it
// yields in order, the lines of an open file, and the files passed over.
// The search and the count of files passed over are private to input.cpp;
// the file pass drives them, and the driver reads the count at the end.
#pragma once

#include "platform/platform.h"

#include <string>

// One matched file, as the search yields it.
struct file_match {
    std::string path; // how it is opened: directory part + name
    std::string name; // for the listing heading: no directory part (-m: the path)
    char tag[9];      // base name before its first "." (-m: name), blank-filled to 8
    int error = 0;    // -m: a directory that could not be searched, and why
    dir_ref dir;      // the directory searched, while kept open: name is opened in it
    // The word's first match, opened already where its directory is kept
    // open: whoever reads it takes it over.
    std::shared_ptr<text_in> opened;
};

// Starts a run afresh: no word searched, no file passed over.
void input_reset();

// False when nothing matches the word or its first match cannot be read.
bool open_first(const char* word);
// The next match of the word.  The file is opened by whoever reads it,
// who then tells the outcome, in the order of the matches.
bool next_file(file_match& m);
// The word given to open_first matched nothing that could be read; what
// failed, and why, is said first.
[[noreturn]] void no_match();

// The report's name: `out_name`, or the base of the first match of the
// latest word, with ".ref" appended.
std::string report_name(const char* out_name);

void file_opened(const file_match& m);
// A file could not be opened, or not read to its end (`error` says why):
// said on the error stream, and counted.
void file_not_opened(const std::string& path, int error);
void file_not_read(const std::string& path, int error);
// A match that is the report itself is passed over, and said so.
void file_is_report(const std::string& path);
// Files passed over since input_reset().
int skipped_files();

// The next line of `in`, in place in its buffer (see text_line), with its
// LF if it had one.
bool read_line(text_in& in, text_line& line);
// read_line in two steps: text_read_line gives the line as in the file,
// this then ends its text at its first NUL, keeping its line end.
void cut_at_nul(text_line& line);
