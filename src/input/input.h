// Input files: patterns, the directory search, the open input file, and
// the report file.
#pragma once

#include "platform/platform.h"

#include <string>

extern std::string in_pattern;        // the input word followed by ".c"
extern std::string first_base;        // first match of the latest word, before its first "."
extern std::string out_path;          // the report's name
extern thread_local char file_tag[9]; // current file's base name, blank-filled to 8
extern text_out out_stream;
extern int skipped_files;      // later matches that could not be opened or read
extern std::string found_name; // the current match, no directory part
extern std::string in_path;    // how it was opened: directory part + found_name

// False when nothing matches the word or its first match cannot be read.
bool open_first(const char* word);
// The next match of the word: found_name, in_path, file_tag and the listing
// heading are set; the file is opened by whoever reads it, who then tells
// the outcome, in the order of the matches.
bool next_file();
void file_opened(const char* tag);
void file_not_opened(const std::string& path);
void open_output(const char* name);

// Reads the next line of `in` into line_buf.
bool read_line(text_in& in);

// Closes the report; false when it lost bytes.
bool close_files();
