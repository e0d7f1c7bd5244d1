// Listing a directory of 10,000 files, long names and their aliases
// included: a whole find first / find next through it, as the file dialogs
// start it, and the open dialog's own listing of its first 100 names.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "files/file_dialogs.h"
#include "platform/platform.h"
#include "support/harness.h"

namespace {

constexpr int FILES = 10000;

// Half 8.3 names, half long ones that share their first characters, so
// that the aliases run to high numbers.
void fill(const test::ScratchDir& dir) {
    for (int i = 0; i < FILES; ++i) {
        const std::string name = i % 2 == 0 ? "F" + std::to_string(i) + ".DAT" : "my level set " + std::to_string(i) + ".dat";
        const int fd = open(dir.file(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
        }
    }
}

void BM_ListTenThousandFiles(benchmark::State& state) {
    test::ScratchDir dir;
    fill(dir);
    for (auto _ : state) {
        platform::FindData found;
        int count = 0;
        for (bool more = platform::find_first("*.*", 0, found); more; more = platform::find_next(found)) {
            ++count;
        }
        if (count != FILES) {
            state.SkipWithError("not every file was listed");
        }
    }
}
BENCHMARK(BM_ListTenThousandFiles)->Unit(benchmark::kMillisecond);

// What the open dialog does: the first 100 names of the listing.
void BM_FirstHundredOfTenThousand(benchmark::State& state) {
    test::ScratchDir dir;
    fill(dir);
    for (auto _ : state) {
        platform::FindData found;
        int count = 0;
        for (bool more = platform::find_first("*.*", 0, found); more && count < MAX_LIST_NAMES;
             more = platform::find_next(found)) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_FirstHundredOfTenThousand)->Unit(benchmark::kMillisecond);

// Opening one file by its alias in that directory (the lookup reads it whole).
void BM_OpenByAliasAmongTenThousand(benchmark::State& state) {
    test::ScratchDir dir;
    fill(dir);
    for (auto _ : state) {
        const std::int16_t h = platform::file_open("MYLEVE~1.DAT", platform::OPEN_READ);
        if (h < 0) {
            state.SkipWithError("the alias does not open");
            break;
        }
        platform::file_close(h);
    }
}
BENCHMARK(BM_OpenByAliasAmongTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace
