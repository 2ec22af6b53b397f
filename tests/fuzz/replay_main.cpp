// Replays the seed corpus and the kept regression inputs through the fuzz
// targets' entry functions, without libFuzzer, as part of the test suite.
//
//   fuzz_replay DIR   runs DIR/{corpus,slow,regressions}/TARGET/* for each
//                     target (fuzz_scanner, fuzz_pipeline, fuzz_modern,
//                     fuzz_defs, fuzz_run_modern)
//   fuzz_replay FILE  runs one file (through the target its path names)
#include "fuzz_check.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

using entry_fn = int (*)(const std::uint8_t*, std::size_t);

struct target {
    const char* name;
    entry_fn entry;
};

const target targets[] = {{"fuzz_scanner", fuzz_scanner_one},
                          {"fuzz_pipeline", fuzz_pipeline_one},
                          {"fuzz_modern", fuzz_modern_one},
                          {"fuzz_defs", fuzz_defs_one},
                          {"fuzz_run_modern", fuzz_run_modern_one}};

// No input takes more than a fraction of a second; one that hangs is a
// finding too.
constexpr unsigned TIME_LIMIT = 60;

void timed_out(int)
{
    static const char msg[] = "\nFUZZ CHECK FAILED: an input ran for more than a minute\n";
    ssize_t n = write(2, msg, sizeof msg - 1);
    if (fuzz::current_input && n > 0) {
        n = write(2, "input: ", 7);
        n = write(2, fuzz::current_input, std::strlen(fuzz::current_input));
        n = write(2, "\n", 1);
    }
    (void)n;
    std::abort();
}

void replay(const target& t, const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) fuzz::fail("cannot read " + file.string());
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = file.string();
    fuzz::current_input = name.c_str();
    alarm(TIME_LIMIT);
    t.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    alarm(0);
    fuzz::current_input = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_replay FUZZ_DIR | INPUT_FILE\n";
        return 2;
    }
    std::signal(SIGALRM, timed_out);
    const fs::path arg = argv[1];
    if (fs::is_regular_file(arg)) {
        for (const target& t : targets)
            if (arg.string().find(t.name) != std::string::npos) {
                replay(t, arg);
                return 0;
            }
        std::cerr << "fuzz_replay: the path names no target (fuzz_scanner, fuzz_pipeline, "
                     "fuzz_modern, fuzz_defs, fuzz_run_modern)\n";
        return 2;
    }
    std::size_t total = 0;
    for (const target& t : targets) {
        std::size_t count = 0;
        for (const char* kind : {"corpus", "slow", "regressions"}) {
            const fs::path dir = arg / kind / t.name;
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& f : files) replay(t, f);
            count += files.size();
        }
        std::cout << t.name << ": " << count << " inputs replayed\n";
        total += count;
    }
    if (total == 0) {
        std::cerr << "fuzz_replay: no inputs under " << arg << "\n";
        return 1;
    }
    return 0;
}
