// Print spooling: the report found again by its 8.3 name through an FCB
// and handed to the print queue, with the message that tells the outcome.
#include "spool/spool.h"

dos_fcb print_fcb;

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// What the spooler answers for a file that its FCB did not open.
constexpr int SPOOL_FILE_NOT_FOUND = 2;

// The FCB's name as a file name: "A.REF".
std::string short_name(const dos_fcb& fcb)
{
    std::string_view f(fcb.name.data(), fcb.name.size());
    std::string_view base = f.substr(0, f.substr(0, 8).find_last_not_of(' ') + 1);
    std::string_view ext = f.substr(8, f.substr(8).find_last_not_of(' ') + 1);
    return std::string(base) + (ext.empty() ? "" : ".") + std::string(ext);
}

// Why the report was not found by its 8.3 name, which is how it is handed
// to the spooler.
std::string not_found_why(const std::string& name)
{
    if (name.find('/') != std::string::npos) return "the name has a directory part";
    if (name.size() >= 2 && name[1] == ':') return "the name names a drive";
    if (name.empty() || name[0] == ' ') return "the name begins with a blank";
    if (name[0] == '.') return "the name begins with \".\"";
    return "another file here has the same 8.3 name, " + short_name(print_fcb);
}

// `name` as one word for a POSIX shell, and not an option of lp's.
std::string shell_word(const std::string& name)
{
    const std::string path = name[0] == '-' ? "./" + name : name;
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789._/:+-") == std::string::npos)
        return path;
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

std::array<char, 11> fcb_name(std::string_view text)
{
    std::array<char, 11> f;
    f.fill(' ');
    std::size_t i = 0, p = 0;
    for (;; ++p) {
        if (p == text.size()) return f;
        char c = text[p];
        if (c == '.') break;
        if (c == '*') {
            for (; i < 8; ++i) f[i] = '?';
        } else if (i < 8) {
            f[i++] = upper(c);
        }
    }
    i = 8;
    for (++p; p < text.size(); ++p) {
        char c = text[p];
        if (c == '.') continue;
        if (c == '*') {
            for (; i < 11; ++i) f[i] = '?';
        } else if (i < 11) {
            f[i++] = upper(c);
        }
    }
    return f;
}

dos_fcb* make_fcb(std::string_view name)
{
    const std::string as_given(name);
    print_fcb = dos_fcb();
    print_fcb.drive = std::uint8_t(default_drive() + 1);
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    if (name.empty() || (name.size() == 2 && name[1] == ':')) return nullptr;
    int drive = 0;
    if (name.size() >= 2 && name[1] == ':') {
        drive = upper(name[0]) - 'A' + 1;
        name.remove_prefix(2);
    }
    print_fcb.name = fcb_name(name);
    if (drive) print_fcb.drive = std::uint8_t(drive);
    // The 8.3 form drops a drive, blanks and long names' tails: a file it
    // finds that is not the report itself must never be printed.
    if (fcb_open(print_fcb, fcb_name) && !same_file(print_fcb.path, as_given)) fcb_close(print_fcb);
    return &print_fcb;
}

int spool_submit(std::string_view name)
{
    if (!make_fcb(name)) return -1;
    mux_regs regs;
    regs.ax = 0x0000;
    regs.dx = &print_fcb;
    print_spooler_submit(regs, print_fcb);
    fcb_close(print_fcb);
    if (regs.dx == &print_fcb) return -1;
    return regs.ax & 0xff;
}

void spool_output(const std::string& path)
{
    int r = spool_submit(path);
    if (r == SPOOL_FILE_NOT_FOUND)
        console_err("Cannot find " + path + " by its 8.3 name: " + not_found_why(path) +
                    ". Print it by hand: lp " + shell_word(path) + "\n");
    if (r != 0)
        console_out("ERR - Can't spool print " + path + "\n");
    else
        console_out(path + " queued for printing...\n");
}
