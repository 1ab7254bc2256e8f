// The jobs of the Pairwell benchmarks of real structures: alpha-quartz
// (P 32 2 1, a = 4.9134, c = 5.4052 A; Si 0.4697 0 2/3, O 0.4135 0.2669
// 0.7858: four Si-O bonds of 1.61 A), copper (F m -3 m, a = 3.6149 A) and urea (P -4 21 m, a = 5.565,
// c = 4.684 A, with its hydrogens), X-rays, G(r) from 0.5 to 20 A in steps
// of 0.01 A with a damping of 0.03. A supercell: the crystal's own group
// and its asymmetric unit, SUPCEL n; a box: the same atoms written out as
// the asymmetric unit of a P 1 cell n times the crystal's (every atom its
// own, as a modelled box has them).
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "pairwell/bench/bench_job.hpp"

namespace Pairwell_Bench {

enum class Crystal { Quartz, Copper, Urea };

// A row of a benchmark: the crystal, a P 1 box (or a supercell), about how many atoms.
struct Case {
    Crystal crystal;
    bool box;
    int atoms;
};

inline const char* Crystal_Name(Crystal c) {
    return c == Crystal::Quartz ? "quartz" : c == Crystal::Copper ? "copper" : "urea";
}

struct Crystal_Data {
    double a, c;
    double alpha, beta, gamma;
    const char* group;
    int per_cell;  // atoms of one cell
    const char* atoms;
};

inline Crystal_Data Data_Of(Crystal c) {
    switch (c) {
    case Crystal::Quartz:
        return {4.9134, 5.4052, 90, 90, 120, "P 32 2 1", 9,
                "Atom Si1 Si 0.4697 0.0000 0.666667 0.50 1.0\nAtom O1 O 0.4135 0.2669 0.785767 0.90 1.0\n"};
    case Crystal::Copper:
        return {3.6149, 3.6149, 90, 90, 90, "F m -3 m", 4, "Atom Cu1 Cu 0 0 0 0.55 1.0\n"};
    default:
        return {5.565, 4.684, 90, 90, 90, "P -4 21 m", 16,
                "Atom C1 C 0.0000 0.5000 0.3260 1.2 1.0\nAtom O1 O 0.0000 0.5000 0.5953 1.3 1.0\n"
                "Atom N1 N 0.1459 0.6459 0.1766 1.6 1.0\nAtom H1 H 0.2575 0.7575 0.2827 2.8 1.0\n"
                "Atom H2 H 0.1441 0.6441 -0.0380 2.8 1.0\n"};
    }
}

inline std::string Job_Head(std::array<int, 3> sup, const char* cell_line, const char* group, bool pairs_file) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.01 20.0\nDAMP 0.03\nPHASE_1 1.0\nSUPCEL %d %d %d N\n%s%s"
                  "Spgr %s\n",
                  sup[0], sup[1], sup[2], pairs_file ? "PAIRFILE\n" : "", cell_line, group);
    return line;
}

// The crystal's supercell of n cells along each axis.
inline std::string Supercell_Text(Crystal c, std::array<int, 3> n, bool pairs_file = true) {
    const Crystal_Data d = Data_Of(c);
    char cell[200];
    std::snprintf(cell, sizeof cell, "Cell %.4f %.4f %.4f %.1f %.1f %.1f\n", d.a, d.a, d.c, d.alpha, d.beta, d.gamma);
    return Job_Head(n, cell, d.group, pairs_file) + d.atoms;
}

// The P 1 box of n cells: the supercell's atoms, each its own.
inline std::string Box_Text(Crystal c, std::array<int, 3> n, bool pairs_file = true) {
    const Crystal_Data d = Data_Of(c);
    Pairwell::Job super = Job_Of_Text(Supercell_Text(c, n, false));
    char cell[200];
    std::snprintf(cell, sizeof cell, "Cell %.4f %.4f %.4f %.1f %.1f %.1f\n", d.a * n[0], d.a * n[1], d.c * n[2],
                  d.alpha, d.beta, d.gamma);
    std::string text = Job_Head({1, 1, 1}, cell, "P 1", pairs_file);
    int k = 0;
    for (const auto& a : super.Supercell_Atoms[0].Atom) {
        char line[200];
        std::string el = a.Chem_Symbol;
        while (!el.empty() && el.back() == ' ') el.pop_back();
        std::snprintf(line, sizeof line, "Atom %s%d %s %.6f %.6f %.6f %.3f 1.0\n", el.c_str(), ++k, el.c_str(),
                      double(a.X[0]), double(a.X[1]), double(a.X[2]), double(a.Biso));
        text += line;
    }
    return text;
}

// Cells along the axes for about `atoms` atoms.
inline std::array<int, 3> Cells_For(Crystal c, int atoms) {
    const int cells = std::max(1, int(std::lround(double(atoms) / Data_Of(c).per_cell)));
    std::array<int, 3> best{1, 1, 1};
    double err = 1e30;
    for (int i = 1; i <= 16; ++i)
        for (int j = i; j <= i + 1; ++j)
            for (int k = std::max(1, j - 2); k <= j + 2; ++k) {
                const double e = std::fabs(double(i * j * k) - cells) + 0.01 * (k - i) * (k - i);
                if (e < err) err = e, best = {i, j, k};
            }
    return best;
}

}  // namespace Pairwell_Bench
