#pragma once
// The number of threads this process runs now: what a server adds per client, for the load
// tests and the relay benchmark.
#include <dirent.h>

namespace vantrel::test {

inline int ThreadCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(dir);
    }
    return count;
}

} // namespace vantrel::test
