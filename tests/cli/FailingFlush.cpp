// Preloaded into kelto-cli by its tests: fdatasync call number KELTO_TEST_FAILING_FLUSH (from 1)
// fails with EIO without flushing anything, as a disk that cannot write does; the others run.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" int fdatasync(int fd) {
    static std::atomic<int> calls{0};
    const char* failing = std::getenv("KELTO_TEST_FAILING_FLUSH");
    if (failing != nullptr && ++calls == std::atoi(failing)) {
        errno = EIO;
        return -1;
    }
    using Flush = int (*)(int);
    static const auto next = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "fdatasync"));
    return next(fd);
}
