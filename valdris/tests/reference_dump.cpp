// The program behind the reference tests: it runs a part of Valdris on
// the input a Python script made and prints what the script compares.
//   percol GRID START END STEP          levels, found flags and energies
//   energies GRID EMAX                  the refined percolation energies
//   pdb N SEED                          a random P 1 structure: its
//                                       distances and the CALC_PDB report
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>

#include "crystal/distances.hpp"
#include "symmetry/space_group_builder.hpp"
#include "valdris/valdris_state.hpp"

namespace {

// Exit codes shared by the three modes: 2 when arguments are missing, 1 when the grid cannot be
// read, 0 otherwise. argc counts the program name and the mode too, so GRID START END STEP makes
// 6.
int Percol(int argc, char** argv) {
    if (argc < 6) return 2;
    LTCX_Percolation::Percolation_State st;
    std::vector<float> grid;
    std::string message;
    if (!LTCX_Percolation::Read_Grid_File(st, argv[2], grid, message)) {
        std::cerr << message << '\n';
        return 1;
    }
    // An axis whose entry is left alone prints as -1.000000.
    std::array<float, 3> e{-1.0f, -1.0f, -1.0f};
    LTCX_Percolation::PERCOL_ANALYSIS(st, grid, st.file_grid,
                                      {0.0f, std::stof(argv[3]), std::stof(argv[4]), std::stof(argv[5])}, e);
    std::printf("found %d %d %d\nenergies %.6f %.6f %.6f\n", int(st.found[0]), int(st.found[1]), int(st.found[2]),
                e[0], e[1], e[2]);
    return 0;
}

int Energies(int argc, char** argv) {
    if (argc < 4) return 2;
    Valdris::Valdris_State st;
    // The console text is collected here and printed only once the calculation has returned; the
    // listing goes to its own file.
    std::ostringstream console;
    st.Console = &console;
    std::string message;
    if (!LTCX_Percolation::Read_Grid_File(st.Percolation, argv[2], st.Map.Energy, message)) {
        std::cerr << message << '\n';
        return 1;
    }
    st.Ins.Na = st.Percolation.file_grid[0], st.Ins.Nb = st.Percolation.file_grid[1],
    st.Ins.Nc = st.Percolation.file_grid[2];
    st.Ins.Percol_Energy = std::stof(argv[3]);
    // Starting from the first value and not from 0 keeps the true minimum of an all-positive grid:
    // 0.4 and 0.2 give 0.2. An empty grid gives 0.
    float emin = st.Map.Energy.empty() ? 0.0f : st.Map.Energy[0];
    for (float v : st.Map.Energy) emin = std::min(emin, v);
    st.Map.Emin = emin;
    st.Listing = std::make_unique<LTCX_Files::Output_File>("reference_dump_listing.txt");
    Valdris::CALC_PERCOLATION(st);
    st.Listing->Commit();
    std::cout << console.str();
    return 0;
}

int Pdb(int argc, char** argv) {
    if (argc < 4) return 2;
    const int n = std::stoi(argv[2]);
    // The same SEED gives the same symbols everywhere, as the standard fixes the sequence of
    // mt19937. It does not fix uniform_real_distribution, so the coordinates may differ between
    // standard libraries.
    std::mt19937 gen(unsigned(std::stoul(argv[3])));
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // "Li" and "li" are one element in two spellings, so mixed case reaches both the pair lines
    // and the report.
    const char* symbols[] = {"Li", "O", "Fe", "P", "li"};
    LTCX_Atom_Lists::Atom_List_Type atoms;
    atoms.N_Atoms = n;
    atoms.Atom.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        auto& a = atoms.Atom[std::size_t(i)];
        a.Label = "A" + std::to_string(i + 1);
        a.Chem_Symbol = symbols[gen() % 5];
        // Braces evaluate from left to right, so x, y and z take their draws in that order, after
        // the symbol's draw. Another order would change the structure a seed gives.
        a.X = {u(gen), u(gen), u(gen)};
        a.Mult = 1, a.Occ = 1.0f;
    }
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({12.0f, 13.0f, 14.0f}, {90.0f, 95.0f, 90.0f}, cell);
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", spg);
    // This comes before the pair lines and CALC_PDB, which is given neither cell nor space group.
    // Both use the 2.6 cutoff.
    LTCX_Distances_Angles::Calc_Distances_Angles_Sigma(2.6f, 0.0f, cell, spg, atoms, nullptr);
    const auto& t = LTCX_Distances_Angles::Coord_Tables;
    // The tables count atoms and neighbours from 1, the atom vector from 0, hence the - 1. Nine
    // significant digits are enough to restore a float exactly.
    for (int i = 1; i <= t.Num_Atoms; ++i)
        for (int s = 1; s <= t.Count(i); ++s)
            std::printf("pair %s %s %.9g\n", atoms.Atom[std::size_t(i - 1)].Chem_Symbol.c_str(),
                        atoms.Atom[std::size_t(t.Atom(s, i) - 1)].Chem_Symbol.c_str(), double(t.Dist(s, i)));
    std::ostringstream report;
    Valdris::CALC_PDB(atoms, 2.6f, report);
    std::cout << report.str();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "percol") return Percol(argc, argv);
    if (what == "energies") return Energies(argc, argv);
    if (what == "pdb") return Pdb(argc, argv);
    std::cerr << "usage: valdris_reference_dump percol|energies|pdb ...\n";
    return 2;
}
