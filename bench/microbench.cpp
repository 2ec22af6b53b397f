// Micro-benchmarks of the two inner loops of a run: the identifier scanner
// over source lines, and entering identifiers into the symbol table (with
// putting them in key order for printing). For the developer's own use; built only
// when Google Benchmark is installed and VOK_BENCH is on.
//
// The input is synthetic and the same on every run: C-like lines whose
// identifiers follow a Zipf-like distribution, and, for the table, tokens in
// three orders (Zipf-distributed, distinct names ascending, the same names
// shuffled).
#include "run/base/settings.h"
#include "scan/scan.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small, fixed pseudo-random generator, so the input never depends on the
// standard library's distributions.
struct rng {
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }
};

std::vector<std::string> make_vocabulary(std::size_t n)
{
    static const char* const parts[] = {
        "buf",  "len",   "dev",   "net",  "page",  "irq",  "lock", "list", "node",  "init",
        "read", "write", "alloc", "free", "get",   "set",  "reg",  "val",  "ctx",   "priv",
        "data", "ops",   "mode",  "flag", "state", "addr", "size", "mask", "queue", "timer"};
    rng r{42};
    std::vector<std::string> v = {"i", "j", "n", "p", "ret", "err", "len", "dev", "data", "x"};
    while (v.size() < n) {
        std::string s;
        std::size_t k = 1 + r.below(4);
        for (std::size_t i = 0; i < k; ++i) {
            if (i) s += '_';
            s += parts[r.below(std::size(parts))];
        }
        if (r.below(5) == 0) {
            for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        s += std::to_string(v.size());
        v.push_back(s);
    }
    return v;
}

// Index into a vocabulary of n names, Zipf-like with exponent 1.
struct zipf {
    std::vector<double> cum;
    explicit zipf(std::size_t n)
    {
        double acc = 0;
        for (std::size_t i = 1; i <= n; ++i) cum.push_back(acc += 1.0 / double(i));
    }
    std::size_t pick(rng& r) const
    {
        double u = double(r.next() >> 11) / double(1ull << 53) * cum.back();
        return std::size_t(std::lower_bound(cum.begin(), cum.end(), u) - cum.begin());
    }
};

const std::vector<std::string>& source_lines()
{
    static const std::vector<std::string> lines = [] {
        auto vocab = make_vocabulary(20000);
        zipf z(vocab.size());
        rng r{7};
        std::vector<std::string> out;
        for (int i = 0; i < 200000; ++i) {
            std::string l = "\t";
            switch (r.below(8)) {
            case 0: l += "/* " + vocab[z.pick(r)] + " and " + vocab[z.pick(r)] + " */"; break;
            case 1:
                l += "printk(\"%d: \\\"" + vocab[z.pick(r)] + "\\\"\\n\", " + vocab[z.pick(r)] +
                     ");";
                break;
            case 2: l += "if (" + vocab[z.pick(r)] + "->" + vocab[z.pick(r)] + " == 0x1F) {"; break;
            case 3: l += "return " + vocab[z.pick(r)] + "(" + vocab[z.pick(r)] + ", 'x');"; break;
            default:
                l += vocab[z.pick(r)] + " = " + vocab[z.pick(r)] + " + " + vocab[z.pick(r)] +
                     " * 10L;";
            }
            out.push_back(l + "\n");
        }
        return out;
    }();
    return lines;
}

std::size_t total_bytes(const std::vector<std::string>& lines)
{
    std::size_t n = 0;
    for (const auto& l : lines) n += l.size();
    return n;
}

void BM_scan(benchmark::State& state)
{
    settings.sym_len = int(state.range(0));
    derive_widths(settings);
    const auto& lines = source_lines();
    std::size_t found = 0;
    for (auto _ : state) {
        scan_state s;
        std::string line;
        for (const auto& l : lines) {
            line = l;
            line.append(SCAN_SLACK, '\0');
            scan_line(s, line.data(), l.size());
            while (next_ident(s)) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(total_bytes(lines)));
    state.counters["idents"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_scan)->Arg(8)->Arg(31)->Unit(benchmark::kMillisecond);

struct entry {
    std::array<char, 34> tok;
    int line;
};

enum order { ZIPF = 0, SORTED = 1, SHUFFLED = 2 };

// Tokens as the scanner leaves them: cut to sym_len, padded to sym_len + 2.
std::vector<entry> make_tokens(int sym_len, order o)
{
    std::vector<std::string> names;
    rng r{99};
    if (o == ZIPF) {
        auto vocab = make_vocabulary(50000);
        zipf z(vocab.size());
        for (int i = 0; i < 1000000; ++i) names.push_back(vocab[z.pick(r)]);
    } else {
        // 200000 names of eight lower-case letters, distinct in their cut
        // form; in ascending byte order they are in ascending key order.
        for (int i = 0; i < 200000; ++i) {
            std::string s(8, 'a');
            for (int k = 7, v = i; k >= 0; --k, v /= 26) s[std::size_t(k)] = char('a' + v % 26);
            names.push_back(s);
        }
        if (o == SHUFFLED) {
            for (std::size_t i = names.size() - 1; i > 0; --i)
                std::swap(names[i], names[r.below(i + 1)]);
        }
    }
    std::vector<entry> out;
    std::size_t w = std::size_t(sym_len) + 2;
    for (std::size_t i = 0; i < names.size(); ++i) {
        entry e{};
        std::string t = names[i].substr(0, std::size_t(sym_len));
        if (i % 7 == 0) t += "()";
        t.resize(w, ' ');
        std::memcpy(e.tok.data(), t.data(), w);
        e.line = int(i / 10 + 1);
        out.push_back(e);
    }
    return out;
}

void BM_enter_and_order(benchmark::State& state)
{
    settings.sym_len = int(state.range(0));
    derive_widths(settings);
    auto tokens = make_tokens(settings.sym_len, order(state.range(1)));
    std::size_t keys_walked = 0;
    for (auto _ : state) {
        {
            sym_tree tree;
            for (const entry& e : tokens) {
                enter_token(tree, e.tok.data(), "bench   ", e.line);
            }
            sym_keys keys;
            tree_pack(tree, keys.files);
            keys.idents = tree.ident_list;
            sym_walk walk;
            keys_in_order(keys, walk);
            benchmark::DoNotOptimize(walk.order.data());
            keys_walked = walk.order.size();
            tree_release(tree);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(tokens.size()));
    state.counters["keys"] = double(keys_walked);
}
BENCHMARK(BM_enter_and_order)
    ->ArgNames({"sym_len", "order"})
    ->ArgsProduct({{8, 31}, {ZIPF, SORTED, SHUFFLED}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
