// The driver: a run from the command words to the exit status.  It owns the
// order of a run (options, file pass, spooling, closing the report); the
// file pass owns the reading threads and the jobs they share.
#pragma once

[[noreturn]] void usage();

// Reads the option words (clearing them in `words`) into `settings`.
// A null entry is a word already consumed.
void option_pass(int count, const char** words);

// Reads every file the words match into the report; true when a report
// was created.
bool run_file_pass(int count, const char** words);

int vok_main(int argc, char** argv);
