// Preloaded into a program on a virtual X server, it makes the server look
// like one a Wayland compositor runs: the XWAYLAND extension is there. An
// extension is the X server's to announce, which the tests' window manager
// that behaves as sway's XWayland (tests/widget/drag_window_manager.cpp,
// --xwayland) cannot do for it.

#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstring>

extern "C" const xcb_query_extension_reply_t* xcb_get_extension_data(xcb_connection_t* connection,
                                                                     xcb_extension_t* extension) {
    if (extension && extension->name && std::strcmp(extension->name, "XWAYLAND") == 0) {
        static const xcb_query_extension_reply_t announced = {.response_type = 1, .present = 1};
        return &announced;
    }
    using Real = const xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_extension_t*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_get_extension_data"));
    return real ? real(connection, extension) : nullptr;
}
