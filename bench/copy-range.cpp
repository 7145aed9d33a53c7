// The physical anchor of bench/extract.sh: a plain copy_file_range loop, the least any program
// can do to copy a range between two files, optionally followed by fdatasync of the output.
//
//   copy-range SOURCE OFFSET LENGTH DESTINATION [--sync]
//
// The destination is created or emptied and receives the range at offset 0.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 5 && !(argc == 6 && std::strcmp(argv[5], "--sync") == 0)) {
        std::fprintf(stderr, "usage: copy-range SOURCE OFFSET LENGTH DESTINATION [--sync]\n");
        return 2;
    }
    loff_t in = std::strtoll(argv[2], nullptr, 10);
    long long left = std::strtoll(argv[3], nullptr, 10);
    const int source = open(argv[1], O_RDONLY | O_CLOEXEC);
    const int destination = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (source < 0 || destination < 0) {
        std::perror("copy-range: open");
        return 1;
    }
    loff_t out = 0;
    while (left > 0) {
        const ssize_t done = copy_file_range(source, &in, destination, &out, static_cast<size_t>(left), 0);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            std::perror("copy-range: copy_file_range");
            return 1;
        }
        left -= done;
    }
    if (argc == 6 && fdatasync(destination) != 0) {
        std::perror("copy-range: fdatasync");
        return 1;
    }
    close(source);
    return close(destination) == 0 ? 0 : 1;
}
