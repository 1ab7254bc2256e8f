// Magnetic space groups completed from their operators: every group of the
// database, its operators shuffled as a file may give them (up to 384, the
// reduction quadratic in their number); and the moment constraints of a
// site of the largest grey cubic group.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "magnetic/magnetic_symmetry.hpp"

namespace fs = std::filesystem;
using namespace LTCX_Magnetic_Symmetry;
namespace DB = LTCX_Magnetic_Database;

namespace {

// The raw operator lists of all database groups, shuffled.
const std::vector<Magnetic_Space_Group_Type>* Raw_Groups(benchmark::State& state) {
    static std::vector<Magnetic_Space_Group_Type> groups;
    // A filled list marks the work as done, so later calls return the same groups. After a failed
    // read the list is still empty and the next call tries again.
    if (!groups.empty()) return &groups;
    if (const char* k = std::getenv("KORVEL"); !k || !*k) {
        const fs::path data = fs::path(__FILE__).parent_path().parent_path() / "data";
        // The last argument must be 1: a KORVEL that exists but is empty also reaches this line,
        // and without overwriting it would stay empty.
        setenv("KORVEL", data.c_str(), 1);
    }
    DB::Read_Magnetic_Data();
    if (DB::ERR_MagDB) {
        state.SkipWithError(std::string(LTCX_Text::Trimmed(DB::ERR_MagDB_Mess)).c_str());
        return nullptr;
    }
    // The fixed seed gives the same operator orders in every run with a given standard library,
    // which keeps timings comparable.
    std::mt19937 rng(26);
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        Magnetic_Space_Group_Type db, g;
        Set_Magnetic_Space_Group(std::to_string(n), "", db, std::nullopt, true, true);
        std::vector<int> perm(db.Multip);
        for (int k = 0; k < db.Multip; ++k) perm[k] = k;
        std::shuffle(perm.begin(), perm.end(), rng);
        // One permutation drives both lists, so each SymOp keeps the MSymOp that belongs to it.
        // With perm = {2, 0, 1}, both lists receive entries 2, 0 and 1 of the database group in
        // that order.
        for (int k : perm) {
            g.SymOp.push_back(db.SymOp[k]);
            g.MSymOp.push_back(db.MSymOp[k]);
        }
        // The symbol lists get one blank entry per operator to match Multip; the database's own
        // symbols are not carried over.
        g.SymopSymb.assign(db.Multip, "");
        g.MSymopSymb.assign(db.Multip, "");
        g.Multip = db.Multip;
        groups.push_back(std::move(g));
    }
    return &groups;
}

void BM_Complete_All_Database_Groups(benchmark::State& state) {
    const auto* raw = Raw_Groups(state);
    if (!raw) return;
    long ops = 0;
    for (auto _ : state) {
        for (const auto& r : *raw) {
            // Completion changes the group it is given, so it works on a copy and the shared list
            // stays raw for the next pass. The copy is part of the measured time.
            Magnetic_Space_Group_Type g = r;
            Complete_Magnetic_Space_Group(g);
            if (ERR_MagSym) state.SkipWithError("a group did not complete");
            // Multip is read after completion, so the rate counts the operators of the finished
            // groups, summed over all passes, while the items count groups.
            ops += g.Multip;
        }
    }
    state.SetItemsProcessed(state.iterations() * long(raw->size()));
    state.counters["operators"] = benchmark::Counter(double(ops), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Complete_All_Database_Groups)->Unit(benchmark::kMillisecond);

void BM_Moment_Constraints_Grey_Cubic(benchmark::State& state) {
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group("Fm-3m1'", "", g, std::nullopt, true);
    if (ERR_MagSym) return state.SkipWithError("no group");
    for (auto _ : state) {
        // Moment, codes and last are passed as modifiable arguments, so they are made afresh in
        // each pass; otherwise one call would start from what the previous one left.
        Vec3<float> moment{1, 2, 3}, codes{1, 2, 3};
        int last = 0;
        Get_Moment_Constraints({0.25f, 0.25f, 0.25f}, moment, g, last, codes);
        benchmark::DoNotOptimize(codes);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Moment_Constraints_Grey_Cubic);

}  // namespace
