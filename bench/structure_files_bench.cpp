// Reading a large CIF: a generated 5,000-atom P2_1/c structure with its
// anisotropic loop (every atom anisotropic, labels matched through a map).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/structure_files.hpp"

namespace {

using namespace LTCX_Structure_Files;

std::vector<std::string> Large_CIF(int n_atoms) {
    std::vector<std::string> lines = {"data_large",
                                      "_cell_length_a 21.345(2)",
                                      "_cell_length_b 32.456(3)",
                                      "_cell_length_c 43.567(4)",
                                      "_cell_angle_alpha 90",
                                      "_cell_angle_beta 101.23(1)",
                                      "_cell_angle_gamma 90",
                                      "_symmetry_space_group_name_H-M 'P 1 21/c 1'",
                                      "loop_",
                                      "_atom_site_label",
                                      "_atom_site_type_symbol",
                                      "_atom_site_fract_x",
                                      "_atom_site_fract_y",
                                      "_atom_site_fract_z",
                                      "_atom_site_U_iso_or_equiv",
                                      "_atom_site_adp_type",
                                      "_atom_site_occupancy"};
    char buf[200];
    const char* types[] = {"C", "N", "O", "Fe"};
    for (int i = 0; i < n_atoms; ++i) {
        const long long k = i;  // the products overflow an int
        const double x = (k * 7919 % 10007) / 10007.0, y = (k * 104729 % 10009) / 10009.0,
                     z = (k * 1299709 % 10037) / 10037.0;
        std::snprintf(buf, sizeof buf, "%s%d %s %.5f(%d) %.5f(%d) %.5f(%d) 0.0%03d(%d) Uani 1", types[i % 4],
                      i + 1, types[i % 4], x, 1 + i % 9, y, 1 + i % 7, z, 1 + i % 5, 100 + i % 800,
                      1 + i % 9);
        lines.emplace_back(buf);
    }
    for (const char* h :
         {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
          "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"})
        lines.emplace_back(h);
    for (int i = n_atoms - 1; i >= 0; --i) {  // the other order, so no scan can profit from it
        std::snprintf(
            buf, sizeof buf, "%s%d 0.0%03d(2) 0.0%03d(3) 0.0%03d(2) 0.00%02d(1) -0.00%02d(1) 0.00%02d(2)",
            types[i % 4], i + 1, 100 + i % 700, 110 + i % 600, 120 + i % 500, i % 90, i % 80, i % 70);
        lines.emplace_back(buf);
    }
    return lines;
}

void BM_Read_CIF_Structure(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<std::string> lines = Large_CIF(n);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    for (auto _ : state) {
        Read_CIF_Structure(lines, int(lines.size()), cell, spg, atoms);
        if (ERR_Files || atoms.N_Atoms != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(atoms);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Read_CIF_Structure)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
