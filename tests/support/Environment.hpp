// Setting and removing this process's environment variables, on POSIX and Windows.
#pragma once

#include <cstdlib>

namespace kivo::testing {

// True when the variable was set (replacing any value it had).
inline bool SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
    return _putenv_s(name, value) == 0;
#else
    return setenv(name, value, 1) == 0;
#endif
}

inline void UnsetEnvironment(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

} // namespace kivo::testing
