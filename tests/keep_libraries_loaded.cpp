// Preloaded into the programs of the Wayland end-to-end runs (see
// e2e_keep_libraries_loaded in e2e_lib.sh).
//
// Qt's Wayland platform opens the EGL vendor library, which loads the GL
// driver (Mesa's swrast_dri.so on a bare machine, a GPU driver on a desktop)
// and unloads it again before the leak check runs at exit. Whatever the
// driver's globals still pointed to then looks like a leak from an "unknown
// module", and no suppression can name a library that is gone. So the GL
// libraries stay loaded, and the leak check sees their globals as it does
// for any library linked at start.
//
// Every other library is unloaded as usual: a block that only an unloaded
// Qt plugin (or one of ours) still pointed to is a leak the check must see.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

bool startsWith(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The GL stack as a Wayland program loads it: GLVND's dispatch libraries,
// the vendor libraries they pick, and the driver the vendor library opens.
bool isGlLibrary(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return false;
    const char* slash = std::strrchr(map->l_name, '/');
    const char* name = slash ? slash + 1 : map->l_name;
    return std::strstr(name, "_dri.so") || startsWith(name, "libEGL") || startsWith(name, "libGLX") ||
           startsWith(name, "libGLdispatch") || startsWith(name, "libglapi") || startsWith(name, "libgallium") ||
           startsWith(name, "libnvidia-");
}

using Dlclose = int (*)(void*);

Dlclose realDlclose() {
    static const Dlclose real = reinterpret_cast<Dlclose>(dlsym(RTLD_NEXT, "dlclose"));
    return real;
}

}  // namespace

extern "C" int dlclose(void* handle) {
    if (handle && isGlLibrary(handle)) return 0;
    const Dlclose real = realDlclose();
    return real ? real(handle) : -1;
}
