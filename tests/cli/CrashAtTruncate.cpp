// Preloaded into kelto-cli by its tests: the process ends at once, as in a power loss, when it is
// about to truncate the file named by KELTO_TEST_CRASH_TRUNCATE (the same device and inode); it
// exits with status 99 so that the test knows the crash came. Other truncations run.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void CrashIfNamed(int fd) {
    const char* path = std::getenv("KELTO_TEST_CRASH_TRUNCATE");
    struct stat named;
    struct stat opened;
    if (path != nullptr && stat(path, &named) == 0 && fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        _exit(99);
    }
}

}  // namespace

extern "C" int ftruncate(int fd, off_t length) {
    CrashIfNamed(fd);
    using Truncate = int (*)(int, off_t);
    static const auto next = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, "ftruncate"));
    return next(fd, length);
}

extern "C" int ftruncate64(int fd, off64_t length) {
    CrashIfNamed(fd);
    using Truncate = int (*)(int, off64_t);
    static const auto next = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, "ftruncate64"));
    return next(fd, length);
}
