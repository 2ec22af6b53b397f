// The scanning rules of C text as vok applies them, written out again
// from the rules themselves for the fuzz targets to hold the program to:
// next_ident() must return what next() returns, one identifier at a time.
#pragma once

#include "fuzz_check.h"

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct scan_model {
    std::string line; // the line as the model has blanked it
    std::size_t pos = 0;
    int in_comment = 0;
    std::size_t sym_len = 8;
    int pages = 0; // form feeds blanked with the listing on
    bool listing = false;

    unsigned char at(std::size_t i) const
    {
        return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
    }

    // The next identifier of the line into `tok`; false at the end.
    bool next(std::string& tok)
    {
        std::size_t p = pos;
        for (;;) {
            unsigned char c = at(p);
            if (c == 0) return false;
            if (c == '\f') {
                line[p] = ' ';
                c = ' ';
                if (listing) ++pages;
            }
            if (in_comment) {
                // Up to and past the next "*"; a "/" right after it ends the
                // comment and is then scanned as ordinary text.
                while (at(p) != 0) {
                    bool star = at(p) == '*';
                    ++p;
                    if (star) break;
                }
                if (at(p) == '/') in_comment = 0;
                continue;
            }
            if (ident_start(c) || c == '#') {
                std::string word;
                do {
                    if (word.size() < sym_len) word.push_back(char(at(p)));
                    ++p;
                } while (ident_char(at(p)));
                if (c != '#') {
                    if (reserved(word)) continue;
                    std::size_t q = p;
                    while (at(q) == ' ') ++q;
                    tok = word;
                    if (at(q) == '(') tok += "()";
                    tok.resize(sym_len + 2, ' ');
                    pos = q;
                    return true;
                }
                if (word == "#include") {
                    while (at(p) == ' ') ++p;
                    if (at(p) == 0) continue;
                    unsigned char d = at(p++);
                    while (at(p) != 0 && at(p) != d) ++p;
                }
                continue;
            }
            if (c == '/') {
                ++p;
                if (at(p) == '*') in_comment = 1;
                continue;
            }
            if (c == '"' || c == '\'') {
                for (;;) {
                    ++p;
                    if (at(p) == c || at(p) == 0) break;
                    if (at(p) == '\\' && at(p + 1) != 0) ++p;
                }
                if (at(p) != 0) ++p;
                continue;
            }
            if (c >= '0' && c <= '9') {
                do ++p;
                while (ident_char(at(p)));
                continue;
            }
            ++p;
        }
    }
};

// The lines a text stream must yield from the bytes of a file: CR LF
// gives LF, a Ctrl-Z ends the file; a NUL ends a line's text but not the
// line, which keeps its line feed.
inline std::vector<std::string> text_lines(std::string_view p)
{
    std::string text;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == 26) break;
        if (p[i] == '\r' && i + 1 < p.size() && p[i + 1] == '\n') continue;
        text.push_back(p[i]);
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t stop = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(start, stop - start);
        std::size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            line.resize(nul);
            if (nl != std::string::npos) line.push_back('\n');
        }
        lines.push_back(line);
        start = stop;
    }
    return lines;
}

} // namespace fuzz
