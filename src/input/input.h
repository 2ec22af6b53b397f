// Input files: patterns, the directory search, the open input file, and
// the report file.
#pragma once

#include "platform/platform.h"

#include <string>

extern std::string in_pattern; // the input word followed by ".c"
extern std::string first_base; // first match of the latest word, before its first "."
extern std::string out_path;   // the report's name
extern char file_tag[9];       // current file's base name, blank-filled to 8
extern text_out out_stream;
extern int skipped_files; // later matches that could not be opened

void open_first(const char* word);
bool next_file();
void open_output(const char* name);

// Reads the next line of the current file into line_buf.
bool read_line();

// Closes the input file and the report; false when the report lost bytes.
bool close_files();
