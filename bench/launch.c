/*
 * launch: stamps the start of a process and becomes it.
 *
 *   launch STAMP_FILE PROGRAM [ARG...]
 *
 * Writes CLOCK_MONOTONIC (seconds, as text) to STAMP_FILE, then execs PROGRAM
 * with the remaining arguments, searching PATH. The pid stays the same, so
 * whoever started launch holds the program's pid. The stamp is the last thing
 * done before the exec; nothing is measured inside the program itself.
 * Exit 127 if the stamp cannot be written or the exec fails.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: launch STAMP_FILE PROGRAM [ARG...]\n", stderr);
        return 127;
    }
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "launch: cannot write %s: %s\n", argv[1], strerror(errno));
        return 127;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char buf[64];
    int n = snprintf(buf, sizeof buf, "%lld.%09ld\n", (long long)ts.tv_sec, ts.tv_nsec);
    if (write(fd, buf, (size_t)n) != n) {
        fprintf(stderr, "launch: cannot write %s: %s\n", argv[1], strerror(errno));
        return 127;
    }
    close(fd);
    execvp(argv[2], argv + 2);
    fprintf(stderr, "launch: cannot run %s: %s\n", argv[2], strerror(errno));
    return 127;
}
