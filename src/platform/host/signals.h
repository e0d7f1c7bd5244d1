// What the backends do with each signal whose default action would end the
// process.  Those of the first list ask the program to end its own way
// (unsaved work kept); those of the second mean nothing to this program and
// are ignored (a write beyond a file size limit then fails as a full disk
// does); those of the third are crashes: the host is given back its screen
// and the signal is raised again.
#pragma once

#include <signal.h>

#include <array>

namespace platform::host {

inline constexpr std::array END_SIGNALS = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXCPU, SIGVTALRM,
                                    SIGPROF, SIGPWR, SIGIO,   SIGSTKFLT};
inline constexpr std::array IGNORED_SIGNALS = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};
inline constexpr std::array CRASH_SIGNALS = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

}  // namespace platform::host
