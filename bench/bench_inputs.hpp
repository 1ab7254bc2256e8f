// Inputs shared by the benchmark programs, so that a kernel and its peer
// comparison time the same data.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fft.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "math/matrix.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Bench_Inputs {

// n complex values, both parts uniform in [-1, 1).
inline std::vector<LTCX_FFT::Complex> Random_Complex(std::size_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<LTCX_FFT::Complex> v(n);
    for (auto& z : v) z = LTCX_FFT::Complex{u(gen), u(gen)};  // braces: left to right on every compiler
    return v;
}

// A symmetric positive definite matrix like a least-squares normal matrix.
template <class Real>
LTCX_Math::Matrix<Real> Normal_Matrix(std::size_t n) {
    LTCX_Math::Matrix<Real> m(n, n);
    unsigned state = 2024u;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i <= j; ++i) {
            state = state * 1664525u + 1013904223u;
            const Real v = Real((state >> 9) % 2001) / Real(1000) - Real(1);
            m(i, j) = v;
            m(j, i) = v;
        }
    for (std::size_t i = 0; i < n; ++i) m(i, i) += Real(n);
    return m;
}

// A control-file-like block: atom lines with a label, a species, five reals
// and four integer codes, with a comment line every 20 lines.
inline std::string Atom_Line_File(int lines) {
    std::string s;
    s.reserve(std::size_t(lines) * 80);
    for (int i = 0; i < lines; ++i) {
        if (i % 20 == 0) s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
        s += "O" + std::to_string(i % 97) + "      OXY   0.12345  0." + std::to_string(10000 + i % 89999) +
             "  -0.25000  0.54321   1.00000   0   0   0    0\n";
    }
    return s;
}

// A hand-edited data block: `lines` distinct lines of one integer and five
// reals, the reals of 1 to 4 decimals, of either sign and of 1 to 3
// integer digits, with 1 to 3 blanks before each field, so that the widths
// change from line to line. The draws are taken from the generator's own
// output, so the text is the same with every standard library.
inline std::string Varying_Width_File(int lines) {
    std::mt19937 gen(195);
    const auto draw = [&](unsigned n) { return unsigned(gen() % n); };
    std::string s;
    s.reserve(std::size_t(lines) * 56);
    char buf[32];
    for (int i = 0; i < lines; ++i) {
        s.append(1 + draw(3), ' ');
        s += std::to_string(i + 1);
        for (int k = 0; k < 5; ++k) {
            s.append(1 + draw(3), ' ');
            const int decimals = 1 + int(draw(4));
            static constexpr unsigned Tens[] = {10, 100, 1000};
            const unsigned whole = draw(Tens[draw(3)]);
            unsigned fraction = gen() % 10000;
            for (int d = decimals; d < 4; ++d) fraction /= 10;
            std::snprintf(buf, sizeof buf, "%s%u.%0*u", draw(2) ? "-" : "", whole, decimals, fraction);
            s += buf;
        }
        s += '\n';
    }
    return s;
}

// The counts of point i of the smooth patterns of the pattern benchmarks.
inline double Smooth_Counts(int i) { return 1000.0 + 800.0 * std::sin(0.01 * i) * std::sin(0.01 * i) + (i % 37); }

// The XY-sigma file of a smooth pattern of n points from 5 degrees in
// steps of 0.001: a title, a comment and one point a line (x, y and its
// deviation in fields of 12, 12 and 10 columns).
inline std::string XY_Sigma_Text(int n) {
    std::string text = "bench pattern\n! x y sigma\n";
    text.reserve(text.size() + std::size_t(n) * 35);
    for (int i = 0; i < n; ++i) {
        const double y = Smooth_Counts(i);
        LTCX_Format::Put_F(text, 5.0 + 0.001 * i, 12, 4);
        LTCX_Format::Put_F(text, y, 12, 2);
        LTCX_Format::Put_F(text, std::sqrt(y), 10, 3);
        text += '\n';
    }
    return text;
}

// count atoms A1, A2, ... at uniform random fractional positions.
inline LTCX_Atom_Lists::Atom_List_Type Random_Atoms(int count, unsigned seed) {
    LTCX_Atom_Lists::Atom_List_Type atoms;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int k = 0; k < count; ++k) {
        LTCX_Atom_Lists::Atom_Type t;
        t.Label = "A" + std::to_string(k + 1);
        t.X = {u(rng), u(rng), u(rng)};
        t.X_Sigma = {0.001f, 0.001f, 0.001f};
        atoms.Atom.push_back(t);
    }
    atoms.N_Atoms = count;
    return atoms;
}

// Coefficients of a density synthesis with random moduli (1 to 100) and
// phases: count indices h > -31, 0 <= k, l <= 30 in order (h >= k >= l >= 0
// when cubic), as the Fourier program's benchmark reads them.
struct Synthesis_Input {
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    std::vector<LTCX_Maps_Calculations::Fourier_Coefficient> coefficients;
};
inline Synthesis_Input Synthesis_Coefficients(const char* symbol, int count, bool cubic) {
    Synthesis_Input in;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, in.spg);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> f(1.0f, 100.0f), phase(0.0f, 6.2831853f);
    auto add = [&](int h, int k, int l) {
        if (int(in.coefficients.size()) < count)
            in.coefficients.push_back({{h, k, l}, std::polar(f(random), phase(random))});
    };
    if (cubic) {
        for (int h = 0; int(in.coefficients.size()) < count; ++h)
            for (int k = 0; k <= h; ++k)
                for (int l = 0; l <= k; ++l) add(h, k, l);
    } else {
        for (int h = -30; h <= 30; ++h)
            for (int k = 0; k <= 30; ++k)
                for (int l = 0; l <= 30; ++l) add(h, k, l);
    }
    return in;
}

// A large CIF of n_atoms in P 1 21/c 1, every atom anisotropic, the
// anisotropic loop in the other order than the sites. Up to 5,000 atoms the
// cell is fixed; a larger structure gets a cell that keeps the density of
// the 5,000-atom one, as a larger real structure does.
inline std::vector<std::string> Large_CIF(int n_atoms) {
    const double grow = n_atoms > 5000 ? std::cbrt(n_atoms / 5000.0) : 1.0;
    char cell[3][64];
    const double abc[3] = {21.345, 32.456, 43.567};
    for (int m = 0; m < 3; ++m) std::snprintf(cell[m], sizeof cell[m], "_cell_length_%c %.3f(%d)", 'a' + m, abc[m] * grow, 2 + m);
    std::vector<std::string> lines = {"data_large",
                                      cell[0],
                                      cell[1],
                                      cell[2],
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

// A CIF of n atoms in a group of many operators: "F m -3 m" (cubic), "P 6/m m
// m" (hexagonal) or "R -3 m" (hexagonal axes), a cell of about 50 A^3 an
// image, so that no two atoms of a species stand within 0.01 A of each
// other's images. One atom in twenty stands on a mirror (0 y z and x x z;
// x y 0 and x -x z; x -x z), the others at pseudo-random general places.
// A point the group finds on a position of more symmetry than the one meant
// (Get_Multip_Pos: within 0.001 of a cell of another element's image, which
// in these cells of 180 to 800 A is up to 0.8 A) is drawn again, so that
// every site is plainly on its position or plainly off any other.
inline std::string Symmetric_CIF(const std::string& group, int n_atoms) {
    const bool cubic = group[0] == 'F', rhombohedral = group[0] == 'R';
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, g);
    const double volume = double(g.Multiplicity) * n_atoms * 50.0;
    // Hexagonal cells: c = 1.2 a, V = a^2 c sin(120).
    const double a = cubic ? std::cbrt(volume) : std::cbrt(volume / (1.2 * 0.8660254037844386)),
                 c = cubic ? a : 1.2 * a;
    char line[200];
    std::string text = "data_symmetric\n";
    std::snprintf(line, sizeof line, "_cell_length_a %.4f\n_cell_length_b %.4f\n_cell_length_c %.4f\n", a, a, c);
    text += line;
    text += cubic ? "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                  : "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n";
    text += "_symmetry_space_group_name_H-M '" + group + "'\n";
    text += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
            "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
    const char* types[] = {"C", "N", "O", "Fe"};
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    // splitmix64: six decimals of a uniform fraction.
    const auto uniform = [&] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return double((z ^ (z >> 31)) % 1000000u) / 1.0e6;
    };
    const auto multiplicity = [&](double x, double y, double z) {
        return LTCX_Crystallographic_Symmetry::Get_Multip_Pos({float(x), float(y), float(z)}, g);
    };
    for (int i = 0; i < n_atoms; ++i) {
        double x = uniform(), y = uniform(), z = uniform();
        if (i % 20 == 19) {
            const bool first = i % 40 == 19;
            const auto onto_mirror = [&] {
                if (cubic) first ? (void)(x = 0.0) : (void)(y = x);
                else if (rhombohedral || !first) y = x > 0.0 ? 1.0 - x : 0.0;
                else z = 0.0;
            };
            onto_mirror();
            while (multiplicity(x, y, z) != g.Multiplicity / 2) {
                x = uniform(), y = uniform(), z = uniform();
                onto_mirror();
            }
        } else {
            while (multiplicity(x, y, z) != g.Multiplicity) x = uniform(), y = uniform(), z = uniform();
        }
        std::snprintf(line, sizeof line, "%s%d %s %.6f %.6f %.6f 0.0%03d 1\n", types[i % 4], i + 1, types[i % 4], x,
                      y, z, 100 + i % 800);
        text += line;
    }
    return text;
}

// The words of a line between blanks and tabs (a CR ends one too) read in
// turn with from_chars: the peer's way of reading a free-format line.
struct From_Chars_Words {
    const char* p;
    const char* end;
    explicit From_Chars_Words(const std::string& line) : p(line.data()), end(line.data() + line.size()) {}
    // The first character of the next word (end when none is left).
    const char* Skip() {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        return p;
    }
    template <class T>
    void operator()(T& x) {
        const char* b = Skip();
        while (p < end && *p != ' ' && *p != '\t' && *p != '\r') ++p;
        std::from_chars(b, p, x);
    }
};

// The lines of `text` read as the suite's readers read free-format data:
// FindFMT with `model`, then Read_Formatted into `values` with the format it
// built, and take() after each line. The lines read, or -1 at the first the
// reader refuses.
template <class Take, class... Values>
long Read_Free_Format_Lines(const std::string& text, std::string_view model, Take&& take, Values&... values) {
    std::istringstream in(text);
    std::string line, fmt, err;
    long n = 0;
    LTCX_String_Utilities::Init_FindFMT();
    while (LTCX_String_Utilities::FindFMT(&in, line, model, fmt) == 0) {
        if (!LTCX_Format::Read_Formatted(line, fmt, err, values...)) return -1;
        take(), ++n;
    }
    return n;
}

}  // namespace Bench_Inputs
