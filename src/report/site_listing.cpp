// The listing pages of the web site: a file's lines, each in an element of
// its own with id "L<n>", as plain escaped text; the script finds the word
// under a click, so the page holds no markup per identifier.
#include "report/site.h"
#include "report/site_html.h"

#include "platform/platform.h"

#include <cstring>

void listing_begin(site_listing& l, std::string_view name)
{
    l.html.clear();
    l.lines = 0;
    page_start(l.html, name, "src");
    l.html += "<main><h1>";
    html_text(l.html, name);
    l.html += "</h1><ol class=\"src\">";
}

void listing_line(site_listing& l, std::string_view text)
{
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    ++l.lines;
    // A line's end tag may be left out: the next <li> closes it.
    l.html += "<li id=L";
    append_num(l.html, std::uint64_t(l.lines));
    // A form feed starts a page of the report's listing: a rule here.
    if (std::memchr(text.data(), '\f', text.size())) l.html += " class=f";
    l.html += '>';
    html_text(l.html, text);
}

bool listing_end(site_listing& l, const std::string& dir, std::uint32_t number, site_error& err)
{
    l.html += "</ol></main>";
    page_end(l.html);
    std::string path = dir + "s";
    append_num(path, number);
    path += ".html";
    bool ok = write_whole_file(path, l.html, err.why);
    if (!ok) err.path = path;
    std::string().swap(l.html);
    return ok;
}
