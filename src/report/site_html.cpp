// The HTML of the web site: escaping, ids, the page frame, and the shared
// style sheet and script.
#include "report/site_html.h"

#include <cstring>

namespace {

// Eight bytes at a time, as one number: whether any is one that HTML text
// cannot hold as it is.  A byte is zero in x exactly when its high bit is
// set in (x - 0x01..01) & ~x & 0x80..80.
constexpr std::uint64_t ONES = 0x0101010101010101u;
// The high bit of each byte. zero_bytes keeps these bits alone, so its result is a set of marks,
// not a count or a position.
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Good only for asking whether the result is zero. A borrow out of a zero byte can also mark a
// 0x01 byte just above it: the low bytes 01 00 both come out marked. With no zero byte there is no
// borrow and no mark, since ~x clears a byte of 0x80 or more, and one from 0x01 to 0x7F stays
// below 0x80 after the subtraction.
std::uint64_t zero_bytes(std::uint64_t x) { return (x - ONES) & ~x & HIGHS; }

// Must catch each character that special() accepts: one missing here would be skipped eight bytes
// at a time and reach the page unescaped. One too many would cost only time, as next_special then
// goes on byte by byte.
bool any_special(std::uint64_t w)
{
    // XOR with eight copies of a character makes zero the bytes equal to it: '<' is 0x3C, and 0x3C
    // ^ 0x3C is 0. The first term has no XOR because it looks for NUL itself.
    return (zero_bytes(w) | zero_bytes(w ^ (ONES * '<')) | zero_bytes(w ^ (ONES * '&')) |
            zero_bytes(w ^ (ONES * '\r'))) != 0;
}

// A character added here needs its own case in html_text, whose default writes the sign for NUL.
// '>' and the double quote pass unchanged, as text between tags can hold them; html_attr deals
// with the quote.
bool special(char c) { return c == '<' || c == '&' || c == '\r' || c == '\0'; }

// The first byte from p on that must be escaped, or end.
const char* next_special(const char* p, const char* end)
{
    // Runs only while eight bytes are left, so that the copy does not read past end. The byte loop
    // below takes the shorter rest, and also finds the exact place within a word that stopped this
    // loop.
    for (std::uint64_t w; end - p >= 8; p += 8) {
        // Copied because p may have any alignment. The machine's byte order does not matter: the
        // test asks whether a special byte is in the word, not where.
        std::memcpy(&w, p, 8);
        if (any_special(w)) break;
    }
    while (p < end && !special(*p)) ++p;
    return p;
}

} // namespace

// Appends, so that a page can be built up in one string. Runs of plain characters are copied
// whole: for a<b it adds "a", then the reference for '<', then "b". The text must be raw, since
// text already escaped would have its '&' escaped again. Empty text adds nothing.
void html_text(std::string& out, std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* q = next_special(p, end);
        out.append(p, std::size_t(q - p));
        // The rest held nothing to escape, and at end there is no character for the switch to
        // read.
        if (q == end) break;
        switch (*q) {
        case '<': out += "&lt;"; break;
        case '&': out += "&amp;"; break;
        // An HTML parser turns a raw carriage return into a line feed; the numeric reference keeps
        // it.
        case '\r': out += "&#13;"; break;
        // Only NUL gets here, by the set in special(). HTML cannot hold it even as a reference, so
        // a visible sign takes its place, written as the UTF-8 that page_start declares.
        default: out += "\xE2\x90\x80"; break; // U+2400
        }
        p = q + 1;
    }
}

// For a value the caller puts between double quotes; a single quote is not escaped. The text is
// split at its double quotes and each piece goes through html_text, so '<' and '&' are escaped
// too, while the references added for the quotes are not escaped again.
void html_attr(std::string& out, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t q; (q = text.find('"', from)) != std::string_view::npos; from = q + 1) {
        html_text(out, text.substr(from, q - from));
        out += "&quot;";
    }
    // The piece after the last quote, or the whole text if it has none. When the text ends with a
    // quote, from equals its size, which substr accepts, giving an empty piece.
    html_text(out, text.substr(from));
}

// Must give the same id as entryId in SITE_JS, or links made by the script miss their entry. '-'
// is not a character of names, so the codes cannot clash with one: a$ gives e-a-d, ad gives e-ad,
// and main() gives e-main-f. Nothing is escaped here.
void entry_id(std::string& out, std::string_view token)
{
    out += "e-";
    // The size is tested first because substr throws when its start lies past the end, as size - 2
    // would after wrapping round for a shorter token.
    bool call = token.size() >= 2 && token.substr(token.size() - 2) == "()";
    if (call) token.remove_suffix(2);
    for (char c : token) {
        if (c == '$')
            out += "-d";
        else
            out += c;
    }
    if (call) out += "-f";
}

// Takes a token padded with blanks to a fixed width, with no terminator needed: "main" and four
// blanks at width 8 gives "main". A token of blanks alone gives an empty view.
std::string_view token_shown(const char* token, std::size_t width)
{
    while (width > 0 && token[width - 1] == ' ') --width;
    // A view into the caller's characters, not a copy: it is valid only as long as they are.
    return std::string_view(token, width);
}

void append_num(std::string& out, std::uint64_t v)
{
    // Room enough: the largest 64-bit value has 20 digits.
    char d[24];
    int n = 0;
    // The digits come out last first, 305 as 5, 0, 3, and the loop below turns them round. The
    // test is at the end so that 0 still gives one digit.
    do d[n++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    while (n > 0) out += d[--n];
}

// Leaves the body open: the caller adds the main element, then calls page_end. The links are
// relative, so the pages must lie in one directory with the style sheet and script.
void page_start(std::string& out, std::string_view title, std::string_view body_class)
{
    out += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    html_text(out, title);
    out += "</title><link rel=\"stylesheet\" href=\"vok.css\"><script src=\"vok.js\" defer>"
           "</script></head>\n<body class=\"";
    // Put in unescaped, unlike the title, so it must be a plain class name. The style sheet uses
    // it: "names" takes the bullets off the lists of the name index.
    out += body_class;
    // SITE_JS depends on this markup: it knows the form by the id q, reads the input by its name
    // q, and writes its messages into the output element. Without the script, submitting just
    // opens names.html.
    out += "\"><header><a href=\"index.html\">Files</a> <a href=\"names.html\">Names</a> "
           "<form id=\"q\" action=\"names.html\"><input name=\"q\" placeholder=\"Name or prefix\" "
           "autocomplete=\"off\" spellcheck=\"false\"> <output></output></form></header>\n";
}

void page_end(std::string& out) { out += "\n</body></html>\n"; }

// The selectors must match the markup the page writers produce: class e for an entry, d for a row
// with a definition, more for the link to a continued entry. Line numbers in a listing come from a
// CSS counter, not from text, so they stay out of what a reader selects and copies.
const std::string_view SITE_CSS = R"css(/* vok: the web site's one style sheet. */
body { margin: 0; font-family: sans-serif; }
header { position: sticky; top: 0; z-index: 1; background: #eef1f5;
         border-bottom: 1px solid #c8ced6; padding: .35em 1em; }
header a { margin-right: 1em; }
header form { display: inline; }
header input { width: 16em; font-family: monospace; }
header output { color: #a33; margin-left: .5em; }
main { padding: .5em 1em 2em; }
h1 { font-size: 1.15em; font-family: monospace; font-weight: normal; margin: .4em 0; }
h2 { font-size: 1em; margin: 1em 0 .2em; }
:target { scroll-margin-top: 3em; }
ol.src { list-style: none; counter-reset: l; margin: 0; padding: 0;
         font-family: monospace; white-space: pre; tab-size: 8; -moz-tab-size: 8; }
ol.src li { counter-increment: l; cursor: text; }
ol.src li::before { content: counter(l); display: inline-block; width: 7ch;
                    padding-right: 1ch; text-align: right; color: #8a8f96;
                    user-select: none; cursor: pointer; }
ol.src li.f { border-top: 1px dashed #8a8f96; margin-top: .3em; padding-top: .3em; }
ol.src li:target { background: #fff3b0; }
.e { font-family: monospace; border-left: 3px solid transparent; padding: 0 .5em .3em;
     margin: 0 0 .3em; }
.e h2 { font-family: monospace; margin: .6em 0 .1em; }
.e p { margin: 0 0 0 2ch; text-indent: -2ch; overflow-wrap: anywhere; cursor: pointer; }
.e p.d::after { content: " (defined here)"; color: #8a8f96; }
.e p b { color: #1f4f99; }
.e p.more { cursor: auto; }
.e:target { background: #fff8d6; border-left-color: #d9a400; }
.dir h2 { font-family: monospace; font-weight: normal; }
.dir ul, .names ul { list-style: none; padding-left: 1em; margin: .2em 0; font-family: monospace; }
)css";

// names.js and the group files call vok.top and vok.group, so those names and their argument
// shapes must match write_name_lists. find picks the group by binary search on last names, then
// reads on while keys are equal, even into the next group, because sortKey makes Foo, foo and
// foo() alike; wanted then decides by exact spelling. Names are cut to symLen first: at 8, a click
// on initialize before a parenthesis looks for initiali(), then initiali. sortKey must follow the
// order of the entries, or the binary search goes astray.
const std::string_view SITE_JS =
    R"js(// vok: the web site's one script.  A click on a name in a listing goes to
// its entry, a click on a line number to that line; a click on a number of
// an entry goes to the line in the file's listing; the search box finds a
// name or the first name with a prefix.  The name index is loaded as
// scripts (names.js, then the n<G>.js it points to), so that the site works
// from file:// with no server.
"use strict";
var vok = (function () {
    var top = null, symLen = 8, groups = {}, loads = {};

    // The report's order: names without case and "()", then as written.
    function sortKey(t) {
        return t.replace(/[()]/g, "").replace(/[A-Z]/g, function (c) { return c.toLowerCase(); });
    }
    function entryId(t) {
        return "e-" + t.replace(/\(\)$/, "").replace(/\$/g, "-d") + (/\(\)$/.test(t) ? "-f" : "");
    }

    // Loads script `src` once; then(data) when ready() gives its data (or
    // null when it could not be loaded).
    function need(src, ready, then) {
        if (ready()) { then(ready()); return; }
        var q = loads[src];
        if (!q) {
            q = loads[src] = [];
            var s = document.createElement("script");
            s.src = src;
            s.onload = s.onerror = function () {
                delete loads[src];
                q.forEach(function (f) { f(ready()); });
            };
            document.head.appendChild(s);
        }
        q.push(then);
    }
    function withTop(then) { need("names.js", function () { return top; }, then); }
    function withGroup(g, then) { need("n" + g + ".js", function () { return groups[g]; }, then); }

    // The first group whose last name does not sort before `key`.
    function groupFor(key) {
        var lo = 0, hi = top.length;
        while (lo < hi) {
            var mid = (lo + hi) >> 1;
            if (sortKey(top[mid][1]) < key) lo = mid + 1; else hi = mid;
        }
        return lo;
    }

    // Finds the entry of one of the tokens `wanted` (in order of
    // preference), or else, unless `exact`, the first entry whose name
    // begins with `prefix`; then(page, token), or then(null).
    function find(prefix, wanted, exact, then) {
        var key = sortKey(prefix), first = null, best = null, rank = wanted.length;
        function finish() {
            if (best) then(best[0], best[1]);
            else if (!exact && first && sortKey(first[1]).lastIndexOf(key, 0) === 0)
                then(first[0], first[1]);
            else then(null);
        }
        function step(gi) {
            if (gi >= top.length) { finish(); return; }
            withGroup(top[gi][0], function (pages) {
                if (!pages) { then(null); return; }
                for (var i = 0; i < pages.length; i++) {
                    var toks = pages[i][1];
                    for (var j = 0; j < toks.length; j++) {
                        var k = sortKey(toks[j]);
                        if (k < key) continue;
                        if (!first) first = [pages[i][0], toks[j]];
                        if (k !== key) { finish(); return; }
                        var r = wanted.indexOf(toks[j]);
                        if (r >= 0 && r < rank) { best = [pages[i][0], toks[j]]; rank = r; }
                    }
                }
                step(gi + 1);
            });
        }
        withTop(function (t) {
            if (!t) { then(null); return; }
            step(groupFor(key));
        });
    }

    function go(page, tok) { location.href = "x" + page + ".html#" + entryId(tok); }

    // The word under a point: the text node, the word's start and end.
    function wordAt(x, y) {
        var node, off;
        if (document.caretPositionFromPoint) {
            var p = document.caretPositionFromPoint(x, y);
            if (!p) return null;
            node = p.offsetNode; off = p.offset;
        } else if (document.caretRangeFromPoint) {
            var r = document.caretRangeFromPoint(x, y);
            if (!r) return null;
            node = r.startContainer; off = r.startOffset;
        } else {
            return null;
        }
        if (!node || node.nodeType !== 3) return null;
        var t = node.data, s = off, e = off, w = /[A-Za-z0-9_$]/;
        while (s > 0 && w.test(t.charAt(s - 1))) s--;
        while (e < t.length && w.test(t.charAt(e))) e++;
        if (s === e) return null;
        return { node: node, text: t, start: s, end: e, word: t.slice(s, e) };
    }

    // Where a line's text begins: left of it is its number.
    function textLeft(li) {
        var n = li.firstChild;
        if (!n || n.nodeType !== 3 || !n.data.length) return Infinity;
        var r = document.createRange();
        r.setStart(n, 0);
        r.setEnd(n, 1);
        return r.getBoundingClientRect().left;
    }

    function clickListing(ev, li) {
        if (ev.clientX < textLeft(li)) { location.hash = "#" + li.id; return; }
        var w = wordAt(ev.clientX, ev.clientY);
        if (!w || w.node.parentNode !== li || /^[0-9]/.test(w.word)) return;
        var call = /^[ \t\f]*\(/.test(w.text.slice(w.end));
        withTop(function (t) {
            if (!t) return;
            var cut = w.word.slice(0, symLen);
            var wanted = call ? [cut + "()", cut] : [cut, cut + "()"];
            find(cut, wanted, true, function (page, tok) { if (page !== null) go(page, tok); });
        });
    }

    function clickEntry(ev, row) {
        var a = row.querySelector("a"), w = wordAt(ev.clientX, ev.clientY);
        if (!a || !w || !/^[0-9]+$/.test(w.word)) return;
        var at = w.node.parentNode; // the row, or the <b> of a definition in it
        if (at !== row && at.parentNode !== row) return;
        location.href = a.getAttribute("href") + "#L" + w.word;
    }

    function search(form) {
        var out = form.querySelector("output"), q = form.q.value.trim();
        out.textContent = "";
        if (!q) return;
        var name = q.replace(/\(\)$/, "");
        if (!/^[A-Za-z0-9_$]+$/.test(name)) { out.textContent = "Not a name: " + q; return; }
        withTop(function (t) {
            if (!t) { out.textContent = "The name index is missing"; return; }
            var cut = name.slice(0, symLen);
            var wanted = /\(\)$/.test(q) ? [cut + "()", cut] : [cut, cut + "()"];
            find(cut, wanted, false, function (page, tok) {
                if (page === null) out.textContent = "No name begins with " + q;
                else go(page, tok);
            });
        });
    }

    document.addEventListener("click", function (ev) {
        if (ev.button !== 0 || ev.target.closest("a, header")) return;
        var sel = window.getSelection();
        if (sel && !sel.isCollapsed) return; // a selection, not a click
        var li = ev.target.closest("ol.src li");
        if (li) { clickListing(ev, li); return; }
        var row = ev.target.closest(".e p");
        if (row) clickEntry(ev, row);
    });
    document.addEventListener("submit", function (ev) {
        if (ev.target.id !== "q") return;
        ev.preventDefault();
        search(ev.target);
    });

    return {
        top: function (len, list) { symLen = len; top = list; },
        group: function (g, pages) { groups[g] = pages; },
        find: find,
        entryId: entryId
    };
})();
)js";
