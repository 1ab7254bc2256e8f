// The magnetic space-group database: parsing the text file (what the first
// Read_Magnetic_Data of a process costs), loading the binary copy, a repeated
// (cached) Read_Magnetic_Data, and a sweep of every listed position through
// the accessors.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "magnetic/magnetic_database.hpp"
#include "math/tests/process_scratch.hpp"

namespace fs = std::filesystem;
using namespace LTCX_Magnetic_Database;

namespace {

// KORVEL when set, else the data folder of this source tree.
fs::path Korvel() {
    // An empty KORVEL counts as unset. In that case the folder is also put into the environment,
    // so later readers of the variable in this process see the same one: a source at
    // /src/bench/x.cpp gives /src/data.
    if (const char* k = std::getenv("KORVEL"); k && *k) return k;
    const fs::path data = fs::path(__FILE__).parent_path().parent_path() / "data";
    setenv("KORVEL", data.c_str(), 1);
    return data;
}

bool Ready(benchmark::State& state) {
    // Called for its effect on the environment, which has to be in place before the database is
    // read.
    Korvel();
    Read_Magnetic_Data();
    if (ERR_MagDB) state.SkipWithError(std::string(LTCX_Text::Trimmed(ERR_MagDB_Mess)).c_str());
    return !ERR_MagDB;
}

void BM_MagDB_FirstRead(benchmark::State& state) {
    const fs::path path = Korvel() / "Docs" / "magnetic_data.txt";
    std::size_t bytes = 0, held = 0;
    for (auto _ : state) {
        // Reading the file is timed together with the parsing. The store is local to the pass, so
        // each pass parses into an empty one, and releasing it is timed as well.
        std::ifstream in(path, std::ios::binary);
        // The buffer takes its full length from the file size before the read; binary mode keeps
        // the two in agreement. A missing file makes file_size throw.
        std::string text(fs::file_size(path), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        MagDB_Store store;
        std::string error;
        if (!Parse_Magnetic_Text(text, path.string(), store, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes = text.size();
        held = store.Bytes();
        benchmark::DoNotOptimize(store.Positions.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["store_MB"] = double(held) / 1e6;
}
BENCHMARK(BM_MagDB_FirstRead)->Unit(benchmark::kMillisecond);

void BM_MagDB_BinaryLoad(benchmark::State& state) {
    // The tables must be in memory before the loop, since the binary file loaded there is first
    // saved from them.
    if (!Ready(state)) return;
    const fs::path dir = LTCX_Testing::Scratch_Path("magdb_bench");
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    // The binary file is written to and looked up in the current folder, so the process moves to a
    // scratch folder for the duration of the benchmark.
    fs::current_path(dir);
    Save_Magnetic_Data_Bin();
    const std::uintmax_t size = fs::file_size("magnetic_data.bin");
    for (auto _ : state) {
        Load_Magnetic_Data_Bin();
        if (ERR_MagDB) {
            state.SkipWithError(std::string(LTCX_Text::Trimmed(ERR_MagDB_Mess)).c_str());
            // Leaves the loop but not the function, so the working folder is still restored and
            // the scratch folder removed.
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    // The old folder is restored first, so that the process is not standing in the folder being
    // deleted.
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_MagDB_BinaryLoad)->Unit(benchmark::kMillisecond);

void BM_MagDB_CachedRead(benchmark::State& state) {
    // This makes the first read, so the loop times only repeated ones.
    if (!Ready(state)) return;
    for (auto _ : state) {
        Read_Magnetic_Data();
        benchmark::DoNotOptimize(MagDB_Tables());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MagDB_CachedRead)->Unit(benchmark::kMicrosecond);

// Every listed BNS position of every group, through the 1-based accessors.
void BM_MagDB_AccessorSweep(benchmark::State& state) {
    if (!Ready(state)) return;
    std::int64_t positions = 0;
    for (auto _ : state) {
        long sum = 0;
        // Reset in each pass, so after the loop it holds the count of a single sweep, which is
        // then multiplied by the number of passes.
        positions = 0;
        for (int g = 1; g <= MagDB_Num_Groups; ++g)
            for (int s = 1, n = MagDB_Site_Count(g); s <= n; ++s)
                for (int q = 1, m = MagDB_Site_Pos_Count(s, g); q <= m; ++q, ++positions)
                    sum += MagDB_BNS_Pos_Den(q, s, g) + MagDB_BNS_Pos_Xyz(1, 1, q, s, g);
        // Using the sum keeps the compiler from dropping the accessor calls whose values go into
        // it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_MagDB_AccessorSweep)->Unit(benchmark::kMillisecond);

}  // namespace
