// What the backends do with each signal whose default action would end the
// process.  Those of the first list, and the realtime signals, ask the
// program to end its own way (unsaved work kept); those of the second mean
// nothing to this program and are ignored (a write beyond a file size limit
// then fails as a full disk does); those of the third are crashes: the host
// is given back its screen and the signal is raised again, and the working
// copy is what is kept of unsaved work (nothing is written from a crash).
#pragma once

#include <signal.h>

#include <array>
#include <vector>

namespace platform::host {

inline constexpr std::array END_SIGNALS = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXCPU, SIGVTALRM,
                                    SIGPROF, SIGPWR, SIGIO,   SIGSTKFLT};
inline constexpr std::array IGNORED_SIGNALS = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};
// END_SIGNALS and SIGRTMIN..SIGRTMAX (not constants: the C library keeps
// the first few for itself).
inline const std::vector<int>& end_signals() {
    static const std::vector<int> all = [] {
        std::vector<int> signals(END_SIGNALS.begin(), END_SIGNALS.end());
#ifdef SIGRTMIN
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            signals.push_back(signal);
        }
#endif
        return signals;
    }();
    return all;
}
inline constexpr std::array CRASH_SIGNALS = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

}  // namespace platform::host
