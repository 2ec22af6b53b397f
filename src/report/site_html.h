// The HTML of the web site: escaping source text and paths, the ids of
// entries, the frame every page shares, and the shared style sheet and
// script.  Plain functions of their arguments; nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends `text` as HTML text: "<" and "&" as references, a carriage return
// (which a parser would turn into a line end) as "&#13;", a NUL byte (which
// no HTML text can hold) as U+2400, the picture of NUL; every other byte as
// it is, tabs and form feeds included.
void html_text(std::string& out, std::string_view text);

// The same inside a double-quoted attribute value: a '"' as "&quot;" too.
void html_attr(std::string& out, std::string_view text);

// Appends the id of the entry of `token` (an identifier as the report shows
// it, "()" included, no blanks): "e-", then the name, each "$" as "-d" and a
// final "()" as "-f".  Names that differ only in case keep distinct ids.
void entry_id(std::string& out, std::string_view token);

// A token without its blank fill.
std::string_view token_shown(const char* token, std::size_t width);

// Appends `v` in decimal.
void append_num(std::string& out, std::uint64_t v);

// The start of every page: doctype, title, the shared style sheet and
// script, the bar with the links home and to the names, and the search box;
// `body_class` tells the script what the page holds.
void page_start(std::string& out, std::string_view title, std::string_view body_class);
void page_end(std::string& out);

// The site's fixed files, written as they are.
extern const std::string_view SITE_CSS;
extern const std::string_view SITE_JS;
