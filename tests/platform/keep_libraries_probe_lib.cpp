// A library for keep_libraries_probe to load and close.
extern "C" int keepLibrariesProbeValue() { return 7; }
