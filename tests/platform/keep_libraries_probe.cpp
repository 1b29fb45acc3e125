// Run with the keep_libraries_loaded library preloaded: a library closed
// for the last time is unloaded, unless it is part of the GL stack, which
// stays. Arguments: a plain library, then the same built under a GL
// driver's name. Exits 0 when both behaved, 1 otherwise, saying why.
#include <dlfcn.h>

#include <cstdio>

namespace {

// Whether `path` is still loaded after it was opened and closed once.
bool staysLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return true;
    }
    dlclose(handle);
    void* again = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!again) return false;
    dlclose(again);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLAIN_LIBRARY GL_DRIVER_LIBRARY\n", argv[0]);
        return 2;
    }
    int status = 0;
    if (staysLoaded(argv[1])) {
        std::fprintf(stderr, "%s stayed loaded after its last dlclose\n", argv[1]);
        status = 1;
    }
    if (!staysLoaded(argv[2])) {
        std::fprintf(stderr, "%s was unloaded, though a GL driver stays\n", argv[2]);
        status = 1;
    }
    return status;
}
