// The driver: a run from the command words to the exit status.  It owns the
// order of a run (options, file pass, spooling, closing the report); the
// file pass (file_pass.h) owns the reading threads and the jobs they
// share, and read_file.h the reading of one file.
#pragma once

[[noreturn]] void usage();

// Reads the option words (clearing them in `words`) into `settings`.
// A null entry is a word already consumed.
void option_pass(int count, const char** words);

int vok_main(int argc, char** argv);
