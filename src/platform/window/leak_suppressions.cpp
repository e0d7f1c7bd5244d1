// Leaks that are not ours, for sanitizer builds: SDL's input-method support
// opens a D-Bus connection whose buffers D-Bus keeps until the process ends.
// The sanitizer asks the executable for this, so every program that may
// open a window compiles this file itself (the window module cannot say it).

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
