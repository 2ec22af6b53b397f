// A directory of the test's own under /tmp, removed with everything in it
// when the test is done; the unit tests that need files make them here.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

struct temp_dir {
    std::string path;
    temp_dir()
    {
        char t[] = "/tmp/vok-test-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~temp_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    // Writes `bytes` as they are to the file `name` of the directory and
    // returns its path.
    std::string file(const std::string& name, const std::string& bytes = "x\n") const
    {
        std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};
