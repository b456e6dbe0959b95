// AddressSanitizer builds only: keeps Mesa's software driver loaded for the whole
// run. eglTerminate (GL::Shutdown, a closed X connection) lets Mesa unload the
// driver, and each load of it allocates a small table in a pthread_once that it
// never frees; once unloaded, LeakSanitizer sees that table as a leak it cannot
// even name. Loaded once and kept, the driver initialises it once and it stays
// reachable. Programs are not affected: this is linked into the test programs.
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>

#include <initializer_list>

namespace {

__attribute__((constructor)) void KeepDriverLoaded() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE) != nullptr) {
            return;
        }
    }
}

} // namespace

#endif
