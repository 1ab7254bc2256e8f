// A crystal is the same crystal whichever cell its atoms are written in:
// the G(r) of the calculation, and the G(r) and columns of the refinement's
// pass, do not change when every atom is written at x, x +- 1 or x +- 2
// (positions exact in single precision, so the crystal is exactly the
// same), in a group of every crystal family, with and without SUPCEL; and
// they are those of a direct sum written here on its own, in double: the
// unit cell's atoms made by the group's operators, every pair (a, b) of
// them at each lattice translation within reach of the grid, and the
// columns against its central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/element_tables.hpp"
#include "pairwell/pairwell_job.hpp"
#include "pairwell/tests/test_jobs.hpp"

namespace Pairwell {
namespace {

struct Atom_Line {
    const char* label;
    const char* element;
    double x[3];  // multiples of 1/256: exact in single precision, and at x + n too
    double biso;
};
struct Crystal_Case {
    const char* family;
    const char* cell;
    const char* group;
    std::vector<Atom_Line> atoms;
    int moved;               // the atom whose coordinates are refined
    std::array<int, 3> free;  // their codes: 0 fixed, else the column (shared by coordinates moving together)
};

const std::vector<Crystal_Case>& Cases() {
    static const std::vector<Crystal_Case> cases = {
        {"triclinic", "5.1 5.7 6.3 78 95 103", "P -1",
         {{"Fe1", "Fe", {52 / 256.0, 36 / 256.0, 80 / 256.0}, 0.5}, {"O1", "O", {108 / 256.0, 90 / 256.0, 156 / 256.0}, 0.8}},
         1, {1, 2, 3}},
        {"monoclinic", "6.2 5.4 7.1 90 104 90", "P 1 21/c 1",
         {{"Zn1", "Zn", {40 / 256.0, 60 / 256.0, 200 / 256.0}, 0.6}, {"O1", "O", {230 / 256.0, 170 / 256.0, 20 / 256.0}, 0.9}},
         1, {1, 2, 3}},
        {"orthorhombic", "6.95 8.48 5.40 90 90 90", "P b n m",
         {{"Pb1", "Pb", {43 / 256.0, 48 / 256.0, 64 / 256.0}, 1.2},
          {"S1", "S", {175 / 256.0, 16 / 256.0, 64 / 256.0}, 0.5},
          {"O1", "O", {208 / 256.0, 49 / 256.0, 6 / 256.0}, 1.0}},
         2, {1, 2, 3}},
        {"tetragonal", "4.612 4.612 2.97 90 90 90", "P 42/m n m",
         {{"Ti1", "Ti", {0, 0, 0}, 0.4}, {"O1", "O", {78 / 256.0, 78 / 256.0, 0}, 0.6}}, 1, {1, 1, 0}},
        {"trigonal", "4.759 4.759 12.99 90 90 120", "R -3 c",
         {{"Al1", "Al", {0, 0, 90 / 256.0}, 0.3}, {"O1", "O", {78 / 256.0, 0, 64 / 256.0}, 0.4}}, 1, {1, 0, 0}},
        {"hexagonal", "3.21 3.21 5.21 90 90 120", "P 63 m c",
         {{"Zn1", "Zn", {85.3333 / 256.0, 170.6667 / 256.0, 0}, 0.5}, {"O1", "O", {85.3333 / 256.0, 170.6667 / 256.0, 97 / 256.0}, 0.7}},
         1, {0, 0, 1}},
        {"cubic", "5.417 5.417 5.417 90 90 90", "P a -3",
         {{"Fe1", "Fe", {0, 0, 0}, 0.3}, {"S1", "S", {98 / 256.0, 98 / 256.0, 98 / 256.0}, 0.4}}, 1, {1, 1, 1}},
    };
    return cases;
}

// The job of a case with atom k's coordinate c written at x + shift(k, c).
// Each atom's full site, as the job writes occupancies: its site's
// multiplicity over the group's (found with the group's operators).
std::vector<double> Full_Sites(const Crystal_Case& c);

template <class Shift>
std::string Job_Text(const Crystal_Case& c, const char* supcel, Shift&& shift) {
    const std::vector<double> occ = Full_Sites(c);
    std::string text = "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.02 10.0\nDAMP 0.03\nPHASE_1 1.0\n";
    text += std::string("SUPCEL ") + supcel + " N\nCell " + c.cell + "\nSpgr " + c.group + "\n";
    for (std::size_t k = 0; k < c.atoms.size(); ++k) {
        const auto& a = c.atoms[k];
        char line[200];
        double x[3];
        for (int m = 0; m < 3; ++m) x[m] = a.x[m] + shift(int(k), m);
        std::snprintf(line, sizeof line, "Atom %s %s %.10f %.10f %.10f %.3f %.8f\n", a.label, a.element, x[0], x[1], x[2],
                      a.biso, occ[k]);
        text += line;
    }
    return text + "END\n";
}

// The scale, the cell's a (with what its crystal system forces), the Biso
// of the first atom and the free coordinates of the moved atom.
void Refine(Job& job, const Crystal_Case& c) {
    auto& na = job.NA_Params.Par;
    na[std::size_t(NA_Pattern_Entry(job, 0, NA_Scalef))].Code = 1;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_Cell))].Code = 2;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_Cell))].Multiplier = 1.0f;
    auto& A = job.Asym_Atoms[0].Atom;
    A[0].Biso_Code = 3, A[0].Biso_Mult = 1.0f;
    for (int m = 0; m < 3; ++m)
        if (c.free[std::size_t(m)]) {
            A[std::size_t(c.moved)].X_Code[std::size_t(m)] = 3 + c.free[std::size_t(m)];
            A[std::size_t(c.moved)].X_Mult[std::size_t(m)] = 1.0f;
        }
    Count_Refined(job);
}

struct Curves {
    std::vector<float> calc, pass;
    LTCX_Math::Matrix<float> J;
};

Curves Pairwell_Curves(const Crystal_Case& c, const std::string& text) {
    Job job = Read_Test_Job(text, "cells.lcf");
    Refine(job, c);
    Curves out;
    std::string message;
    EXPECT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 2)) << message;
    out.calc = job.Patterns[0].G_Calc;
    out.J = LTCX_Math::Matrix<float>(std::size_t(job.Patterns[0].Npts), std::size_t(job.N_Refined));
    Compute_PDF_Derivatives(job, &out.J, 2);
    out.pass = job.Patterns[0].G_Calc;
    return out;
}

// The largest difference of two curves of the largest |a|.
double Off(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0, big = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        worst = std::max(worst, std::fabs(a[k] - b[k]));
        big = std::max(big, std::fabs(a[k]));
    }
    return a.size() == b.size() && big > 0.0 ? worst / big : 1.0;
}
std::vector<double> As_Double(const std::vector<float>& v) { return {v.begin(), v.end()}; }
std::vector<double> Column(const LTCX_Math::Matrix<float>& J, std::size_t c) {
    std::vector<double> out;
    for (std::size_t k = 0; k < J.rows(); ++k) out.push_back(J(k, c));
    return out;
}

// The independent sum: the model of a case as numbers.
struct Model {
    double cell[6];  // a, b, c, alpha, beta, gamma
    std::vector<std::array<double, 3>> x;
    std::vector<double> biso, z;
};

Model Model_Of(const Crystal_Case& c) {
    Model m{};
    std::sscanf(c.cell, "%lf %lf %lf %lf %lf %lf", &m.cell[0], &m.cell[1], &m.cell[2], &m.cell[3], &m.cell[4], &m.cell[5]);
    for (const auto& a : c.atoms) {
        m.x.push_back({a.x[0], a.x[1], a.x[2]});
        m.biso.push_back(a.biso);
        std::string symbol;
        int z = 0;
        LTCX_Element_Tables::Get_Element_Z(a.element, symbol, z);
        m.z.push_back(z);
    }
    return m;
}

struct Site {
    double x[3], biso, z;
    int atom;
};
// The atoms of the unit cell: every image of each atom under the group's
// operators brought into [0, 1), each site once.
std::vector<Site> Cell_Sites(const std::vector<LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type>& ops,
                             const Model& m) {
    std::vector<Site> cell;
    for (std::size_t k = 0; k < m.x.size(); ++k) {
        const std::size_t first = cell.size();
        for (const auto& op : ops) {
            Site s{{}, m.biso[k], m.z[k], int(k)};
            for (int r = 0; r < 3; ++r) {
                double v = op.Translation[std::size_t(r)];
                for (int q = 0; q < 3; ++q) v += op.Rotation[std::size_t(r)][std::size_t(q)] * m.x[k][std::size_t(q)];
                s.x[r] = v - std::floor(v);
            }
            bool seen = false;
            for (std::size_t e = first; e < cell.size() && !seen; ++e) {
                double d2 = 0.0;
                for (int r = 0; r < 3; ++r) {
                    const double d = s.x[r] - cell[e].x[r];
                    d2 += (d - std::round(d)) * (d - std::round(d));
                }
                seen = d2 < 1e-8;
            }
            if (!seen) cell.push_back(s);
        }
    }
    return cell;
}

std::vector<double> Full_Sites(const Crystal_Case& c) {
    // The group's operators from a job of the case (its occupancies aside).
    std::string text = std::string("PATTERN_1\nPDF_RANGE 0.5 0.02 5.0\nPHASE_1 1.0\nCell ") + c.cell + "\nSpgr " + c.group +
                       "\nAtom X1 C 0.1 0.2 0.3 0.5 1.0\nEND\n";
    const Job job = Read_Test_Job(text, "group.lcf");
    const auto& ops = job.SpGs[0].SymOp;
    const auto cell = Cell_Sites(ops, Model_Of(c));
    std::vector<double> occ(c.atoms.size(), 0.0);
    for (const Site& s : cell) occ[std::size_t(s.atom)] += 1.0 / double(ops.size());
    return occ;
}

// G(r) on the grid of `pat` of the crystal of model m in the group's
// operators (`job` gives them): the atoms of the unit cell (images reduced
// to [0, 1), the same site once), every pair at every lattice translation
// whose Gaussian's window of +-2.15 FWHM meets the grid, weighted by the
// atomic numbers over their mean squared, per atom of the cell, the density
// line and the damping.
std::vector<double> Direct_G(const Job& job, const Model& m, bool whole = false) {
    const auto& ops = job.SpGs[0].SymOp;
    const double deg = M_PI / 180.0;
    const double ca = std::cos(m.cell[3] * deg), cb = std::cos(m.cell[4] * deg), cg = std::cos(m.cell[5] * deg),
                 sg = std::sin(m.cell[5] * deg);
    // Cartesian axes: a along x, b in the xy plane.
    const double a1[3] = {m.cell[0], 0, 0}, a2[3] = {m.cell[1] * cg, m.cell[1] * sg, 0};
    const double c1 = m.cell[2] * cb, c2 = m.cell[2] * (ca - cb * cg) / sg;
    const double a3[3] = {c1, c2, std::sqrt(m.cell[2] * m.cell[2] - c1 * c1 - c2 * c2)};
    const double volume = a1[0] * a2[1] * a3[2];
    const std::vector<Site> cell = Cell_Sites(ops, m);
    double zsum = 0.0;
    for (const Site& s : cell) zsum += s.z;
    const double zmean = zsum / double(cell.size()), rho0 = double(cell.size()) / volume;
    const auto& pat = job.Patterns[0];
    const int npts = pat.Npts;
    const double rmin = pat.Rmin, dr = pat.Dr, rend = rmin + dr * (npts - 1);
    double bmax = 0.0;
    for (const double b : m.biso) bmax = std::max(bmax, b);
    const double reach = rend + dr + 4.0 * 2.35482 * std::sqrt(2.0 * bmax / (8.0 * M_PI * M_PI)) + 1.0;
    const double diag = std::sqrt((a1[0] + a2[0] + a3[0]) * (a1[0] + a2[0] + a3[0]) + (a2[1] + a3[1]) * (a2[1] + a3[1]) +
                                  a3[2] * a3[2]) +
                        m.cell[0] + m.cell[1] + m.cell[2];
    const int n0 = int(std::ceil((reach + diag) / (volume / (m.cell[1] * m.cell[2]))));
    const int n1 = int(std::ceil((reach + diag) / (volume / (m.cell[0] * m.cell[2])))),
              n2 = int(std::ceil((reach + diag) / (volume / (m.cell[0] * m.cell[1]))));
    // Each atom of the asymmetric unit at its own place, weighed by its
    // images (the group's tables hold 1/3 as 0.333333: its images' places
    // are not quite equivalent, and a G(r) is the asymmetric atoms' sum).
    std::vector<Site> centres;
    for (std::size_t k = 0; k < m.x.size(); ++k) {
        Site s{{}, m.biso[k], m.z[k], int(k)};
        for (int r = 0; r < 3; ++r) s.x[r] = m.x[k][std::size_t(r)] - std::floor(m.x[k][std::size_t(r)]);
        centres.push_back(s);
    }
    std::vector<double> images(m.x.size(), 0.0);
    for (const Site& s : cell) images[std::size_t(s.atom)] += 1.0;
    std::vector<double> sum(static_cast<std::size_t>(npts), 0.0);
    for (const Site& s : centres)
        for (const Site& t : cell)
            for (int i = -n0; i <= n0; ++i)
                for (int j = -n1; j <= n1; ++j)
                    for (int l = -n2; l <= n2; ++l) {
                        double d[3];
                        for (int r = 0; r < 3; ++r) {
                            const double f[3] = {t.x[0] + i - s.x[0], t.x[1] + j - s.x[1], t.x[2] + l - s.x[2]};
                            d[r] = f[0] * a1[r] + f[1] * a2[r] + f[2] * a3[r];
                        }
                        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                        if (r < 0.1 || r > reach) continue;
                        const double W = 2.35482 * std::sqrt((s.biso + t.biso) / (8.0 * M_PI * M_PI));
                        // The window the model gives a Gaussian, or (whole) all of it that a
                        // double holds: the derivatives by central differences are those of
                        // the Gaussians, not of where their windows end.
                        const double half = whole ? 4.0 * W : 2.15 * W;
                        const long k1 = std::lround((r - half - rmin) / dr), k2 = std::lround((r + half - rmin) / dr);
                        if (k2 < 0 || k1 > npts - 1) continue;
                        const double amp = images[std::size_t(s.atom)] * s.z * t.z / (zmean * zmean);
                        for (long k = std::max(k1, 0L); k <= std::min(k2, long(npts - 1)); ++k) {
                            const double x = rmin + double(k) * dr - r;
                            sum[std::size_t(k)] += amp * 0.9394372786996513 / W * std::exp(-2.772588722239781 * x * x / (W * W));
                        }
                    }
    std::vector<double> G(static_cast<std::size_t>(npts));
    for (int k = 0; k < npts; ++k) {
        const double R = rmin + k * dr;
        G[std::size_t(k)] = (sum[std::size_t(k)] / double(cell.size()) / R - 4.0 * M_PI * rho0 * R) *
                            std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R));
    }
    return G;
}

// The direct sum's columns by central differences: the scale (G itself),
// the cell's a as its crystal system moves it, the Biso of the first atom
// and the moved atom's free coordinates, each group under one code.
std::vector<std::vector<double>> Direct_Columns(const Job& job, const Crystal_Case& c) {
    const Model m = Model_Of(c);
    std::vector<std::vector<double>> cols;
    cols.push_back(Direct_G(job, m));
    const auto central = [&](auto&& move, double h) {
        Model p = m, q = m;
        move(p, h), move(q, -h);
        const auto gp = Direct_G(job, p, true), gq = Direct_G(job, q, true);
        std::vector<double> d(gp.size());
        for (std::size_t k = 0; k < d.size(); ++k) d[k] = (gp[k] - gq[k]) / (2.0 * h);
        return d;
    };
    const std::string group = c.group;
    cols.push_back(central(
        [&](Model& x, double h) {
            x.cell[0] += h;
            if (std::string(c.family) != "triclinic" && std::string(c.family) != "monoclinic" &&
                std::string(c.family) != "orthorhombic")
                x.cell[1] += h;
            if (std::string(c.family) == "cubic") x.cell[2] += h;
        },
        1e-4));
    cols.push_back(central([&](Model& x, double h) { x.biso[0] += h; }, 1e-4));
    for (int code = 1; code <= 3; ++code) {
        if (std::find(c.free.begin(), c.free.end(), code) == c.free.end()) continue;
        cols.push_back(central(
            [&](Model& x, double h) {
                for (int q = 0; q < 3; ++q)
                    if (c.free[std::size_t(q)] == code) x.x[std::size_t(c.moved)][std::size_t(q)] += h;
            },
            1e-6));
    }
    return cols;
}

TEST(Written_Cells, TheCrystalIsTheSameWhicheverCellItsAtomsAreWrittenIn) {
    struct Writing {
        const char* what;
        int (*shift)(int atom, int axis);
    } const writings[] = {
        {"x + 1", [](int, int) { return 1; }},
        {"x - 1", [](int, int) { return -1; }},
        {"x + 2", [](int, int) { return 2; }},
        {"x - 2", [](int, int) { return -2; }},
        {"each coordinate by -2 .. 2", [](int atom, int axis) { return (atom * 3 + axis * 2 + 1) % 5 - 2; }},
    };
    for (const auto& c : Cases())
        for (const char* supcel : {"1 1 1", "2 1 2"}) {
            const std::string what = std::string(c.family) + " " + c.group + ", SUPCEL " + supcel;
            const Curves base = Pairwell_Curves(c, Job_Text(c, supcel, [](int, int) { return 0; }));
            ASSERT_GT(base.J.cols(), 3u) << what;
            for (const auto& w : writings) {
                const Curves moved = Pairwell_Curves(c, Job_Text(c, supcel, w.shift));
                EXPECT_LT(Off(As_Double(base.calc), As_Double(moved.calc)), 1e-6) << what << ", written at " << w.what;
                EXPECT_LT(Off(As_Double(base.pass), As_Double(moved.pass)), 1e-6) << what << ", written at " << w.what;
                for (std::size_t col = 0; col < base.J.cols(); ++col)
                    EXPECT_LT(Off(Column(base.J, col), Column(moved.J, col)), 1e-6)
                        << what << ", written at " << w.what << ", column " << col + 1;
            }
            // And it is the crystal's G(r), with its columns.
            const Job job = Read_Test_Job(Job_Text(c, supcel, [](int, int) { return 0; }), "cells.lcf");
            const auto direct = Direct_Columns(job, c);
            ASSERT_EQ(direct.size(), base.J.cols()) << what;  // the scale's column is G itself
            EXPECT_LT(Off(direct[0], As_Double(base.calc)), 2e-5) << what << ": the calculation's G(r)";
            EXPECT_LT(Off(direct[0], As_Double(base.pass)), 2e-5) << what << ": the refinement pass's G(r)";
            for (std::size_t col = 0; col < base.J.cols(); ++col)
                EXPECT_LT(Off(direct[col], Column(base.J, col)), col == 0 ? 2e-5 : 2e-3)
                    << what << ": column " << col + 1;
        }
}

}  // namespace
}  // namespace Pairwell
