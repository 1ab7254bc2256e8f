// The keyword tables of the console programs' inputs: a line recognised by
// the rows, and a line of no keyword judged against them (the look-alike
// test every passed-over line meets), over the lines of Thermova's worked
// example and a few misspelt ones.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "math/keyword_table.hpp"

namespace {

using LTCX_Keyword_Table::Keyword_Row;

// Thirty rows, as many as Thermova's table holds.
const std::vector<Keyword_Row>& Rows() {
    static const std::vector<Keyword_Row> rows = [] {
        std::vector<Keyword_Row> r;
        for (const char* k :
             {"opti",        "HKL-OBS", "vary",       "KVW_CMD",   "radi",      "wave",    "MIN-DSPACING",
              "PROFILE-OBS", "WEIGHT",  "RESTR_FILE", "dfix",      "afix",      "tfix",    "damin",
              "coor",        "dmax",    "tol",        "BVS_RESTR", "LOCAL_OPT", "SIM_ANN", "TEMPARM",
              "ALGOR_T",     "SEEDVAL", "THRESHO",    "INITCON",   "COSTNAM"})
            r.push_back({k, "", true, false, "", "", "", "", "", {}});
        return r;
    }();
    return rows;
}

const std::vector<std::string> Lines = {"Title  CaTiO3 perovskite found from its neutron F^2",
                                        "Cell  5.4423 7.6401 5.3796 90.0 90.0 90.0",
                                        "Spgr  P n m a",
                                        "Atom  Ca1  CA    0.0000   0.2500   0.0000  0.50  0.50",
                                        "opti f2obs-f2cal",
                                        "HKL-OBS CaTiO3.hkl",
                                        "vary x_Ca1 -0.10 0.10 0.02",
                                        "MIN-DSPACNG 1.6",
                                        "KVW_CMD CONN TI O 0 2.3;POLY TI",
                                        "SIM_ANN",
                                        "TEMPRAM 20.0 0.92 80",
                                        "ALGOR_T 0 1 200 5 0.01",
                                        "SEEDVAL 3",
                                        "! a comment"};

void BM_Keyword_Row_Of(benchmark::State& state) {
    const std::vector<Keyword_Row>& rows = Rows();
    for (auto _ : state)
        for (const std::string& l : Lines) benchmark::DoNotOptimize(LTCX_Keyword_Table::Row_Of(rows, l));
    state.SetItemsProcessed(state.iterations() * std::int64_t(Lines.size()));
}
BENCHMARK(BM_Keyword_Row_Of);

void BM_Keyword_Looks_Like(benchmark::State& state) {
    const std::vector<Keyword_Row>& rows = Rows();
    for (auto _ : state)
        for (const std::string& l : Lines) benchmark::DoNotOptimize(LTCX_Keyword_Table::Looks_Like(rows, l));
    state.SetItemsProcessed(state.iterations() * std::int64_t(Lines.size()));
}
BENCHMARK(BM_Keyword_Looks_Like);

}  // namespace
