// Preloaded into the programs of the Wayland end-to-end runs (see
// e2e_keep_libraries_loaded in e2e_lib.sh).
//
// Qt's Wayland platform opens the EGL vendor library, which loads the GL
// driver (Mesa's swrast_dri.so on a bare machine, a GPU driver on a desktop)
// and unloads it again before the leak check runs at exit. Whatever the
// driver's globals still pointed to then looks like a leak from an "unknown
// module", and no suppression can name a library that is gone. With every
// library kept loaded the leak check sees those globals, as it does for any
// library linked at start; a block that nothing points to is still reported.
extern "C" int dlclose(void *) { return 0; }
