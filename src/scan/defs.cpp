// The definition recogniser of today's C.  Tokens become atoms (a
// punctuator, a keyword by its role, an identifier with its place); the
// atoms of a statement that may declare something are kept until it ends,
// and are then read as a declaration: its specifiers, then each declarator
// and the name it declares.  A statement that turns out to be an
// expression is passed over without keeping its atoms.
//
// Most tokens stand in parts passed over (expressions, conditions,
// initializers): there a run of punctuation is read byte by byte for its
// brackets and ends alone, and a name is looked at only where it may be a
// cast's type.  These short paths, and those of the commonest turns of a
// statement, do exactly what atom() would do with the same tokens.
#include "scan/defs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// ---- atoms ---------------------------------------------------------------

enum code : std::uint8_t {
    A_NONE,
    A_IDENT,
    // keywords (and a few identifiers of compilers) by their role
    A_TYPEDEF,
    A_EXTERN,
    A_STORAGE,    // static, auto, thread_local, constexpr
    A_REGISTER,   // the one storage class a K&R parameter may have
    A_QUAL,       // const, volatile, restrict, inline, _Noreturn
    A_TYPE,       // int, char, ...
    A_SUE,        // struct, union
    A_ENUM,       // enum
    A_TYPE_GROUP, // typeof, _BitInt, _Atomic: a type whose parenthesised part is passed over
    A_GROUP,      // alignas, __attribute__, __declspec, _Pragma: passed over with their group
    A_ASM,        // asm: its qualifiers and group passed over
    A_IGNORED,    // __extension__
    A_FOR,
    A_CONTROL, // if, while, switch
    A_ELSE_DO, // else, do
    A_CASE,    // case, default
    A_JUMP,    // return, goto, break, continue
    A_STMT,    // static_assert, __label__: a statement that defines nothing
    A_VALUE,   // a number, a literal, sizeof, true ...: part of an expression
    // punctuators
    A_LPAREN,
    A_RPAREN,
    A_LBRACK,
    A_RBRACK,
    A_LBRACE,
    A_RBRACE,
    A_SEMI,
    A_COMMA,
    A_ASSIGN,
    A_STAR,
    A_COLON,
    A_QUEST,
    A_ELLIPSIS,
    A_ATTR_OPEN, // "[["
    A_OP,        // any other operator
    // parts already read
    A_ARRAY, // "[...]"
    A_BODY,  // "{...}" of a struct, union or enum
};

// An identifier that looks like a macro (all capitals): beside another
// name in one declarator, it is taken for an attribute.
constexpr std::uint8_t MACRO_LIKE = 1;
// An identifier in the space C keeps for the implementation ("__x"),
// where the attribute macros of system code live ("__read_mostly",
// "__initdata"): beside a name of another kind, that one is declared.
constexpr std::uint8_t RESERVED = 2;

struct ident_info {
    int* place = nullptr;
    std::uint32_t hash = 0;
    std::uint8_t flags = 0;
};

std::uint8_t keyword_role(std::string_view k)
{
    static const std::pair<std::string_view, std::uint8_t> roles[] = {
        {"typedef", A_TYPEDEF},
        {"extern", A_EXTERN},
        {"static", A_STORAGE},
        {"auto", A_STORAGE},
        {"thread_local", A_STORAGE},
        {"_Thread_local", A_STORAGE},
        {"constexpr", A_STORAGE},
        {"register", A_REGISTER},
        {"const", A_QUAL},
        {"volatile", A_QUAL},
        {"restrict", A_QUAL},
        {"inline", A_QUAL},
        {"_Noreturn", A_QUAL},
        {"struct", A_SUE},
        {"union", A_SUE},
        {"enum", A_ENUM},
        {"typeof", A_TYPE_GROUP},
        {"typeof_unqual", A_TYPE_GROUP},
        {"_BitInt", A_TYPE_GROUP},
        {"_Atomic", A_TYPE_GROUP},
        {"alignas", A_GROUP},
        {"_Alignas", A_GROUP},
        {"for", A_FOR},
        {"if", A_CONTROL},
        {"while", A_CONTROL},
        {"switch", A_CONTROL},
        {"else", A_ELSE_DO},
        {"do", A_ELSE_DO},
        {"case", A_CASE},
        {"default", A_CASE},
        {"return", A_JUMP},
        {"goto", A_JUMP},
        {"break", A_JUMP},
        {"continue", A_JUMP},
        {"static_assert", A_STMT},
        {"_Static_assert", A_STMT},
        {"sizeof", A_VALUE},
        {"alignof", A_VALUE},
        {"_Alignof", A_VALUE},
        {"_Generic", A_VALUE},
        {"true", A_VALUE},
        {"false", A_VALUE},
        {"nullptr", A_VALUE},
    };
    for (const auto& [word, role] : roles)
        if (word == k) return role;
    return A_TYPE; // the rest name types: void, char, int, _Bool, _Decimal32 ...
}

const auto keyword_roles = [] {
    std::array<std::uint8_t, MODERN_KEYWORDS> t{};
    for (std::size_t i = 0; i < MODERN_KEYWORDS; ++i) t[i] = keyword_role(modern_keywords[i]);
    return t;
}();

// The first n bytes of a word, for n of 0 to 8.
const auto first_bytes = [] {
    std::array<std::uint64_t, 9> t{};
    for (std::size_t n = 0; n <= 8; ++n) std::memset(&t[n], 0xff, n);
    return t;
}();

// A name's text, hashed; never 0.  It is read eight bytes at a time, the
// last eight whole: the scan's line has room after it.
[[gnu::always_inline]] inline std::uint32_t hash_name(const char* p, std::size_t n)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    std::uint64_t h = ((w & first_bytes[std::min<std::size_t>(n, 8)]) ^ n) * 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 8; i < n; i += 8) {
        std::memcpy(&w, p + i, 8);
        w &= first_bytes[std::min<std::size_t>(8, n - i)];
        h = (h ^ (h >> 29) ^ w) * 0xc2b2ae3d27d4eb4full;
    }
    h ^= h >> 32;
    return std::uint32_t(h) | 1;
}

bool macro_like(const char* p, std::size_t n)
{
    if (n < 2) return false;
    bool letter = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c >= 'a' && c <= 'z') return false;
        letter = letter || (c >= 'A' && c <= 'Z');
    }
    return letter;
}

[[gnu::always_inline]] inline std::uint8_t ident_flags(const char* p, std::size_t n)
{
    const bool reserved = n > 2 && p[0] == '_' && p[1] == '_';
    return std::uint8_t((macro_like(p, n) ? MACRO_LIKE : 0) | (reserved ? RESERVED : 0));
}

// Identifiers that compilers give a meaning, as the keywords they stand
// for.
struct special_name {
    std::string_view name;
    std::uint8_t code;
};

constexpr special_name special_names[] = {
    {"__attribute__", A_GROUP},
    {"__attribute", A_GROUP},
    {"__declspec", A_GROUP},
    {"_Pragma", A_GROUP},
    {"asm", A_ASM},
    {"__asm", A_ASM},
    {"__asm__", A_ASM},
    {"__typeof__", A_TYPE_GROUP},
    {"__typeof", A_TYPE_GROUP},
    {"__extension__", A_IGNORED},
    {"__inline", A_QUAL},
    {"__inline__", A_QUAL},
    {"__restrict", A_QUAL},
    {"__restrict__", A_QUAL},
    {"__const", A_QUAL},
    {"__volatile", A_QUAL},
    {"__volatile__", A_QUAL},
    {"__signed", A_TYPE},
    {"__signed__", A_TYPE},
    {"__int128", A_TYPE},
    {"__auto_type", A_TYPE},
    {"__thread", A_STORAGE},
    {"__alignof__", A_VALUE},
    {"__alignof", A_VALUE},
    {"__label__", A_STMT},
};

constexpr int SPECIAL_BITS = 7;

struct special_slot {
    std::uint32_t hash = 0;
    std::uint8_t index = 0; // 1 + place in special_names
};

const auto special_table = [] {
    std::array<special_slot, 1u << SPECIAL_BITS> t{};
    for (std::size_t i = 0; i < std::size(special_names); ++i) {
        const std::string_view n = special_names[i].name;
        char buf[32] = {};
        std::memcpy(buf, n.data(), n.size());
        const std::uint32_t h = hash_name(buf, n.size());
        std::size_t s = h & ((1u << SPECIAL_BITS) - 1);
        while (t[s].index) s = (s + 1) & ((1u << SPECIAL_BITS) - 1);
        t[s] = {h, std::uint8_t(i + 1)};
    }
    return t;
}();

// The first bytes of the special names.
const auto special_first = [] {
    std::array<bool, 256> t{};
    for (const special_name& sn : special_names) t[static_cast<unsigned char>(sn.name[0])] = true;
    return t;
}();

[[gnu::noinline]] std::uint8_t special_code(const char* p, std::size_t n, std::uint32_t h)
{
    for (std::size_t s = h & ((1u << SPECIAL_BITS) - 1);;
         s = (s + 1) & ((1u << SPECIAL_BITS) - 1)) {
        const special_slot& slot = special_table[s];
        if (!slot.index) return A_IDENT;
        const special_name& sn = special_names[slot.index - 1];
        if (slot.hash == h && sn.name == std::string_view(p, n)) return sn.code;
    }
}

// A_IDENT, or the code of a special name.
[[gnu::always_inline]] inline std::uint8_t ident_code(const char* p, std::size_t n, std::uint32_t h)
{
    if (!special_first[static_cast<unsigned char>(p[0])]) return A_IDENT;
    return special_code(p, n, h);
}

// ---- the names this file shows to be types ---------------------------------

bool is_type(const defs_state& d, std::uint32_t h)
{
    if (d.types.empty()) return false;
    const std::size_t mask = d.types.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        if (d.types[i] == h) return true;
        if (d.types[i] == 0) return false;
    }
}

void add_type(defs_state& d, std::uint32_t h)
{
    if (is_type(d, h)) return;
    if (2 * (d.types_used + 1) > d.types.size()) {
        std::vector<std::uint32_t> old(d.types.empty() ? 256 : 2 * d.types.size(), 0);
        old.swap(d.types);
        d.types_used = 0;
        for (std::uint32_t x : old)
            if (x) add_type(d, x);
    }
    const std::size_t mask = d.types.size() - 1;
    std::size_t i = h & mask;
    while (d.types[i]) i = (i + 1) & mask;
    d.types[i] = h;
    ++d.types_used;
}

// ---- reading a declaration ---------------------------------------------------

using atom_t = defs_atom;

void define(defs_state& d, const atom_t& a)
{
    if (a.place) d.defined.push_back(a.place);
}

// The ")" that closes the "(" at a[i], or e.
int match_paren(const atom_t* a, int i, int e)
{
    int depth = 0;
    for (; i < e; ++i) {
        if (a[i].code == A_LPAREN) ++depth;
        if (a[i].code == A_RPAREN && --depth == 0) return i;
    }
    return e;
}

struct decl_specs {
    bool is_typedef = false;
    bool is_extern = false;
    bool has_type = false;
    int type_name = -1; // an identifier that names the type
};

bool starts_specs(std::uint8_t c)
{
    switch (c) {
    case A_TYPEDEF:
    case A_EXTERN:
    case A_STORAGE:
    case A_REGISTER:
    case A_QUAL:
    case A_TYPE:
    case A_SUE:
    case A_ENUM:
    case A_TYPE_GROUP: return true;
    default: return false;
    }
}

// After an identifier where a type may stand: it names the type when
// more of a declaration follows it.
bool type_follows(std::uint8_t next)
{
    return next == A_IDENT || next == A_STAR || starts_specs(next);
}

// Reads the specifiers from a[i]; returns where the declarators begin.
[[gnu::always_inline]] inline int parse_decl_specs(const atom_t* a, int i, int e, decl_specs& s)
{
    for (; i < e; ++i) {
        const std::uint8_t c = a[i].code;
        switch (c) {
        case A_TYPEDEF: s.is_typedef = true; break;
        case A_EXTERN: s.is_extern = true; break;
        case A_STORAGE:
        case A_REGISTER:
        case A_QUAL:
        case A_VALUE: // extern "C"
        case A_ARRAY:
        case A_BODY: break;
        case A_TYPE:
        case A_TYPE_GROUP: s.has_type = true; break;
        case A_SUE:
        case A_ENUM:
            s.has_type = true;
            if (i + 1 < e && a[i + 1].code == A_IDENT) ++i;
            break;
        case A_IDENT: {
            if (s.has_type) return i;
            const std::uint8_t next = i + 1 < e ? a[i + 1].code : std::uint8_t(A_NONE);
            // "T (*fp)(int)", and a typedef's "T (name)(int)".
            const bool paren =
                next == A_LPAREN && i + 2 < e && (a[i + 2].code == A_STAR || s.is_typedef);
            if (paren) {
                s.has_type = true;
                s.type_name = i;
                break;
            }
            // A type written by a macro: "ElfW(Sym) *p".
            if (next == A_LPAREN) {
                const int close = match_paren(a, i + 1, e);
                if (close + 1 < e && a[close + 1].code == A_STAR) {
                    s.has_type = true;
                    i = close;
                    break;
                }
            }
            if (!type_follows(next)) return i;
            // Before a keyword of the type, a name is an attribute macro
            // ("noinline int f"); before a name or "*", the type.
            if (next == A_IDENT || next == A_STAR || next == A_QUAL) {
                s.has_type = true;
                s.type_name = i;
            }
            break;
        }
        default: return i;
        }
    }
    return i;
}

struct declarator {
    int name = -1;
    bool function = false; // the name's own first suffix is a parameter list
    int open = -1;         // that list's "(" and ")"
    int close = -1;
    bool pointer = false; // a "*" stands between the name and what is around it
    bool qualified = false;
    bool grouped = false;  // the name is inside parentheses
    bool suffixed = false; // and a suffix follows them: "(*fp)(int)", "(*a)[4]"
};

// The declared name among identifiers written side by side (all but one
// of them are macros, before it or after it: "int __initdata x", "int x
// __initdata", "void *data UNUSED"): before "(", the last; else the first
// that looks like neither a macro nor a reserved name, else the first that
// does not look like a macro, or the first.
int choose_name(const atom_t* a, int b, int e, bool before_paren)
{
    if (e - b == 1 || before_paren) return e - 1;
    int plain = -1;
    for (int i = b; i < e; ++i) {
        if (a[i].flags & MACRO_LIKE) continue;
        if (!(a[i].flags & RESERVED)) return i;
        if (plain < 0) plain = i;
    }
    return plain >= 0 ? plain : b;
}

// A declarator inside parentheses ("(*fp)"): parse_declarator() with a
// frame of its own.
int parse_grouped(const defs_state& d, const atom_t* a, int i, int e, declarator& out);

// The direct part: a name (maybe beside attribute macros) or a
// parenthesised declarator; then its suffixes.
[[gnu::always_inline]] inline int parse_direct(const defs_state& d, const atom_t* a, int i, int e,
                                               declarator& out)
{
    bool own_suffix = false;
    if (i < e && a[i].code == A_IDENT) {
        int j = i;
        while (j < e && a[j].code == A_IDENT) ++j;
        const bool paren = j < e && a[j].code == A_LPAREN;
        out.name = choose_name(a, i, j, paren);
        own_suffix = true;
        i = j;
    } else if (i + 1 < e && a[i].code == A_LPAREN) {
        const std::uint8_t c = a[i + 1].code;
        const bool grouping = c == A_STAR || c == A_LPAREN || c == A_QUAL || c == A_GROUP ||
                              (c == A_IDENT && !is_type(d, a[i + 1].hash));
        const int close = match_paren(a, i, e);
        if (grouping) {
            out.grouped = true;
            parse_grouped(d, a, i + 1, close, out);
            // "(f)(void)": the parentheses only hold the name.
            own_suffix = out.name >= 0 && !out.pointer && !out.function;
        }
        i = std::min(close + 1, e);
    }
    for (; i < e; ++i) {
        if (a[i].code == A_ARRAY) {
            own_suffix = false;
            out.suffixed = out.grouped;
            continue;
        }
        if (a[i].code != A_LPAREN) break;
        out.suffixed = out.grouped;
        const int close = match_paren(a, i, e);
        if (own_suffix) {
            out.function = true;
            out.open = i;
            out.close = close;
            own_suffix = false;
        }
        i = close;
    }
    return std::min(i, e);
}

// A declarator from a[i]: "*"s and qualifiers, then the direct part.
// Identifiers before a "*" are attribute macros ("char __user *p").
[[gnu::always_inline]] inline int parse_declarator(const defs_state& d, const atom_t* a, int i,
                                                   int e, declarator& out)
{
    for (; i < e; ++i) {
        const std::uint8_t c = a[i].code;
        if (c == A_STAR) {
            out.pointer = true;
            continue;
        }
        if (c == A_QUAL || c == A_TYPE_GROUP) {
            out.qualified = true;
            continue;
        }
        if (c != A_IDENT) break;
        int j = i;
        while (j < e && a[j].code == A_IDENT) ++j;
        if (j >= e || a[j].code != A_STAR) break;
        i = j - 1;
    }
    return parse_direct(d, a, i, e, out);
}

[[gnu::noinline]] int parse_grouped(const defs_state& d, const atom_t* a, int i, int e,
                                    declarator& out)
{
    return parse_declarator(d, a, i, e, out);
}

// Splits [b, e) at the atoms `sep` outside parentheses; calls f(b, e) on
// each part.
template <typename F> void split(const atom_t* a, int b, int e, std::uint8_t sep, F f)
{
    int depth = 0, from = b;
    for (int i = b; i < e; ++i) {
        if (a[i].code == A_LPAREN) ++depth;
        if (a[i].code == A_RPAREN) --depth;
        if (depth == 0 && a[i].code == sep) {
            f(from, i);
            from = i + 1;
        }
    }
    f(from, e);
}

void learn_type(defs_state& d, const atom_t* a, const decl_specs& s)
{
    if (s.type_name >= 0) add_type(d, a[s.type_name].hash);
}

// The names a parameter declaration [b, e) declares: at most one.  A
// prototype's are not defined, but tell which names are types.
[[gnu::always_inline]] inline void define_parameter(defs_state& d, const atom_t* a, int b, int e,
                                                    bool define_it)
{
    // Beside others, a lone name is a type without a parameter name.
    if (e - b == 1 && a[b].code == A_IDENT) return;
    for (;;) {
        decl_specs s;
        const int i = parse_decl_specs(a, b, e, s);
        declarator dc;
        parse_declarator(d, a, i, e, dc);
        if (dc.name < 0) return;
        // "size_t ARG_UNUSED(n)", "ARG_UNUSED(int n)": a macro around the
        // parameter, which is read inside it (a lone name there too).
        if (dc.function && (a[dc.name].flags & MACRO_LIKE) && dc.close - dc.open > 1) {
            b = dc.open + 1;
            e = dc.close;
            continue;
        }
        if (define_it) define(d, a[dc.name]);
        learn_type(d, a, s);
        return;
    }
}

// True when (b, e) holds only names and commas: a K&R list of names.
bool name_list(const atom_t* a, int b, int e)
{
    if (b >= e) return false;
    for (int i = b; i < e; ++i)
        if (a[i].code != ((i - b) % 2 ? A_COMMA : A_IDENT)) return false;
    return (e - b) % 2 == 1;
}

// The parameters of a function definition, in the list (open, close).
void define_parameters(defs_state& d, const atom_t* a, int open, int close, bool define_them)
{
    if (name_list(a, open + 1, close)) return; // declared after the ")"
    // The commas between the parameters, found as the list is looked
    // through: split() only where there are more than this holds.
    constexpr int MAX_COMMAS = 32;
    int commas[MAX_COMMAS];
    int found = 0, depth = 0;
    for (int i = open + 1; i < close; ++i) {
        const std::uint8_t c = a[i].code;
        depth += (c == A_LPAREN) - (c == A_RPAREN);
        if (depth != 0) continue;
        // A value or an operator: the arguments of a macro, not parameters.
        if (c == A_VALUE || c == A_OP || c == A_ASSIGN) return;
        if (c == A_COMMA) {
            if (found < MAX_COMMAS) commas[found] = i;
            ++found;
        }
    }
    // Past the commas held, the rest are found again as it is read.
    int from = open + 1;
    for (int k = 0; from <= close; ++k) {
        int to = close;
        if (k < std::min(found, MAX_COMMAS)) {
            to = commas[k];
        } else if (k < found) {
            for (int i = from, depth = 0; i < close; ++i) {
                depth += (a[i].code == A_LPAREN) - (a[i].code == A_RPAREN);
                if (depth == 0 && a[i].code == A_COMMA) {
                    to = i;
                    break;
                }
            }
        }
        define_parameter(d, a, from, to, define_them);
        from = to + 1;
    }
}

enum ending : std::uint8_t {
    END_SEMI, // ";", a close of the context, or the end of the file
    END_BODY, // "{" of a function's body may follow
};

struct statement {
    const atom_t* a;
    std::uint8_t kind; // the context's
    std::uint8_t ending;
    bool ambiguous; // "a * b" in a block, a not known to be a type
    bool paren;     // "a (*b)" in a block: a declaration only with a suffix after
    bool kr;        // K&R parameter declarations were held
};

bool analyse(defs_state& d, const statement& st, int b, int e);

// The declarations between a K&R function's ")" and its "{": each name
// they declare is a parameter.
void define_kr_parameters(defs_state& d, const atom_t* a, int b, int e)
{
    split(a, b, e, A_SEMI, [&](int sb, int se) {
        decl_specs s;
        int i = parse_decl_specs(a, sb, se, s);
        while (i < se) {
            declarator dc;
            const int j = parse_declarator(d, a, i, se, dc);
            if (dc.name >= 0) define(d, a[dc.name]);
            if (j >= se || a[j].code != A_COMMA) break;
            i = j + 1;
        }
        learn_type(d, a, s);
    });
}

bool block_like(std::uint8_t kind);

// Past names with their parenthesised arguments from a[i]: uses of macros.
int past_macro_uses(const atom_t* a, int i, int e)
{
    while (i + 1 < e && a[i].code == A_IDENT && a[i + 1].code == A_LPAREN)
        i = match_paren(a, i + 1, e) + 1;
    return std::min(i, e);
}

// What one declarator with a name defines.
bool define_declarator(defs_state& d, const statement& st, const decl_specs& s,
                       const declarator& dc, bool initialized, bool last, int rest, int e)
{
    const atom_t* a = st.a;
    const atom_t& name = a[dc.name];
    if (s.is_typedef) {
        define(d, name);
        add_type(d, name.hash);
        return false;
    }
    if (dc.function) {
        const bool body = last && st.ending == END_BODY && (s.has_type || !block_like(st.kind));
        if (!body) {
            define_parameters(d, a, dc.open, dc.close, false);
            return false;
        }
        define(d, name);
        define_parameters(d, a, dc.open, dc.close, true);
        if (rest < e) define_kr_parameters(d, a, rest, e);
        return true;
    }
    if (st.ending == END_BODY) return false;
    if (s.is_extern && !initialized) return false;
    define(d, name);
    return false;
}

// Reads the statement a[b, e) as a declaration and defines what it
// declares.  True when it is the head of a function definition.
bool analyse(defs_state& d, const statement& st, int b, int e)
{
    const atom_t* a = st.a;
    decl_specs s;
    int i = parse_decl_specs(a, b, e, s);
    bool first = true, named = false, body = false;
    while (i < e) {
        declarator dc;
        int j = parse_declarator(d, a, i, e, dc);
        if (j == i && a[i].code == A_COLON) ++j; // a bit-field without a name
        if (j == i) break;
        i = j;
        bool initialized = false;
        if (i < e && a[i].code == A_ASSIGN) {
            initialized = true;
            ++i;
        }
        if (i < e && a[i].code == A_COLON) ++i; // a bit-field's width
        if (first && st.ambiguous && !initialized && !dc.qualified && !is_type(d, a[b].hash))
            return false;
        if (first && st.paren && !(dc.grouped && dc.pointer && dc.suffixed)) return false;
        first = false;
        const bool more = i < e && a[i].code == A_COMMA;
        // After a function's ")": its K&R parameter declarations, attribute
        // macros with their arguments ("__acquires(x)"), or, after a
        // macro's use without its ";" ("LIST_HEAD(x) int y;"), a
        // statement of its own.
        const bool kr = dc.function && st.kr && !more && i < e;
        const int next = dc.function && !kr && !more ? past_macro_uses(a, i, e) : i;
        if (dc.name >= 0) {
            named = true;
            const bool last = !more && (kr || next == e);
            body = define_declarator(d, st, s, dc, initialized, last, kr ? i : e, e);
        }
        if (more) {
            ++i;
            continue;
        }
        if (next < e && !kr && (dc.function || starts_specs(a[next].code)))
            return analyse(d, st, next, e) || body;
        break;
    }
    if (named) learn_type(d, a, s);
    return body;
}

// ---- contexts and modes --------------------------------------------------------

enum kind_t : std::uint8_t { C_FILE, C_BLOCK, C_MEMBERS, C_ENUM, C_FOR };

bool block_like(std::uint8_t kind) { return kind == C_BLOCK || kind == C_FOR; }

enum mode_t : std::uint8_t {
    M_START,       // a statement may begin
    M_FIRST,       // a block's statement began with a name
    M_FIRST_PAREN, // and a "(" followed it
    M_DECL,        // reading what may be a declaration
    M_DISCARD,     // an expression: passed over to its ";"
    M_GROUP,       // a parenthesised or bracketed part, passed over
    M_EXPR,        // an initializer or a width, passed over to "," or ";"
    M_AWAIT,       // a group is to follow (after asm, __attribute__ ...)
    M_CASE,        // a case label, passed over to its ":"
    M_HEAD,        // if, while, switch: the parenthesised head follows
    M_FOR_OPEN,    // for: its "(" follows
    M_FOR_REST,    // past the first ";" of a for head
    M_ENUM_NAME,   // an enumerator's name was read
    M_ENUM_VALUE,  // past an enumerator's "=", or what is not one
    M_MODES,
};

enum after_t : std::uint8_t {
    AFTER_START,  // the statement around it is over
    AFTER_BODY,   // the statement around it goes on, with the body read
    AFTER_RESUME, // the statement around it goes on as it was
};

// Statement flags.
constexpr std::uint8_t F_AMBIGUOUS = 1; // "a * b ..." in a block
constexpr std::uint8_t F_KR_LIST = 2;   // just past "f(a, b)" at file scope
constexpr std::uint8_t F_KR = 4;        // reading K&R parameter declarations
constexpr std::uint8_t F_KR_SEMI = 8;   // just past the ";" of one
constexpr std::uint8_t F_PAREN = 16;    // "a (*b" in a block

constexpr std::size_t MAX_CONTEXTS = 256;
constexpr std::size_t MAX_ATOMS = defs_atoms::most;

defs_context& top(defs_state& d) { return d.parse.contexts.back(); }

[[gnu::always_inline]] inline void push(defs_state& d, std::uint8_t code, const ident_info& id = {})
{
    d.parse.atoms.push_back({id.place, id.hash, code, id.flags});
}

// The atoms cut to n, where a context's statement began: never more than
// there are, as a context begins at the end of the atoms of the one around
// it, and only the innermost one is cut.
[[gnu::always_inline]] inline void cut_atoms(defs_state& d, std::size_t n)
{
    defs_atoms& a = d.parse.atoms;
    a.count = std::min(n, a.count);
}

[[gnu::noinline]] void drop_statement(defs_state& d)
{
    defs_context& t = top(d);
    cut_atoms(d, t.start);
    t.mode = M_DISCARD;
    t.depth = 0;
}

// A statement too long to keep is left unmarked.
[[gnu::always_inline]] inline void keep_size(defs_state& d)
{
    if (d.parse.atoms.size() > MAX_ATOMS) drop_statement(d);
}

[[gnu::always_inline]] inline void reset(defs_state& d, defs_context& c)
{
    cut_atoms(d, c.start);
    c.mode = M_START;
    c.flags = 0;
    c.depth = 0;
}

void open_context(defs_state& d, std::uint8_t kind, std::uint8_t after)
{
    if (d.parse.contexts.size() >= MAX_CONTEXTS) {
        ++d.parse.overflow;
        return;
    }
    defs_context c;
    c.kind = kind;
    c.after = after;
    c.start = std::uint32_t(d.parse.atoms.size());
    d.parse.contexts.push_back(c);
}

// Passes over a group opened just now, then goes back to `resume`.
void skip_group(defs_context& c, std::uint8_t resume, int opened)
{
    c.skip_depth = c.depth;
    c.depth += opened;
    c.resume = resume;
    c.mode = M_GROUP;
}

void skip_expr(defs_context& c, std::uint8_t resume)
{
    c.skip_depth = c.depth;
    c.resume = resume;
    c.mode = M_EXPR;
}

void await_group(defs_context& c, std::uint8_t resume)
{
    c.resume = resume;
    c.mode = M_AWAIT;
}

void finish_statement(defs_state& d, defs_context& c)
{
    if (c.mode == M_DECL || (c.mode == M_EXPR && c.resume == M_DECL) ||
        (c.mode == M_GROUP && c.resume == M_DECL)) {
        const statement st{d.parse.atoms.data(),     c.kind, END_SEMI, (c.flags & F_AMBIGUOUS) != 0,
                           (c.flags & F_PAREN) != 0, false};
        if (c.flags & F_KR) {
            split(st.a, int(c.start), int(d.parse.atoms.size()), A_SEMI,
                  [&](int b, int e) { analyse(d, st, b, e); });
        } else {
            analyse(d, st, int(c.start), int(d.parse.atoms.size()));
        }
    }
    reset(d, c);
}

void close_context(defs_state& d)
{
    if (d.parse.overflow > 0) {
        --d.parse.overflow;
        return;
    }
    defs_context& c = top(d);
    finish_statement(d, c);
    if (d.parse.contexts.size() == 1) return; // a "}" too many
    const std::uint8_t after = c.after;
    d.parse.atoms.resize(c.start);
    d.parse.contexts.pop_back();
    defs_context& outer = top(d);
    if (after == AFTER_BODY)
        push(d, A_BODY);
    else if (after == AFTER_START)
        reset(d, outer);
}

// The end of a for statement's head.
void close_for(defs_state& d)
{
    d.parse.atoms.resize(top(d).start);
    d.parse.contexts.pop_back();
    reset(d, top(d));
}

void atom(defs_state& d, std::uint8_t code, const ident_info& id);

void discard(defs_state& d, defs_context& c, std::uint8_t code)
{
    switch (code) {
    case A_LPAREN:
    case A_LBRACK: ++c.depth; return;
    case A_RPAREN:
        if (c.depth == 0 && c.kind == C_FOR) return close_for(d);
        [[fallthrough]];
    case A_RBRACK:
        if (c.depth > 0) --c.depth;
        return;
    case A_LBRACE:
        // "({": a statement expression, a block inside the expression.
        if (d.parse.prev == A_LPAREN) return open_context(d, C_BLOCK, AFTER_RESUME);
        // The body of a loop written as a macro, or a compound literal.
        if (c.depth == 0) return open_context(d, C_BLOCK, AFTER_START);
        ++c.depth;
        return;
    case A_RBRACE:
        if (c.depth > 0) {
            --c.depth;
            return;
        }
        return close_context(d);
    case A_SEMI:
        // A ";" inside parentheses ends a broken statement all the same.
        if (c.kind == C_FOR && c.depth == 0) {
            c.mode = M_FOR_REST;
            return;
        }
        reset(d, c);
        return;
    default: return;
    }
}

void to_discard(defs_state& d, defs_context& c, std::uint8_t code)
{
    cut_atoms(d, c.start);
    c.flags = 0;
    c.depth = 0;
    c.mode = M_DISCARD;
    discard(d, c, code);
}

void decl(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id);

// A block's (or a for head's) statement begins.
void block_start(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    switch (code) {
    case A_SEMI:
        if (c.kind == C_FOR) c.mode = M_FOR_REST;
        return;
    case A_LBRACE: return open_context(d, C_BLOCK, AFTER_START);
    case A_RBRACE: return close_context(d);
    case A_RPAREN:
        if (c.kind == C_FOR) return close_for(d);
        return;
    case A_IDENT:
        push(d, code, id);
        c.mode = M_FIRST;
        return;
    case A_GROUP: return await_group(c, M_START);
    case A_IGNORED: return;
    case A_ATTR_OPEN: return skip_group(c, M_START, 2);
    case A_ASM: return await_group(c, M_DISCARD);
    case A_FOR:
        if (c.kind == C_BLOCK) c.mode = M_FOR_OPEN;
        return;
    case A_CONTROL: c.mode = M_HEAD; return;
    case A_ELSE_DO: return;
    case A_CASE:
        c.mode = M_CASE;
        c.quest = 0;
        return;
    default:
        if (starts_specs(code)) {
            c.mode = M_DECL;
            return decl(d, c, code, id);
        }
        return to_discard(d, c, code);
    }
}

// A block's statement that began with a name: the next token tells a
// label, a declaration or an expression.
void first(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_COLON && c.kind == C_BLOCK) {
        define(d, d.parse.atoms[c.start]);
        return reset(d, c);
    }
    if (code == A_IDENT || code == A_GROUP || code == A_ATTR_OPEN || starts_specs(code)) {
        c.mode = M_DECL;
        return decl(d, c, code, id);
    }
    if (code == A_STAR) {
        c.mode = M_DECL;
        c.flags |= F_AMBIGUOUS;
        return decl(d, c, code, id);
    }
    if (code == A_LPAREN) {
        c.mode = M_FIRST_PAREN;
        return;
    }
    to_discard(d, c, code);
}

// "a (": "a (*b)(...)" declares b; anything else is an expression.
void first_paren(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_STAR) {
        c.mode = M_DECL;
        c.flags |= F_PAREN;
        decl(d, c, A_LPAREN, {});
        return decl(d, c, code, id);
    }
    to_discard(d, c, A_LPAREN);
    discard(d, c, code);
}

// The "(" that the ")" just pushed closes.
int open_of_last(const defs_state& d, const defs_context& c)
{
    int depth = 0;
    for (int i = int(d.parse.atoms.size()) - 1; i >= int(c.start); --i) {
        const std::uint8_t k = d.parse.atoms[std::size_t(i)].code;
        if (k == A_RPAREN) ++depth;
        if (k == A_LPAREN && --depth == 0) return i;
    }
    return -1;
}

// At file scope, "f(a, b)" followed by a declaration begins a K&R
// definition: its ";"s do not end the statement.
void note_kr_list(defs_state& d, defs_context& c)
{
    if (c.kind != C_FILE || (c.flags & F_KR)) return;
    const int open = open_of_last(d, c);
    const atom_t* a = d.parse.atoms.data();
    if (open > int(c.start) && a[open - 1].code == A_IDENT &&
        name_list(a, open + 1, int(d.parse.atoms.size()) - 1)) {
        c.flags |= F_KR_LIST;
        c.kr_open = std::uint32_t(open);
    }
}

// The declarations held after "f(a, b)" declare only names of its list:
// they are K&R parameter declarations, not statements of their own.
bool kr_declarations(const defs_state& d, const defs_context& c)
{
    const atom_t* a = d.parse.atoms.data();
    const int open = int(c.kr_open), close = match_paren(a, open, int(d.parse.atoms.size()));
    bool ok = true;
    split(a, close + 1, int(d.parse.atoms.size()), A_SEMI, [&](int b, int e) {
        decl_specs s;
        int i = parse_decl_specs(a, b, e, s);
        while (ok && i < e) {
            declarator dc;
            const int j = parse_declarator(d, a, i, e, dc);
            bool listed = false;
            for (int k = open + 1; dc.name >= 0 && k < close; k += 2)
                listed = listed || a[k].hash == a[dc.name].hash;
            ok = listed;
            if (j >= e || a[j].code != A_COMMA) break;
            i = j + 1;
        }
    });
    return ok;
}

bool starts_kr_declaration(std::uint8_t code)
{
    return code == A_IDENT || code == A_REGISTER ||
           (starts_specs(code) && code != A_TYPEDEF && code != A_EXTERN && code != A_STORAGE);
}

void open_body(defs_state& d, defs_context& c, std::uint8_t kind)
{
    const std::size_t n = d.parse.atoms.size();
    if (d.parse.atoms[n - 1].code == A_IDENT) define(d, d.parse.atoms[n - 1]);
    open_context(d, kind, AFTER_BODY);
    (void)c;
}

// "{" while a declaration is read.
void decl_brace(defs_state& d, defs_context& c)
{
    const atom_t* a = d.parse.atoms.data();
    const std::size_t n = d.parse.atoms.size();
    if (n == c.start) {
        // Nothing kept before it (what there was is done with): a block.
        reset(d, c);
        return open_context(d, C_BLOCK, AFTER_START);
    }
    const std::uint8_t last = a[n - 1].code;
    const std::uint8_t before = n - 1 > c.start ? a[n - 2].code : std::uint8_t(A_NONE);
    if (last == A_SUE || (last == A_IDENT && before == A_SUE)) return open_body(d, c, C_MEMBERS);
    if (last == A_ENUM || (last == A_IDENT && before == A_ENUM)) return open_body(d, c, C_ENUM);
    if (c.depth > 0) {
        if (d.parse.prev == A_LPAREN) return open_context(d, C_BLOCK, AFTER_RESUME);
        return skip_group(c, M_DECL, 1);
    }
    if (c.kind == C_FILE || c.kind == C_BLOCK) {
        const bool kr = (c.flags & F_KR) && kr_declarations(d, c);
        const statement st{a, c.kind, END_BODY, false, false, kr};
        const bool extern_c = n - c.start == 2 && a[c.start].code == A_EXTERN;
        int b = int(c.start);
        if (c.flags & F_KR && !kr) {
            // Statements held for K&R declarations that were none.
            const statement semi{a, c.kind, END_SEMI, false, false, false};
            split(a, b, int(n), A_SEMI, [&](int sb, int se) {
                if (se < int(n)) analyse(d, semi, sb, se);
                b = se + 1;
            });
            b = std::min(b, int(n));
            for (int i = int(n) - 1; i >= int(c.start); --i)
                if (a[i].code == A_SEMI) {
                    b = i + 1;
                    break;
                }
        }
        analyse(d, st, b, int(n));
        reset(d, c);
        return open_context(d, extern_c ? C_FILE : C_BLOCK, AFTER_START);
    }
    skip_group(c, M_DECL, 1);
}

// A ";" of a statement at file scope that has held its K&R parameter
// declarations, and what follows it was no declaration: the statements
// are read one by one.
void end_kr_hold(defs_state& d, defs_context& c)
{
    c.flags &= std::uint8_t(~F_KR_SEMI);
    finish_statement(d, c);
}

void decl_semi(defs_state& d, defs_context& c)
{
    if (c.depth > 0) c.depth = 0; // a broken statement
    if (c.kind == C_FOR) {
        finish_statement(d, c);
        c.mode = M_FOR_REST;
        return;
    }
    if (c.flags & F_KR) {
        push(d, A_SEMI);
        c.flags |= F_KR_SEMI;
        return;
    }
    finish_statement(d, c);
}

void decl(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (c.flags & F_KR_LIST) {
        c.flags &= std::uint8_t(~F_KR_LIST);
        if (starts_kr_declaration(code)) c.flags |= F_KR;
    }
    if (c.flags & F_KR_SEMI) {
        c.flags &= std::uint8_t(~F_KR_SEMI);
        if (code != A_LBRACE && !starts_kr_declaration(code)) {
            d.parse.atoms.pop_back(); // the ";" held
            end_kr_hold(d, c);
            return atom(d, code, id);
        }
    }
    switch (code) {
    case A_LPAREN: ++c.depth; return push(d, code);
    case A_RPAREN:
        if (c.depth == 0) {
            if (c.kind == C_FOR) {
                finish_statement(d, c);
                close_for(d);
            }
            return;
        }
        --c.depth;
        push(d, code);
        if (c.depth == 0) note_kr_list(d, c);
        return;
    case A_LBRACK: push(d, A_ARRAY); return skip_group(c, M_DECL, 1);
    case A_ATTR_OPEN: return skip_group(c, M_DECL, 2);
    case A_RBRACK: return;
    case A_ASSIGN:
        push(d, code);
        if (c.depth == 0) skip_expr(c, M_DECL);
        return;
    case A_COLON:
        if (c.depth == 0 && c.kind == C_MEMBERS) {
            push(d, code);
            return skip_expr(c, M_DECL);
        }
        if (c.depth > 0) push(d, A_OP);
        return;
    case A_SEMI: return decl_semi(d, c);
    case A_LBRACE: return decl_brace(d, c);
    case A_RBRACE: return close_context(d);
    case A_GROUP:
    case A_ASM: return await_group(c, M_DECL);
    case A_TYPE_GROUP: push(d, code); return await_group(c, M_DECL);
    case A_IGNORED: return;
    case A_IDENT:
    case A_TYPEDEF:
    case A_EXTERN:
    case A_STORAGE:
    case A_REGISTER:
    case A_QUAL:
    case A_TYPE:
    case A_SUE:
    case A_ENUM:
    case A_STAR:
    case A_COMMA:
    case A_ELLIPSIS: return push(d, code, id);
    default:
        // extern "C"
        if (code == A_VALUE && d.parse.prev == A_EXTERN) return push(d, code);
        // Inside parentheses: the arguments of a macro, say.
        if (c.depth > 0) return push(d, code == A_VALUE ? A_VALUE : A_OP);
        // An operator at the top: an expression after all.
        return to_discard(d, c, code);
    }
}

bool opens(std::uint8_t code) { return code == A_LPAREN || code == A_LBRACK || code == A_LBRACE; }
bool closes(std::uint8_t code) { return code == A_RPAREN || code == A_RBRACK || code == A_RBRACE; }

void group(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_SEMI || code == A_LBRACE || code == A_RBRACE) {
        // A group that does not close where it should: taken as closed.
        c.depth = c.skip_depth;
        c.mode = c.resume;
        return atom(d, code, id);
    }
    if (opens(code)) ++c.depth;
    if (code == A_ATTR_OPEN) c.depth += 2;
    if (closes(code) && --c.depth <= c.skip_depth) {
        c.depth = c.skip_depth;
        c.mode = c.resume;
    }
}

void expr(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_LBRACE && d.parse.prev == A_LPAREN) return open_context(d, C_BLOCK, AFTER_RESUME);
    if (code == A_SEMI) c.depth = c.skip_depth; // a ";" ends even a broken initializer
    if (opens(code)) {
        ++c.depth;
        return;
    }
    if (closes(code)) {
        if (c.depth > c.skip_depth) {
            --c.depth;
            return;
        }
    } else if (!(c.depth == c.skip_depth && (code == A_COMMA || code == A_SEMI))) {
        return;
    }
    c.depth = c.skip_depth;
    c.mode = c.resume;
    atom(d, code, id);
}

void await(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_LPAREN) return skip_group(c, c.resume, 1);
    if (code == A_QUAL || code == A_JUMP) return; // asm volatile goto (...)
    c.mode = c.resume;
    atom(d, code, id);
}

void case_label(defs_state& d, defs_context& c, std::uint8_t code)
{
    if (opens(code)) ++c.depth;
    if (code == A_RBRACE && c.depth == 0) return close_context(d);
    if (closes(code) && c.depth > 0) --c.depth;
    if (c.depth > 0) return;
    if (code == A_QUEST) ++c.quest;
    if (code == A_SEMI) reset(d, c);
    if (code != A_COLON) return;
    if (c.quest > 0)
        --c.quest;
    else
        reset(d, c);
}

void head(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_LPAREN) return skip_group(c, M_START, 1);
    c.mode = M_START;
    atom(d, code, id);
}

void for_open(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (code == A_LPAREN) {
        c.mode = M_START;
        return open_context(d, C_FOR, AFTER_START);
    }
    c.mode = M_START;
    atom(d, code, id);
}

void for_rest(defs_state& d, defs_context& c, std::uint8_t code)
{
    if (opens(code)) ++c.depth;
    if (!closes(code)) return;
    if (c.depth > 0) {
        --c.depth;
        return;
    }
    if (code == A_RPAREN) return close_for(d);
    if (code == A_RBRACE) {
        close_for(d);
        close_context(d);
    }
}

void enum_value(defs_state& d, defs_context& c, std::uint8_t code)
{
    if (opens(code)) ++c.depth;
    if (code == A_RBRACE && c.depth == 0) return close_context(d);
    if (closes(code) && c.depth > 0) --c.depth;
    if (code == A_COMMA && c.depth == 0) reset(d, c);
}

void enum_start(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    switch (code) {
    case A_IDENT:
        push(d, code, id);
        c.mode = M_ENUM_NAME;
        return;
    case A_RBRACE: return close_context(d);
    case A_COMMA:
    case A_SEMI: return;
    case A_GROUP: return await_group(c, M_START);
    case A_ATTR_OPEN: return skip_group(c, M_START, 2);
    default: c.mode = M_ENUM_VALUE; return enum_value(d, c, code);
    }
}

// An enumerator's name was read: what follows tells whether it is one (a
// name used as a macro that makes enumerators is not).
void enum_name(defs_state& d, defs_context& c, std::uint8_t code)
{
    switch (code) {
    case A_GROUP: return await_group(c, M_ENUM_NAME);
    case A_ATTR_OPEN: return skip_group(c, M_ENUM_NAME, 2);
    case A_COMMA:
    case A_ASSIGN:
    case A_RBRACE: define(d, d.parse.atoms[c.start]); break;
    default: break;
    }
    d.parse.atoms.resize(c.start);
    c.mode = M_ENUM_VALUE;
    enum_value(d, c, code);
}

void statement_start(defs_state& d, defs_context& c, std::uint8_t code, const ident_info& id)
{
    if (block_like(c.kind)) return block_start(d, c, code, id);
    if (c.kind == C_ENUM) return enum_start(d, c, code, id);
    switch (code) {
    case A_SEMI: return;
    case A_RBRACE: return close_context(d);
    case A_LBRACE: return open_context(d, C_BLOCK, AFTER_START);
    default: c.mode = M_DECL; return decl(d, c, code, id);
    }
}

// "(T *)", "(const T **)": a cast, or a type's name in sizeof; T names a
// type.
void note_cast(defs_state& d, std::uint8_t code, std::uint32_t hash)
{
    if (code == A_LPAREN) {
        d.cast = 1;
    } else if (code == A_IDENT && d.cast == 1) {
        d.cast = 2;
        d.cast_type = hash;
    } else if (code == A_STAR && d.cast >= 2) {
        d.cast = 3;
    } else if (code == A_RPAREN && d.cast == 3) {
        d.cast = 0;
        add_type(d, d.cast_type);
    } else if (!(code == A_QUAL && d.cast == 1)) {
        d.cast = 0;
    }
}

void atom(defs_state& d, std::uint8_t code, const ident_info& id)
{
    if (d.cast || code == A_LPAREN) note_cast(d, code, id.hash);
    if (d.parse.overflow > 0) {
        if (code == A_LBRACE) ++d.parse.overflow;
        if (code == A_RBRACE) --d.parse.overflow;
        return;
    }
    defs_context& c = top(d);
    switch (c.mode) {
    case M_START: statement_start(d, c, code, id); break;
    case M_FIRST: first(d, c, code, id); break;
    case M_FIRST_PAREN: first_paren(d, c, code, id); break;
    case M_DECL: decl(d, c, code, id); break;
    case M_DISCARD: discard(d, c, code); break;
    case M_GROUP: group(d, c, code, id); break;
    case M_EXPR: expr(d, c, code, id); break;
    case M_AWAIT: await(d, c, code, id); break;
    case M_CASE: case_label(d, c, code); break;
    case M_HEAD: head(d, c, code, id); break;
    case M_FOR_OPEN: for_open(d, c, code, id); break;
    case M_FOR_REST: for_rest(d, c, code); break;
    case M_ENUM_NAME: enum_name(d, c, code); break;
    case M_ENUM_VALUE: enum_value(d, c, code); break;
    default: break;
    }
    keep_size(d);
    d.parse.prev = code;
}

// ---- parts passed over ------------------------------------------------------
// In a part being passed over most tokens only move its depth and how much
// of a cast was read: they are taken here, without the rest of atom().

// What the part being passed over makes of a token that neither ends it
// nor opens a block or a statement of its own: false when the token needs
// atom().
[[gnu::always_inline]] inline bool pass_over(defs_context& c, std::uint8_t code, std::uint8_t prev)
{
    const bool open = code == A_LPAREN || code == A_LBRACK;
    const bool close = code == A_RPAREN || code == A_RBRACK;
    switch (c.mode) {
    case M_DISCARD:
        if (open) {
            ++c.depth;
            return true;
        }
        if (code == A_RPAREN && c.depth == 0 && c.kind == C_FOR) return false;
        if (close) {
            if (c.depth > 0) --c.depth;
            return true;
        }
        if (code == A_LBRACE) {
            if (prev == A_LPAREN || c.depth == 0) return false;
            ++c.depth;
            return true;
        }
        if (code == A_RBRACE) {
            if (c.depth == 0) return false;
            --c.depth;
            return true;
        }
        return code != A_SEMI;
    case M_GROUP:
        if (open) {
            ++c.depth;
            return true;
        }
        if (close) {
            if (--c.depth <= c.skip_depth) {
                c.depth = c.skip_depth;
                c.mode = c.resume;
            }
            return true;
        }
        if (code == A_ATTR_OPEN) {
            c.depth += 2;
            return true;
        }
        return code != A_SEMI && code != A_LBRACE && code != A_RBRACE;
    case M_EXPR:
        if (code == A_LBRACE && prev == A_LPAREN) return false;
        if (open || code == A_LBRACE) {
            ++c.depth;
            return true;
        }
        if (close || code == A_RBRACE) {
            if (c.depth <= c.skip_depth) return false;
            --c.depth;
            return true;
        }
        if (code == A_SEMI) return false;
        return code != A_COMMA || c.depth != c.skip_depth;
    case M_CASE:
        if (open || code == A_LBRACE) {
            ++c.depth;
            return true;
        }
        if (code == A_RBRACE && c.depth == 0) return false;
        if (close || code == A_RBRACE) {
            if (c.depth > 0) --c.depth;
            return true;
        }
        if (c.depth > 0) return true;
        if (code == A_QUEST) {
            ++c.quest;
            return true;
        }
        return code != A_SEMI && code != A_COLON;
    case M_FOR_REST:
        if (open || code == A_LBRACE) {
            ++c.depth;
            return true;
        }
        if (close || code == A_RBRACE) {
            if (c.depth == 0) return false;
            --c.depth;
            return true;
        }
        return true;
    case M_ENUM_VALUE:
        if (open || code == A_LBRACE) {
            ++c.depth;
            return true;
        }
        if (code == A_RBRACE && c.depth == 0) return false;
        if (close || code == A_RBRACE) {
            if (c.depth > 0) --c.depth;
            return true;
        }
        return code != A_COMMA || c.depth != 0;
    default: return false;
    }
}

// The modes in which every identifier is passed over.
constexpr unsigned PASSING_MODES = 1u << M_DISCARD | 1u << M_GROUP | 1u << M_EXPR | 1u << M_CASE |
                                   1u << M_FOR_REST | 1u << M_ENUM_VALUE;

// The specifiers that decl() keeps and does no more with.
bool kept_specifier(std::uint8_t code)
{
    switch (code) {
    case A_TYPEDEF:
    case A_EXTERN:
    case A_STORAGE:
    case A_REGISTER:
    case A_QUAL:
    case A_TYPE:
    case A_SUE:
    case A_ENUM: return true;
    default: return false;
    }
}

// to_discard() of a token that discard() passes over.
[[gnu::always_inline]] inline void quick_discard(defs_state& d, defs_context& c)
{
    cut_atoms(d, c.start);
    c.flags = 0;
    c.depth = 0;
    c.mode = M_DISCARD;
}

// The tokens that discard() does nothing with.
[[gnu::always_inline]] inline bool passed_in_discard(std::uint8_t code)
{
    switch (code) {
    case A_LPAREN:
    case A_LBRACK:
    case A_RPAREN:
    case A_RBRACK:
    case A_LBRACE:
    case A_RBRACE:
    case A_SEMI: return false;
    default: return true;
    }
}

// Whether an atom can be pushed without growing the atoms or dropping a
// statement too long (which are left to atom()).
[[gnu::always_inline]] inline bool room(const defs_state& d)
{
    const defs_atoms& a = d.parse.atoms;
    return a.count < a.room;
}

// push() where room() has been tested: never growing the atoms, the
// common paths need no frame.
[[gnu::always_inline]] inline void push_in_room(defs_state& d, std::uint8_t code,
                                                const ident_info& id = {})
{
    defs_atoms& a = d.parse.atoms;
    a.data()[a.count++] = {id.place, id.hash, code, id.flags};
}

// What quick_turn() made of a token: nothing (atom() reads it), all of
// it, or all but a call that step() makes at its end, so that step() and
// its callers need no frame of their own.
enum turn_t : std::uint8_t {
    T_ATOM,
    T_DONE,
    T_CLOSE,   // close_context()
    T_OPEN,    // open_context() of a block
    T_FINISH,  // finish_statement()
    T_BRACE,   // decl_brace()
    T_KR_LIST, // note_kr_list()
};

// The commonest turns of a block's statements, as atom() takes them: a
// ";" that ends an expression, "if (", "return", "f(", "a = ".
[[gnu::always_inline]] inline turn_t quick_turn(defs_state& d, defs_context& c, std::uint8_t code)
{
    switch (c.mode) {
    case M_DISCARD:
        if (code != A_SEMI) return T_ATOM;
        if (c.kind == C_FOR && c.depth == 0)
            c.mode = M_FOR_REST;
        else
            reset(d, c);
        return T_DONE;
    case M_START:
        if (c.kind != C_ENUM && !(c.flags & (F_KR_LIST | F_KR_SEMI)) && kept_specifier(code)) {
            // A declaration's first specifier, which decl() only keeps.
            if (!room(d)) return T_ATOM;
            c.mode = M_DECL;
            push_in_room(d, code);
            return T_DONE;
        }
        if (!block_like(c.kind)) return T_ATOM;
        switch (code) {
        case A_CONTROL: c.mode = M_HEAD; return T_DONE;
        case A_JUMP: quick_discard(d, c); return T_DONE;
        case A_ELSE_DO: return T_DONE;
        // A block's end, or a block of its own: nothing is kept of the
        // statement, so the order of the cast's note does not matter.
        case A_RBRACE: return T_CLOSE;
        case A_LBRACE: return T_OPEN;
        default: return T_ATOM;
        }
    case M_FIRST:
        if (code == A_LPAREN) {
            c.mode = M_FIRST_PAREN;
            return T_DONE;
        }
        if (code != A_ASSIGN && code != A_OP) return T_ATOM;
        quick_discard(d, c);
        return T_DONE;
    case M_FIRST_PAREN:
        // "f(x": an expression; its "(" is passed over with it.
        if (code == A_STAR || !passed_in_discard(code) || !room(d)) return T_ATOM;
        quick_discard(d, c);
        c.depth = 1;
        return T_DONE;
    case M_HEAD:
        if (code != A_LPAREN) return T_ATOM;
        skip_group(c, M_START, 1);
        return T_DONE;
    case M_EXPR:
        // The ";" after a declarator's initializer.
        if (code != A_SEMI || c.resume != M_DECL) return T_ATOM;
        [[fallthrough]];
    case M_DECL:
        if (c.flags & (F_KR_LIST | F_KR_SEMI)) return T_ATOM;
        // The end of a declaration (decl_semi()), or a body after it: the
        // cast's note of a ";" or "{", which atom() takes first, only ends a
        // cast, and nothing they call reads one.
        if (code == A_SEMI) {
            if (c.kind == C_FOR || (c.flags & F_KR)) return T_ATOM;
            return T_FINISH;
        }
        if (code == A_LBRACE) return T_BRACE;
        // What decl() only keeps.
        if (code != A_LPAREN && code != A_RPAREN && code != A_ASSIGN && !kept_specifier(code) &&
            code != A_STAR && code != A_COMMA && code != A_ELLIPSIS)
            return T_ATOM;
        if (!room(d)) return T_ATOM;
        if (code == A_ASSIGN) {
            push_in_room(d, code);
            if (c.depth == 0) skip_expr(c, M_DECL);
            return T_DONE;
        }
        if (code == A_RPAREN) {
            if (c.depth == 0) return T_ATOM;
            --c.depth;
            push_in_room(d, code);
            // Where the list closed may be a K&R one (note_kr_list() reads
            // no cast, so it may come before the cast's note).
            if (c.depth == 0 && c.kind == C_FILE && !(c.flags & F_KR)) return T_KR_LIST;
            return T_DONE;
        }
        if (code == A_LPAREN) ++c.depth;
        push_in_room(d, code);
        return T_DONE;
    default: return T_ATOM;
    }
}

constexpr unsigned TURNING_MODES = 1u << M_DISCARD | 1u << M_START | 1u << M_FIRST |
                                   1u << M_FIRST_PAREN | 1u << M_HEAD | 1u << M_DECL | 1u << M_EXPR;

// A token, not an identifier, that atom() reads.
[[gnu::noinline]] void token_atom(defs_state& d, std::uint8_t code) { atom(d, code, {}); }

// The end of a step taken without atom(): the last token and the cast's
// note.
[[gnu::always_inline]] inline void stepped(defs_state& d, std::uint8_t code)
{
    d.parse.prev = code;
    if (code == A_LPAREN)
        d.cast = 1;
    else if (d.cast)
        note_cast(d, code, 0);
}

// A turn of quick_turn() that calls out, and the end of its step.
[[gnu::noinline]] void turn_call(defs_state& d, defs_context& c, std::uint8_t code, turn_t turn)
{
    switch (turn) {
    case T_CLOSE: close_context(d); break;
    case T_OPEN: open_context(d, C_BLOCK, AFTER_START); break;
    case T_FINISH: finish_statement(d, c); break;
    case T_BRACE: decl_brace(d, c); break;
    default: note_kr_list(d, c); break;
    }
    stepped(d, code);
}

// A token, not an identifier, in a mode of quick_turn().
[[gnu::always_inline]] inline void turn(defs_state& d, defs_context& c, std::uint8_t code)
{
    const turn_t t = quick_turn(d, c, code);
    if (t == T_ATOM) return token_atom(d, code);
    if (t != T_DONE) return turn_call(d, c, code, t);
    stepped(d, code);
}

// The next token, not an identifier.
[[gnu::always_inline]] inline void step(defs_state& d, std::uint8_t code)
{
    defs_context& c = top(d);
    if (d.parse.overflow != 0) return token_atom(d, code);
    if ((PASSING_MODES >> c.mode & 1) && pass_over(c, code, d.parse.prev)) return stepped(d, code);
    if (!(TURNING_MODES >> c.mode & 1)) return token_atom(d, code);
    turn(d, c, code);
}

// ---- punctuation ------------------------------------------------------------

// Past the operator that begins at p[0] (one of "+-&|<>!%^/=" and the
// like), p[n] the end of the run.
std::size_t operator_length(const char* p, std::size_t n)
{
    std::size_t len = 1;
    const char c = p[0];
    if (len < n && p[len] == c && std::strchr("+-&|<>", c)) ++len;
    if (len < n && c == '-' && p[len] == '>') ++len;
    if (len < n && p[len] == '=') ++len;
    return len;
}

// The code of a punctuator of one byte, A_NONE where the bytes after it
// tell.
const auto single_codes = [] {
    std::array<std::uint8_t, 256> t{};
    t['('] = A_LPAREN;
    t[')'] = A_RPAREN;
    t[']'] = A_RBRACK;
    t['{'] = A_LBRACE;
    t['}'] = A_RBRACE;
    t[';'] = A_SEMI;
    t[','] = A_COMMA;
    t['?'] = A_QUEST;
    return t;
}();

// The operator that begins at p[0] and its length, p[n] the end of the
// run; the first byte is not one of single_codes.
std::uint8_t operator_at(const char* p, std::size_t n, std::size_t& len)
{
    const char c = p[0];
    const char next = n > 1 ? p[1] : '\0';
    len = 1;
    switch (c) {
    case '[':
        if (next != '[') return A_LBRACK;
        len = 2;
        return A_ATTR_OPEN;
    case ':':
        if (next != ':') return A_COLON;
        len = 2;
        return A_OP;
    case '.':
        if (next == '.' && n > 2 && p[2] == '.') {
            len = 3;
            return A_ELLIPSIS;
        }
        return A_OP;
    case '*':
    case '=':
        if (next != '=') return c == '*' ? A_STAR : A_ASSIGN;
        len = 2;
        return A_OP;
    default: len = operator_length(p, n); return A_OP;
    }
}

// The code of a run of punctuation of one byte.
const auto lone_codes = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        t[b] = single_codes[b];
        if (t[b] != A_NONE) continue;
        const char c = char(b);
        std::size_t len = 0;
        t[b] = operator_at(&c, 1, len);
    }
    return t;
}();

// What a byte of punctuation may do in a part passed over.
enum pass_class_t : std::uint8_t {
    P_OTHER, // nothing: a byte of an operator
    P_OPEN,  // "(", "["
    P_CLOSE, // ")", "]"
    P_COMMA,
    P_CASE, // "?", ":"
    P_STOP, // "{", "}", ";": read as an atom
};

const auto pass_classes = [] {
    std::array<std::uint8_t, 256> t{};
    t['('] = t['['] = P_OPEN;
    t[')'] = t[']'] = P_CLOSE;
    t[','] = P_COMMA;
    t['?'] = t[':'] = P_CASE;
    t['{'] = t['}'] = t[';'] = P_STOP;
    return t;
}();

// A ")" or "]" in a part passed over: false when it needs atom().
[[gnu::always_inline]] inline bool pass_close(defs_context& c, std::uint8_t mode)
{
    switch (mode) {
    case M_GROUP:
        if (--c.depth <= c.skip_depth) {
            c.depth = c.skip_depth;
            c.mode = c.resume;
        }
        return true;
    case M_EXPR:
        if (c.depth <= c.skip_depth) return false;
        --c.depth;
        return true;
    case M_CASE:
    case M_ENUM_VALUE:
        if (c.depth > 0) --c.depth;
        return true;
    default: // M_DISCARD, M_FOR_REST
        if (c.depth == 0) return false;
        --c.depth;
        return true;
    }
}

// Reads the run p[i, n) byte by byte while the part passed over takes each
// byte as atom() would take its operator (a byte of an operator changes
// nothing there but a cast, and no operator of several bytes holds one
// that matters); returns where atom() is needed, or n.  `bytewise`: "[["
// opens two brackets, as it does where an expression's run is read from
// its start.  `mode` is c.mode as the run begins.
[[gnu::always_inline]] inline std::size_t pass_run(defs_state& d, defs_context& c, const char* p,
                                                   std::size_t i, std::size_t n, bool bytewise,
                                                   std::uint8_t mode)
{
    for (; i < n; ++i) {
        const char b = p[i];
        const std::uint8_t k = pass_classes[static_cast<unsigned char>(b)];
        if (k == P_OTHER) {
            // Bytes of operators, the commonest, taken together.
            while (i + 1 < n && pass_classes[static_cast<unsigned char>(p[i + 1])] == P_OTHER) ++i;
            d.cast = 0;
            d.parse.prev = A_OP;
            continue;
        }
        switch (k) {
        case P_OPEN:
            if (b == '[' && i + 1 < n && p[i + 1] == '[' && !bytewise && mode != M_GROUP) return i;
            ++c.depth;
            d.cast = b == '(';
            d.parse.prev = b == '(' ? A_LPAREN : A_LBRACK;
            continue;
        case P_CLOSE:
            if (!pass_close(c, mode)) return i;
            d.cast = 0;
            d.parse.prev = b == ')' ? A_RPAREN : A_RBRACK;
            if (c.mode != mode) return i + 1;
            continue;
        case P_COMMA:
            if (mode == M_EXPR && c.depth == c.skip_depth) return i;
            if (mode == M_ENUM_VALUE && c.depth == 0) return i;
            d.cast = 0;
            d.parse.prev = A_COMMA;
            continue;
        case P_CASE:
            if (mode == M_CASE) return i;
            d.cast = 0;
            d.parse.prev = A_OP;
            continue;
        default:
            // The ";" that ends an expression statement.
            if (b != ';' || mode != M_DISCARD) return i;
            if (c.kind == C_FOR && c.depth == 0)
                c.mode = M_FOR_REST;
            else
                reset(d, c);
            d.cast = 0;
            d.parse.prev = A_SEMI;
            return i + 1;
        }
    }
    return n;
}

// The run p[i, n), i past what was read of it.
[[gnu::noinline]] void punctuation(defs_state& d, const char* p, std::size_t n, std::size_t i)
{
    while (i < n) {
        defs_context& c = top(d);
        if (d.parse.overflow == 0 && d.cast < 2 && (PASSING_MODES >> c.mode & 1)) {
            i = pass_run(d, c, p, i, n, i == 0 && c.mode == M_DISCARD, c.mode);
            if (i == n) return;
        }
        std::uint8_t code = single_codes[static_cast<unsigned char>(p[i])];
        std::size_t len = 1;
        if (code == A_NONE) code = operator_at(p + i, n - i, len);
        step(d, code);
        i += len;
    }
}

// ---- directives and #if branches ------------------------------------------------

enum directive_t : std::uint8_t {
    D_NONE,   // not in a directive
    D_DEFINE, // its name comes next
    D_OTHER,  // the rest of the line is passed over
};
static_assert(D_NONE == 0, "defs_line_end() ends a directive's line with 0");

// The parse is copied at an #if when it is no larger than this.
constexpr std::size_t MAX_KEPT_ATOMS = 4096;
constexpr std::size_t MAX_BRANCHES = 64;

void open_if(defs_state& d)
{
    if (d.branches.size() >= MAX_BRANCHES) {
        ++d.dropped_branches;
        return;
    }
    defs_branch& b = d.branches.emplace_back();
    b.kept = d.parse.atoms.size() <= MAX_KEPT_ATOMS;
    if (b.kept) b.at_if = d.parse;
}

// Each branch after the first is read from where the #if left off.
void next_branch(defs_state& d)
{
    if (d.dropped_branches > 0 || d.branches.empty()) return;
    defs_branch& b = d.branches.back();
    if (!b.kept) return;
    if (!b.alternate) {
        b.first_end = d.parse;
        b.alternate = true;
    }
    d.parse = b.at_if;
}

// After the #endif the file goes on from where its first branch ended.
void close_if(defs_state& d)
{
    if (d.dropped_branches > 0) {
        --d.dropped_branches;
        return;
    }
    if (d.branches.empty()) return;
    defs_branch& b = d.branches.back();
    if (b.kept && b.alternate) d.parse = std::move(b.first_end);
    d.branches.pop_back();
}

void directive(defs_state& d, std::string_view name)
{
    d.directive = D_OTHER;
    if (name == "define") {
        d.directive = D_DEFINE;
    } else if (name == "if" || name == "ifdef" || name == "ifndef") {
        open_if(d);
    } else if (name == "else" || name == "elif" || name == "elifdef" || name == "elifndef") {
        next_branch(d);
    } else if (name == "endif") {
        close_if(d);
    }
}

// A token of a directive's line.
[[gnu::noinline]] void directive_token(defs_state& d, const modern_token& t)
{
    if (t.kind == MT_DIRECTIVE) return directive(d, std::string_view(t.text, t.len));
    d.directive = D_OTHER;
}

// An identifier of a directive's line: after #define, the macro's name.
[[gnu::noinline]] void directive_ident(defs_state& d, int* place)
{
    if (d.directive == D_DEFINE) d.defined.push_back(place);
    d.directive = D_OTHER;
}

// A run of punctuation of one byte, outside a part passed over.
[[gnu::noinline]] void lone_step(defs_state& d, std::uint8_t code) { step(d, code); }

// A run of two bytes outside a part passed over: one punctuator or two,
// each stepped (a part passed over that the first one begins takes a lone
// byte as step() does).
[[gnu::noinline]] void pair_step(defs_state& d, const char* p)
{
    std::uint8_t code = single_codes[static_cast<unsigned char>(p[0])];
    std::size_t len = 1;
    if (code == A_NONE) code = operator_at(p, 2, len);
    lone_step(d, code);
    if (len == 1) lone_step(d, lone_codes[static_cast<unsigned char>(p[1])]);
}

// A run of punctuation outside a part passed over.
[[gnu::always_inline]] inline void punct_step(defs_state& d, const char* p, std::size_t n)
{
    // Most such runs are a single punctuator or two: no loop over them.
    if (n == 1) return lone_step(d, lone_codes[static_cast<unsigned char>(p[0])]);
    if (n == 2) return pair_step(d, p);
    return punctuation(d, p, n, 0);
}

// A run of punctuation in a part passed over, with a cast's "(T" or
// "(T *" just read.  A run that begins with neither "*" nor the ")" of
// "(T *)", nor "[[", ends the cast with its first punctuator, which does
// nothing else there: the run is read as any other, but for "[[" after its
// first punctuator, which opens no bracket.
[[gnu::noinline]] void cast_punct(defs_state& d, defs_context& c, const char* p, std::size_t n)
{
    const char b = p[0];
    if (b == '*' || (b == ')' && d.cast == 3) || (b == '[' && n > 1 && p[1] == '['))
        return punct_step(d, p, n);
    // A run of one byte, the commonest, without the run's loop; a byte
    // that the part does not take is stepped with the cast still read, as
    // punctuation() steps it.
    if (n == 1) {
        if (pass_run(d, c, p, 0, 1, false, c.mode) == 1) return;
        return lone_step(d, lone_codes[static_cast<unsigned char>(p[0])]);
    }
    const std::size_t i = pass_run(d, c, p, 0, n, false, c.mode);
    if (i == n) return;
    return punctuation(d, p, n, i);
}

// A run of one byte outside a part passed over, no block open beyond the
// deepest kept: step() without its tests of those.
[[gnu::noinline]] void lone_turn(defs_state& d, std::uint8_t code)
{
    defs_context& c = top(d);
    if (!(TURNING_MODES >> c.mode & 1)) return token_atom(d, code);
    turn(d, c, code);
}

// A run of punctuation.
[[gnu::always_inline]] inline void punct_token(defs_state& d, const char* p, std::size_t n)
{
    defs_context& c = top(d);
    if (d.parse.overflow != 0) return punct_step(d, p, n);
    if (!(PASSING_MODES >> c.mode & 1)) {
        if (n == 1) return lone_turn(d, lone_codes[static_cast<unsigned char>(p[0])]);
        return punct_step(d, p, n);
    }
    if (d.cast >= 2) return cast_punct(d, c, p, n);
    // A run of one byte, the commonest, without the run's loop.
    if (n == 1) {
        if (pass_run(d, c, p, 0, 1, false, c.mode) == 1) return;
        return lone_step(d, lone_codes[static_cast<unsigned char>(p[0])]);
    }
    // An expression statement's, the commonest part, read with its mode known.
    const std::size_t i = c.mode == M_DISCARD ? pass_run(d, c, p, 0, n, true, M_DISCARD)
                                              : pass_run(d, c, p, 0, n, false, c.mode);
    if (i == n) return;
    // A last byte that ends the part (";", "{", ":"), a punctuator of its own.
    if (i + 1 == n) return lone_step(d, lone_codes[static_cast<unsigned char>(p[i])]);
    return punctuation(d, p, n, i);
}

// A keyword, number or literal outside a part passed over: step() without
// its test of one.
[[gnu::noinline]] void token_step(defs_state& d, std::uint8_t code)
{
    defs_context& c = top(d);
    if (d.parse.overflow != 0 || !(TURNING_MODES >> c.mode & 1)) return token_atom(d, code);
    turn(d, c, code);
}

// An identifier just after "(" in a part passed over: maybe a cast's type.
[[gnu::noinline]] void cast_ident(defs_state& d, const modern_token& t)
{
    const std::uint32_t h = hash_name(t.text, t.len);
    const std::uint8_t code = ident_code(t.text, t.len, h);
    if (code == A_IDENT) {
        d.cast = 2;
        d.cast_type = h;
    } else if (code != A_QUAL) {
        d.cast = 0;
    }
}

// An identifier that atom() reads, its code and flags found here.
[[gnu::noinline]] void ident_read(defs_state& d, const modern_token& t, int* place,
                                  std::uint32_t hash)
{
    const std::uint8_t flags = ident_flags(t.text, t.len);
    atom(d, ident_code(t.text, t.len, hash), {place, hash, flags});
}

// What ident_atom() does with a name in each mode and kind of context:
// nothing (atom() reads it), or push it and go on in the mode of the low
// bits (I_DISCARD: "f(x", passed over), in a statement with no K&R list
// held (I_PLAIN) or in any.
constexpr std::uint8_t I_TAKEN = 0x80, I_PLAIN = 0x40, I_DISCARD = 0x3f;

const auto ident_turns = [] {
    std::array<std::uint8_t, M_MODES * 8> t{};
    for (std::uint8_t kind = C_FILE; kind <= C_FOR; ++kind) {
        const int at = kind;
        t[M_DECL * 8 + at] = I_TAKEN | I_PLAIN | M_DECL;
        if (kind != C_ENUM)
            t[M_START * 8 + at] = block_like(kind) ? I_TAKEN | M_FIRST : I_TAKEN | I_PLAIN | M_DECL;
        t[M_FIRST_PAREN * 8 + at] = I_TAKEN | I_DISCARD;
    }
    return t;
}();

// An identifier that may be part of a declaration.  What decl() only
// keeps, and a block's statement that begins with a name, are taken as
// atom() takes them, when the name is no special one and the atoms have
// room for it; the rest goes to atom().
[[gnu::noinline]] void ident_atom(defs_state& d, const modern_token& t, int* place)
{
    const std::uint32_t hash = hash_name(t.text, t.len);
    defs_context& c = top(d);
    const std::uint8_t turn = ident_turns[c.mode * 8u + c.kind];
    const bool plain = !(c.flags & (F_KR_LIST | F_KR_SEMI));
    const defs_atoms& atoms = d.parse.atoms;
    if (!(turn & I_TAKEN) || (!plain && (turn & I_PLAIN)) ||
        special_first[static_cast<unsigned char>(t.text[0])] || d.parse.overflow != 0 ||
        atoms.count >= atoms.room)
        return ident_read(d, t, place, hash);
    // note_cast() of a name.
    if (d.cast == 1) {
        d.cast = 2;
        d.cast_type = hash;
    } else {
        d.cast = 0;
    }
    d.parse.prev = A_IDENT;
    if ((turn & I_DISCARD) == I_DISCARD) {
        // "f(x": an expression, its "(" passed over with it (first_paren()).
        quick_discard(d, c);
        c.depth = 1;
        return;
    }
    const std::uint8_t flags = ident_flags(t.text, t.len);
    push_in_room(d, A_IDENT, {place, hash, flags});
    c.mode = turn & I_DISCARD;
}

} // namespace

void defs_atoms::grow(std::size_t n)
{
    store.resize(std::max<std::size_t>({n, 2 * store.size(), 64}));
    room = std::min(store.size(), most);
}

void defs_start(defs_state& d)
{
    d.parse.contexts.assign(1, defs_context());
    d.parse.atoms.clear();
    d.parse.prev = A_NONE;
    d.parse.overflow = 0;
    d.branches.clear();
    d.dropped_branches = 0;
    if (d.types.size() > 4096) std::vector<std::uint32_t>().swap(d.types);
    std::fill(d.types.begin(), d.types.end(), 0);
    d.types_used = 0;
    d.directive = D_NONE;
    d.cast = 0;
    d.defined.clear();
}

// The calls below that do not return to their caller's work leave the
// common cases without a frame of their own.

void defs_token(defs_state& d, const modern_token& t)
{
    if (t.kind == MT_PUNCT && d.directive == D_NONE) return punct_token(d, t.text, t.len);
    if (d.directive != D_NONE || t.kind == MT_DIRECTIVE) return directive_token(d, t);
    const defs_context& c = top(d);
    const bool passing = d.parse.overflow == 0 && (PASSING_MODES >> c.mode & 1);
    const std::uint8_t code =
        t.kind == MT_KEYWORD ? keyword_roles[t.keyword] : std::uint8_t(A_VALUE);
    if (!passing) return token_step(d, code);
    // Every part passed over takes a keyword, a number or a literal as it
    // is (pass_over()); of a cast read so far, only "(const" goes on.
    d.parse.prev = code;
    if (!(code == A_QUAL && d.cast == 1)) d.cast = 0;
}

void defs_ident(defs_state& d, const modern_token& t, int* place)
{
    if (d.directive != D_NONE) return directive_ident(d, place);
    const defs_context& c = d.parse.contexts.back();
    if (d.parse.overflow != 0 || !(PASSING_MODES >> c.mode & 1)) return ident_atom(d, t, place);
    // A part being passed over needs nothing of its names but a cast's.
    d.parse.prev = A_IDENT;
    if (d.cast == 0) return;
    if (c.mode == M_DISCARD || c.mode == M_ENUM_VALUE) {
        // Here "(a b" stays a cast's "(a".
        if (d.cast == 1) {
            d.cast = 2;
            d.cast_type = hash_name(t.text, t.len);
        } else if (d.cast == 3) {
            d.cast = 0;
        }
        return;
    }
    if (d.cast != 1) {
        d.cast = 0;
        return;
    }
    return cast_ident(d, t);
}

void defs_end(defs_state& d)
{
    d.directive = D_NONE;
    finish_statement(d, top(d));
}
