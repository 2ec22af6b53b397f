// Print spooling: the finished report goes to the print queue.  The FCB of
// the submission, print_fcb, is spool's own: make_fcb fills it, and the
// driver, through spool_output, is the only one to spool.
#pragma once

#include "platform/platform.h"

#include <array>
#include <string>
#include <string_view>

extern dos_fcb print_fcb;

// Hands the finished report `path` to the print queue, and says how it went.
void spool_output(const std::string& path);
int spool_submit(std::string_view name);
// Fills print_fcb for `name`; null when the name holds no file name.
dos_fcb* make_fcb(std::string_view name);
// The 11-character name and extension field of an FCB.
std::array<char, 11> fcb_name(std::string_view text);
