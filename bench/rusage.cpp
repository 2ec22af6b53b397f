// Runs one command and prints its wall time and resource use on one line:
//
//     rusage [-o FILE] COMMAND [ARGS...]
//
// prints "WALL_S MAXRSS_KB USER_S SYS_S STATUS" on the standard output once
// the command has ended. The command's standard output goes to FILE
// (default /dev/null); its standard error is left alone.
//
// The wrapper is a small C++ program rather than a script because the
// kernel carries the peak resident size of the image that calls exec over
// into the new program: a wrapper with a large interpreter would show up in
// every measurement. Wall time runs from just before the fork to the return
// of wait4.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* out = "/dev/null";
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
        out = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: rusage [-o FILE] COMMAND [ARGS...]\n");
        return 2;
    }
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(out);
        return 2;
    }
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        dup2(fd, 1);
        close(fd);
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    close(fd);
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) < 0) {
        std::perror("wait4");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double wall = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %ld %.3f %.3f %d\n", wall, ru.ru_maxrss,
                double(ru.ru_utime.tv_sec) + double(ru.ru_utime.tv_usec) / 1e6,
                double(ru.ru_stime.tv_sec) + double(ru.ru_stime.tv_usec) / 1e6, code);
    return 0;
}
