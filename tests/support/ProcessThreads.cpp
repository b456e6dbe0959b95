#include "support/ProcessThreads.hpp"

#if defined(_WIN32)
#include <windows.h>
// tlhelp32.h needs the types of windows.h first.
#include <tlhelp32.h>
#else
#include <cstdio>
#endif

namespace kivo::testing {

#if defined(_WIN32)

std::size_t ProcessThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const DWORD self = GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more != FALSE;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count;
}

#else

std::size_t ProcessThreads() {
    std::size_t count = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Threads: %zu", &count) == 1) {
                break;
            }
        }
        std::fclose(status);
    }
    return count;
}

#endif

} // namespace kivo::testing
