// The energy-landscape and bond-valence-sum maps of a mobile test ion. Both
// run one grid engine: for every grid point, the lattice translations that
// can bring an atom of the cell within the cutoff, and a per-point sum over
// the atoms in list order, so the values never depend on the thread count.
#include "bond_valence/bvs_maps.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "crystal/atoms_in_cell.hpp"
#include "crystal/geometry_primitives.hpp"
#include "formats/grid_export.hpp"
#include "math/degrees.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/threads.hpp"
#include "math/number_words.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Fmt_X;
using LTCX_Format::Record;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Floor for the distance between a grid point and an atom image. Both kernels divide by the
// distance, and a grid point may fall exactly on an atom.
constexpr float Min_Distance = 0.0001f;

// The test ion and the frame of every other atom of the cell.
struct Frame {
    std::string P;  // upper-case symbol, 4 characters
    // Counts from 1; 0 means not found, which Set_Frame turns into an error. The map routines
    // subtract one to index the tables.
    int t = 0;      // species number of the test ion
    float q_t = 0.0f;
    // Sign of q_t as -1 or 1, with a zero charge counted as positive. The map routines apply the
    // same rule to the frame atoms, and the comparison picks the attractive or the repulsive term.
    int s_t = 1;
    float r_t = 0.0f;
    // work is the atom list as given, with the test ion marked inactive; expanded holds the cell
    // contents generated from it and is what the grid sums run over.
    Atom_List_Type work, expanded;
};

// Symbols are compared at one fixed width and in upper case, so trailing blanks and letter case
// make no difference.
std::string Upper4(std::string_view s) { return Fixed_Text(LTCX_String_Utilities::U_Case(s), 4); }

// The test ion is taken out of the frame; the expanded cell of the remaining
// atoms is the frame. false with ERR_BVS set on failure.
bool Set_Frame(const Atoms_Conf_List& conf, const Space_Group_Type& spg, const Cell_Type& cell,
               std::string_view test, Frame& f) {
    // Works on a copy of the atoms, because the test ion has to be switched off and conf must stay
    // unchanged.
    LTCX_Atom_Lists::Allocate_Atom_List(conf.N_Atoms, f.work);
    for (int i = 0; i < conf.N_Atoms && i < int(conf.Atom.size()); ++i)
        f.work.Atom[std::size_t(i)] = conf.Atom[std::size_t(i)];
    f.P = Upper4(test);
    const std::string_view key = Trimmed(f.P);
    for (auto& atom : f.work.Atom) {
        const int s = atom.Index[0];
        // An atom without a valid species number cannot be looked up in Species, so it is passed
        // over here and left to the check after the expansion.
        if (s < 1 || s > conf.N_Species) continue;
        if (Trimmed(LTCX_String_Utilities::U_Case(conf.Species[std::size_t(s - 1)])) != key) continue;
        f.q_t = atom.Charge;
        f.s_t = f.q_t < 0.0f ? -1 : 1;
        f.t = s;
        f.r_t = conf.Radius[std::size_t(s - 1)];
        // All atoms of the test species are switched off, and this must come before the expansion:
        // otherwise the ion would be summed against its own sites. Charge, sign and radius are
        // taken from the last match.
        atom.Active = false;
    }
    if (f.t == 0)
        return Set_Error(ERR_BVS, ERR_BVS_Mess,
                         "The point atom " + std::string(test) + " is not in the Species Table");
    LTCX_Atom_Lists::Expand_Atoms_In_Cell(spg, cell, f.work, f.expanded, true);
    // The callers index Radius and the pair tables with Index[0] - 1 without testing it again, so
    // a number outside 1 to N_Species has to stop the calculation here.
    for (const auto& atom : f.expanded.Atom)
        if (atom.Index[0] < 1 || atom.Index[0] > conf.N_Species)
            return Set_Error(ERR_BVS, ERR_BVS_Mess,
                             "The atom " + std::string(Trimmed(atom.Label)) + " is not in the Species Table");
    return true;
}

// Larger tables are accepted. The test guards against tables that are unset or were set for fewer
// species, since the map routines index them by species number.
bool Matrices_Fit(const LTCX_Math::Matrix<float>& m, int n) {
    return m.rows() >= std::size_t(n) && m.cols() >= std::size_t(n);
}

// Lower and upper lattice translation along one axis that can bring an atom
// (fractions 0 to 1) within u cell fractions of the coordinate p.
inline void Axis_Window(float p, float u, int& lo, int& hi) {
    // Truncation goes towards zero, so a lower end at or below zero needs one step more. With p =
    // 0.2 and u = 0.5 the ends are -0.3 and 0.7, giving translations -1 to 0; with p = 0.9 and u =
    // 0.3 they are 0.6 and 1.2, giving 0 to 1. At exactly 0 the extra step still catches an atom
    // at fraction 1.
    const float a = p - u;
    lo = int(std::trunc(a));
    if (a <= 0.0f) --lo;
    hi = int(std::trunc(p + u));
}

// The grid engine. Kernel: Sum (per-point state), Add(sum, m, d) for each
// image of atom m within the cutoff, Value(sum, index) at the end of a point.
// Grid points are independent; each is summed in atom order on one thread.
template <class Kernel>
void Run_Grid(const Cell_Type& cell, const std::vector<Vec3<float>>& x, int nx, int ny, int nz, float cutoff,
              const Kernel& kernel, std::vector<std::int32_t>* counts) {
    // The points run from 0 to (n - 1)/n along each axis. Fraction 1 is left out because it
    // repeats fraction 0 of the next cell.
    const float dx = 1.0f / float(nx), dy = 1.0f / float(ny), dz = 1.0f / float(nz);
    // The reach along an axis is set by the spacing of the lattice planes
    // (1/|a*|), which in an oblique cell is shorter than the axis length.
    const Vec3<float> reach = LTCX_Crystal_Metrics::Translation_Reach(cell, cutoff);
    const float ux = reach[0], uy = reach[1], uz = reach[2];
    const int natoms = int(x.size());
#pragma omp parallel for collapse(2) schedule(dynamic, 1) if (long(nx) * ny * nz * natoms * 20 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nx) * ny * nz * natoms * 20))
    // collapse(2) shares out the pairs of k and j, so these two loops must stay directly nested
    // with no statement between them. Rows are handed out one by one as threads become free.
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j) {
            // A whole row runs on one thread. The point, its windows, the sum and the term count
            // are local, and each index is written once, so no locking is needed.
            for (int i = 0; i < nx; ++i) {
                const Vec3<float> p{float(i) * dx, float(j) * dy, float(k) * dz};
                int lx, hx, ly, hy, lz, hz;
                // The windows depend on the point alone and serve all atoms, which holds only
                // while the atom fractions lie between 0 and 1.
                Axis_Window(p[0], ux, lx, hx);
                Axis_Window(p[1], uy, ly, hy);
                Axis_Window(p[2], uz, lz, hz);
                typename Kernel::Sum sum{};
                std::int32_t terms = 0;
                // Float addition depends on its order, so the atoms and their translations are
                // taken in the same sequence for each point.
                for (int m = 0; m < natoms; ++m) {
                    const Vec3<float>& xm = x[std::size_t(m)];
                    for (int tz = lz; tz <= hz; ++tz)
                        for (int ty = ly; ty <= hy; ++ty)
                            for (int tx = lx; tx <= hx; ++tx) {
                                const Vec3<float> image{xm[0] + float(tx), xm[1] + float(ty),
                                                        xm[2] + float(tz)};
                                const float d = std::max(
                                    LTCX_Distances_Angles::Distance_In_Cell(p, image, cell), Min_Distance);
                                // An image exactly at the cutoff counts. The windows enclose the
                                // cutoff sphere in a box, so images in its corners are dropped
                                // here.
                                if (d <= cutoff) {
                                    ++terms;
                                    kernel.Add(sum, m, d);
                                }
                            }
                }
                // x runs fastest, then y, then z. With nx = 4 and ny = 3, the point i = 1, j = 2,
                // k = 1 has index 1 + 4 * (2 + 3 * 1) = 21. The loops that write or scan the maps
                // count in the same order.
                const std::size_t index =
                    std::size_t(i) + std::size_t(nx) * (std::size_t(j) + std::size_t(ny) * std::size_t(k));
                kernel.Value(sum, index);
                if (counts) (*counts)[index] = terms;
            }
        }
}

// --- energy landscape

struct BVEL_Atom {
    // Chooses the term: true for charges of equal sign, which takes the screened Coulomb part,
    // false for opposite signs, which takes the Morse part.
    bool same_sign;
    // D already contains the occupancy of the atom, so the kernel needs no further weight.
    float D, Rmin, Alpha;  // Morse
    // C holds the charge product, the quantum numbers and the occupancy. All three stay 0 for an
    // atom of opposite sign, where Add does not read them.
    float C, rho, shift;   // screened Coulomb
};

// The kernel owns nothing: the atom constants and the output array belong to the caller and must
// live, without being resized, until Run_Grid returns.
struct BVEL_Kernel {
    const std::vector<BVEL_Atom>* atoms;
    float* grid;
    struct Sum {
        float morse = 0.0f, coulomb = 0.0f;
    };
    void Add(Sum& s, int m, float d) const {
        const BVEL_Atom& a = (*atoms)[std::size_t(m)];
        if (a.same_sign) {
            // The shift is the value of erfc(d / rho) / d at the cutoff, so the term falls to 0
            // there and the map shows no step where an atom enters or leaves the sphere.
            s.coulomb += a.C * (std::erfc(d / a.rho) / d - a.shift);
        } else {
            // At d = Rmin the exponential is 1, e is 0 and the term is -D, the bottom of the well.
            // When the exponential reaches 2 at a shorter distance, e is 1 and the term is back at
            // 0; closer still it is repulsive. For large d, e tends to -1 and the term to 0.
            const float e = std::exp(a.Alpha * (a.Rmin - d)) - 1.0f;
            s.morse += a.D * (e * e - 1.0f);
        }
    }
    void Value(const Sum& s, std::size_t index) const {
        // The Coulomb factor is applied once to the finished sum, so C and shift must not contain
        // it. The two parts are added in double and then rounded to float.
        grid[index] = float(double(s.morse) + 14.3996448 * double(s.coulomb));
    }
};

// --- bond-valence sum

struct BVS_Atom {
    bool same_sign;
    float R;          // repulsion radius
    float w, d0, B0;  // bond valence
};

struct BVS_Kernel {
    const std::vector<BVS_Atom>* atoms;
    float* sums;
    float* repulsion;
    struct Sum {
        float bv = 0.0f, rep = 0.0f;
    };
    void Add(Sum& s, int m, float d) const {
        const BVS_Atom& a = (*atoms)[std::size_t(m)];
        if (a.same_sign) {
            // The repulsion is (R / d) to the power 18, formed as 2 + 8 + 8 by repeated squaring.
            // It is 1 at d = R and has dropped to about 0.009 at d = 1.3 R.
            const float r2 = (a.R / d) * (a.R / d), r4 = r2 * r2, r8 = r4 * r4;
            s.rep += r2 * r8 * r8;
        } else {
            // An atom at distance d0 adds exactly its occupancy w; one farther out by B0 adds w /
            // e, about 0.37 w.
            s.bv += a.w * std::exp((a.d0 - d) / a.B0);
        }
    }
    void Value(const Sum& s, std::size_t index) const {
        sums[index] = s.bv;
        repulsion[index] = s.rep;
    }
};

float Grid_Cell_Volume(const Cell_Type& cell, int nx, int ny, int nz) {
    const float ca = LTCX_Math_General::Cosd_sp(cell.angles[0]),
                cb = LTCX_Math_General::Cosd_sp(cell.angles[1]),
                cg = LTCX_Math_General::Cosd_sp(cell.angles[2]);
    return cell.lengths[0] / float(nx) * cell.lengths[1] / float(ny) * cell.lengths[2] / float(nz) *
           std::sqrt(std::abs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
}

// Keeps the order of the list. Run_Grid uses one number m for the position and for the atom
// constants, so both vectors must be built from the same list without leaving out an atom.
std::vector<Vec3<float>> Positions(const Atom_List_Type& list) {
    std::vector<Vec3<float>> x;
    x.reserve(list.Atom.size());
    for (const auto& a : list.Atom) x.push_back(a.X);
    return x;
}

// --- the ".map" file

void Write_Head(std::ostream& out, std::string_view title, std::string_view what, const Frame& f,
                const Cell_Type& cell, const Space_Group_Type& spg, float cutoff) {
    out << title << '\n' << what << Trimmed(f.P) << '\n';
    out << "CELL ";
    for (int i = 0; i < 3; ++i) out << LTCX_Format::Fmt_F_Wide(cell.lengths[i], 12, 4);
    out << Fmt_X(3);
    for (int i = 0; i < 3; ++i) out << LTCX_Format::Fmt_F_Wide(cell.angles[i], 8, 3);
    out << '\n' << "SPGR  " << Trimmed(spg.HM_Symbol) << '\n';
    out << " => Global distance cutoff:" << Fmt_F(cutoff, 10, 4) << " angstroms\n";
}

// The number is held within the table, so a reference number out of range prints the first or the
// last text instead of reading past the end.
std::string Reference(int k) {
    return std::string(Trimmed(BV_References[std::size_t(std::clamp(k, 0, int(BV_References.size()) - 1))]));
}

// u and v are species numbers counted from 1, a cation and an anion; the loops of both map writers
// supply them in that order.
void Write_Radii(std::ostream& out, const Atoms_Conf_List& conf, int u, int v) {
    out << "   Cation (Eff. radius): " << Fmt_A(conf.Species[std::size_t(u - 1)]) << "("
        << Fmt_F(conf.Radius[std::size_t(u - 1)], 6, 3) << ")   "
        << "   Anion  (Eff. radius): " << Fmt_A(conf.Species[std::size_t(v - 1)]) << "("
        << Fmt_F(conf.Radius[std::size_t(v - 1)], 6, 3) << ")\n\n";
}

std::string Pair_Head(const Atoms_Conf_List& conf, int u, int v) {
    return "   Type" + Fmt_I(u, 3) + ": " + Fmt_A(Fixed_Text(conf.Species[std::size_t(u - 1)], 4), 4) +
           " with type" + Fmt_I(v, 3) + ": " + Fmt_A(Fixed_Text(conf.Species[std::size_t(v - 1)], 4), 4);
}

void Write_Grid_Head(std::ostream& out, int nx, int ny, int nz) {
    out << "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  \n";
    // Three sizes, then the first and last index of each axis: 20 points per axis give 20 20 20
    // and three times 0 19.
    out << "GRID " << Fmt_I(nx, 6) << Fmt_I(ny, 6) << Fmt_I(nz, 6) << Fmt_I(0, 6) << Fmt_I(nx - 1, 6)
        << Fmt_I(0, 6) << Fmt_I(ny - 1, 6) << Fmt_I(0, 6) << Fmt_I(nz - 1, 6) << '\n';
}

void Write_Density(std::ostream& out, const std::vector<float>& grid) {
    out << "DENSITY_MAP\n";
    for (std::size_t k = 0; k < grid.size(); ++k) {
        out << Fmt_G(grid[k], 14, 5);
        // Ten values to a line, and the last line is closed even when short: 25 values give lines
        // of 10, 10 and 5. A full last line meets both conditions but still gets one line end.
        if (k % 10 == 9 || k + 1 == grid.size()) out << '\n';
    }
}

// A map file not written: the error, and ERR_BVS_Files (the map itself was
// calculated); the message of every file of the call, joined.
bool File_Not_Written(const std::string& text) {
    // The old message must be read before the flag and the message are overwritten. It is kept
    // only if it came from a file failure too, so that a failed map file and a failed grid file
    // are both reported.
    const std::string before = ERR_BVS && ERR_BVS_Files ? std::string(Trimmed(ERR_BVS_Mess)) + "; " : std::string();
    ERR_BVS_Files = true;
    return Set_Error(ERR_BVS, ERR_BVS_Mess, before + text);
}

// The file is built beside its target and replaces it only when complete.
template <class Body>
bool Write_Map_File(std::string_view base, const Body& body) {
    LTCX_Files::Output_File file(LTCX_Files::To_Path(std::string(Trimmed(base)) + ".map"));
    if (!file) return File_Not_Written("Cannot create the map file: " + file.Error());
    body(file.Stream());
    if (!file.Commit()) return File_Not_Written("Cannot write the map file: " + file.Error());
    return true;
}

bool Write_PGrid(const std::vector<float>& grid, int nx, int ny, int nz, const Cell_Type& cell,
                 std::string_view title, std::string_view base, std::string_view suffix) {
    LTCX_Grid_Export::Write_Grid_File({grid, nx, ny, nz}, cell, title,
                                      std::string(Trimmed(base)) + std::string(suffix), "P");
    // The exporter reports failure through its own error flag, which is turned here into the error
    // state of this module.
    if (LTCX_Grid_Export::ERR_Grid_Export)
        return File_Not_Written(std::string(Trimmed(LTCX_Grid_Export::ERR_Grid_Export_Mess)));
    return true;
}

// Shortest distance between two fractional positions through the lattice.
float Periodic_Distance(const Vec3<float>& a, const Vec3<float>& b, const Cell_Type& cell) {
    Vec3<float> d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // Brings each difference to between -0.5 and 0.5: fractions 0.95 and 0.05 differ by -0.9,
    // which becomes 0.1.
    for (auto& c : d) c -= std::round(c);
    float best = LTCX_Distances_Angles::Distance_In_Cell({0, 0, 0}, d, cell);
    // In an oblique cell the nearest image may lie one translation further.
    for (int tz = -1; tz <= 1; ++tz)
        for (int ty = -1; ty <= 1; ++ty)
            for (int tx = -1; tx <= 1; ++tx)
                best = std::min(best,
                                LTCX_Distances_Angles::Distance_In_Cell(
                                    {0, 0, 0}, {d[0] + float(tx), d[1] + float(ty), d[2] + float(tz)}, cell));
    return best;
}

}  // namespace

// Checks the tables, builds the frame and the constants per atom, runs the grid, and only then
// fills Window and writes files. An error before the grid leaves Energy_Map empty; a file error
// does not, and ERR_BVS_Files tells the two cases apart.
void Calc_Map_BVEL(const Atoms_Conf_List& Conf, const Space_Group_Type& SpG, const Cell_Type& Cell,
                   const BV_Map_Grid& Map, BVEL_Window* Window, std::optional<bool> Density_Output,
                   std::vector<float>* Energy_Map) {
    const std::string_view File_Base = Map.File_Base, Test_Species = Map.Test_Species;
    const int ndimx = Map.ndim[0], ndimy = Map.ndim[1], ndimz = Map.ndim[2];
    const float Dist_Cutoff = Map.Dist_Cutoff;
    // A stale error from an earlier call must not end this one early.
    Init_Err_BVS();
    // Must be reset along with the error state, because File_Not_Written joins its text to an
    // earlier message while this flag is set.
    ERR_BVS_Files = false;
    if (Energy_Map) Energy_Map->clear();
    // Returns without an error and with an empty map. Later code relies on this test: the grid
    // steps divide by the dimensions, and the minimum needs at least one point.
    if (Conf.N_Atoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
    const int ns = Conf.N_Species;
    if (!Matrices_Fit(BVEL_D0, ns) || !Matrices_Fit(BVEL_Rmin, ns) || !Matrices_Fit(BVEL_Alpha, ns))
        return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                              "The energy pair tables are not set for this atom list: run Set_BVEL_Table"));

    namespace T = LTCX_BV_Tables;
    if (T::Atomic_Properties_Table.empty()) T::Set_Atomic_Properties_Table();
    Frame f;
    // 0 stands for a species not found in the table. It is no error yet, since only a Coulomb term
    // needs the number.
    std::vector<float> n(std::size_t(ns), 0.0f);
    float n_t = 0.0f;
    const std::string P = Upper4(Test_Species);
    for (int s = 1; s <= ns; ++s) {
        const std::string sym = Upper4(Conf.Species[std::size_t(s - 1)]);
        for (const auto& r : T::Atomic_Properties_Table)
            if (Fixed_Text(r.Symb, 4) == sym) {
                n[std::size_t(s - 1)] = float(r.Quantum_N);
                break;
            }
        if (sym == P) n_t = n[std::size_t(s - 1)];
    }
    if (!Set_Frame(Conf, SpG, Cell, Test_Species, f)) return;

    // Constants per frame atom; a Coulomb term without principal quantum
    // numbers has no finite value, so such a frame is refused here.
    std::vector<BVEL_Atom> atoms;
    atoms.reserve(f.expanded.Atom.size());
    const std::size_t t = std::size_t(f.t - 1);
    for (const auto& atom : f.expanded.Atom) {
        const std::size_t a = std::size_t(atom.Index[0] - 1);
        const int s_m = atom.Charge < 0.0f ? -1 : 1;
        const float w = atom.Free[0];
        BVEL_Atom b{};
        b.same_sign = s_m == f.s_t;
        // The pair constants are read for equal signs as well, though Add uses them only for
        // opposite ones.
        b.D = BVEL_D0(t, a) * w;
        b.Rmin = BVEL_Rmin(t, a);
        b.Alpha = BVEL_Alpha(t, a);
        if (b.same_sign) {
            // Zero would make the division by the square root below infinite. The message names
            // the test species if its own number is missing, otherwise the frame species.
            if (!(n_t > 0.0f) || !(n[a] > 0.0f)) {
                const std::string& who = n_t > 0.0f ? Conf.Species[a] : Conf.Species[t];
                return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                      "No principal quantum number for species " + std::string(Trimmed(who)) +
                                          ": the Coulomb term cannot be formed"));
            }
            // Radii of 0.76 and 0.74 give 0.74 * 1.5 = 1.11. A length of zero is refused next,
            // because the kernel divides by it.
            b.rho = 0.74f * (f.r_t + Conf.Radius[a]);
            if (!(b.rho > 0.0f))
                return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                      "The radii of " + std::string(Trimmed(Conf.Species[a])) + " and " +
                                          std::string(Trimmed(Conf.Species[t])) +
                                          " give no screening length"));
            // The charges have equal sign here, so the product is positive and the term repulsive.
            // Charges of 1 and 4, quantum numbers 2 and 2 and an occupancy of 0.5 give 4 / 2 * 0.5
            // = 1.
            b.C = atom.Charge * f.q_t / std::sqrt(n_t * n[a]) * w;
            b.shift = std::erfc(Dist_Cutoff / b.rho) / Dist_Cutoff;
        }
        atoms.push_back(b);
    }

    // Each factor is widened before multiplying, so a large grid does not overflow int.
    const std::size_t npts = std::size_t(ndimx) * std::size_t(ndimy) * std::size_t(ndimz);
    std::vector<float> E(npts, 0.0f);
    std::vector<std::int32_t> contr(npts, 0);
    Run_Grid(Cell, Positions(f.expanded), ndimx, ndimy, ndimz, Dist_Cutoff, BVEL_Kernel{&atoms, E.data()},
             &contr);

    if (Window) {
        // Delta is read from Window and the other three fields are results. With Emin = -3.0 and
        // Delta = 1.0, points up to and including -2.0 are counted; 200 of them at 0.125 each make
        // a volume of 25.
        Window->Emin = *std::min_element(E.begin(), E.end());
        const float top = Window->Emin + Window->Delta;
        Window->Npix = int(std::count_if(E.begin(), E.end(), [&](float e) { return e <= top; }));
        Window->Volume = float(Window->Npix) * Grid_Cell_Volume(Cell, ndimx, ndimy, ndimz);
    }

    // Three cases: no value writes no ".map" file, true writes the energies as a density block,
    // and false writes one line per point with its coordinates, energy and number of terms.
    if (Density_Output) {
        const bool ok = Write_Map_File(File_Base, [&](std::ostream& out) {
            Write_Head(out, "BVEL Map Calculations using Valdris Program", "BVEL Map for species ", f, Cell,
                       SpG, Dist_Cutoff);
            out << " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  "
                   "D0*[{exp(alpha(dmin-d))-1}^2-1]\n"
                << "   (data read from internal table or provided by the user)\n\n";
            // Only cation-anion pairs are listed, which works because the species list holds all
            // cations before the first anion.
            for (int u = 1; u <= Conf.N_Cations; ++u)
                for (int v = Conf.N_Cations + 1; v <= Conf.N_Cations + Conf.N_Anions; ++v) {
                    const std::size_t a = std::size_t(u - 1), b = std::size_t(v - 1);
                    out << Pair_Head(Conf, u, v) << '\n'
                        << "    D0  =" << Fmt_F(BVEL_D0(a, b), 9, 5)
                        << "       Rmin =" << Fmt_F(BVEL_Rmin(a, b), 9, 5)
                        << "  Alpha =" << Fmt_F(BVEL_Alpha(a, b), 9, 5) << '\n'
                        << "  Av. Coord.=" << Fmt_F(BVEL_Nc(a, b), 9, 5)
                        << "    R0  =" << Fmt_F(BVEL_R0(a, b), 9, 5)
                        << "   R-cutoff =" << Fmt_F(BVEL_Cutoff(a, b), 9, 5) << "   => Reference: "
                        << Reference(Pair_Ref.rows() > a && Pair_Ref.cols() > b ? Pair_Ref(a, b) : 0) << '\n';
                    Write_Radii(out, Conf, u, v);
                }
            out << "   Principal Quantum Number (test ion): " << Fmt_I(std::lround(n_t), 3)
                << " for species: " << Trimmed(Test_Species) << '\n';
            for (int s = 0; s < ns; ++s)
                out << "   Principal Quantum Number: " << Fmt_I(std::lround(n[std::size_t(s)]), 3)
                    << " for species: " << Fixed_Text(Conf.Species[std::size_t(s)], 4) << '\n';
            out << " List of atoms  \n"
                << "      Label  Species       X           Y           Z         Biso     OccFactor    "
                   "Occupancy \n";
            for (const auto& a : f.work.Atom) {
                // Leaves out the test ion, which Set_Frame marked inactive.
                if (!a.Active) continue;
                Record r;
                r << Fmt_A("Atom ", 5) << Fmt_A(Trimmed(a.Label), 6) << Fmt_A(" " + a.Scatt_Symbol, 6)
                  << Fmt_T{20};
                for (float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.Free[0]}) r << Fmt_F(v, 12, 5);
                out << r << '\n';
            }
            out << "\n Expanded List of atoms  \n"
                << "    #      Label  Species     X           Y           Z         Biso     OccFactor    "
                   "Occupancy \n";
            int count = 0;
            for (const auto& a : f.expanded.Atom) {
                Record r;
                r << Fmt_I(++count, 5) << Fmt_A(" Atom ", 6) << Fmt_A(Trimmed(a.Label), 6)
                  << Fmt_A(" " + a.Scatt_Symbol, 6) << Fmt_T{23};
                for (float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.Free[0]}) r << Fmt_F(v, 12, 5);
                out << r << '\n';
            }
            if (Window) {
                out << "\nValue of delta for volumen calculation:" << LTCX_Format::Fmt_F_Wide(Window->Delta, 10, 4) << " eV\n"
                    << "Available volume for ion mobility in the unit cell:" << LTCX_Format::Fmt_F_Wide(Window->Volume, 10, 4)
                    << " angstroms^3\n"
                    << "Volume  fraction for ion mobility in the unit cell:"
                    << LTCX_Format::Fmt_F_Wide(Window->Volume / Cell.volume * 100.0f, 10, 4) << "%\n"
                    << "Minum Energy (in eV):" << LTCX_Format::Fmt_F_Wide(Window->Emin, 10, 4)
                    << "  Number of pixels with Emin < Energy < Emin+Delta: " << Fmt_I(Window->Npix, 8)
                    << '\n';
            }
            Write_Grid_Head(out, ndimx, ndimy, ndimz);
            if (*Density_Output) {
                Write_Density(out, E);
            } else {
                out << "    X         Y         Z        Energy(eV)   #Contr.Terms\n";
                // idx advances with the innermost loop, which matches the index order of Run_Grid;
                // changing the nesting would pair energies with wrong coordinates.
                std::size_t idx = 0;
                for (int k = 0; k < ndimz; ++k)
                    for (int j = 0; j < ndimy; ++j)
                        for (int i = 0; i < ndimx; ++i, ++idx)
                            out << Fmt_F(float(i) / float(ndimx), 10, 5)
                                << Fmt_F(float(j) / float(ndimy), 10, 5)
                                << Fmt_F(float(k) / float(ndimz), 10, 5) << Fmt_F(E[idx], 14, 6)
                                << Fmt_I(contr[idx], 12) << '\n';
            }
        });
        (void)ok;  // a file not written is told; the grid file and the map go on
    }
    // Written whatever Density_Output says, and also after a failed ".map" file.
    Write_PGrid(E, ndimx, ndimy, ndimz, Cell, "Bond Valence Energy Landscape", File_Base, "_bvel");
    // Has to come last, since moving E empties it and the writers above still read it.
    if (Energy_Map) *Energy_Map = std::move(E);
}

// Delta selects the mode. With it, points outside the tolerance are set to 0 and the accepted
// volume is measured; without it, the map stays complete and a list of favourable positions is
// made.
void Calc_Map_BVS(const Atoms_Conf_List& Conf, const Space_Group_Type& SpG, const Cell_Type& Cell,
                  const BV_Map_Grid& Map, std::optional<float> Delta, float* Volume,
                  std::vector<float>* BVS_Map) {
    const std::string_view File_Base = Map.File_Base, Test_Species = Map.Test_Species;
    const int ndimx = Map.ndim[0], ndimy = Map.ndim[1], ndimz = Map.ndim[2];
    const float Dist_Cutoff = Map.Dist_Cutoff;
    Init_Err_BVS();
    ERR_BVS_Files = false;
    if (BVS_Map) BVS_Map->clear();
    if (Conf.N_Atoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
    const int ns = Conf.N_Species;
    if (!Matrices_Fit(BVS_d0, ns) || !Matrices_Fit(BVS_B0, ns))
        return void(
            Set_Error(ERR_BVS, ERR_BVS_Mess,
                      "The bond-valence pair tables are not set for this atom list: run Set_BVS_Table"));
    Frame f;
    if (!Set_Frame(Conf, SpG, Cell, Test_Species, f)) return;

    // The valence is the number after the sign of the symbol ("LI+1" 1, "O-2" 2).
    const std::string_view sym = Trimmed(f.P);
    std::size_t sign = sym.find('+');
    if (sign == std::string_view::npos) sign = sym.find('-');
    // Carries no sign: "O-2" gives 2, which is right for comparing with the sums, as these add up
    // positive exponentials only.
    float V = 0.0f;
    {
        const std::string digits =
            sign == std::string_view::npos ? std::string() : std::string(sym.substr(sign + 1));
        if (!LTCX_Number_Words::Read_Real(digits, V, LTCX_Number_Words::Exponents::E))
            return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  "The valence of the test species " + std::string(sym) + " cannot be read"));
    }

    std::vector<BVS_Atom> atoms;
    atoms.reserve(f.expanded.Atom.size());
    const std::size_t t = std::size_t(f.t - 1);
    for (const auto& atom : f.expanded.Atom) {
        const std::size_t a = std::size_t(atom.Index[0] - 1);
        BVS_Atom b{};
        b.same_sign = (atom.Charge < 0.0f ? -1 : 1) == f.s_t;
        // 0.99 times the sum of the radii, so 1.0 and 1.4 give 2.376, the distance at which the
        // repulsion term equals 1.
        b.R = 0.99f * (f.r_t + Conf.Radius[a]);
        b.w = atom.Free[0];
        b.d0 = BVS_d0(t, a);
        b.B0 = BVS_B0(t, a);
        // B0 is a divisor in the exponential. Pairs of equal sign do not use it, so a missing
        // value is an error only for opposite signs.
        if (!b.same_sign && !(b.B0 > 0.0f))
            return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  "No bond-valence B0 for the pair " + std::string(Trimmed(Conf.Species[t])) +
                                      "-" + std::string(Trimmed(Conf.Species[a]))));
        atoms.push_back(b);
    }

    const std::size_t npts = std::size_t(ndimx) * std::size_t(ndimy) * std::size_t(ndimz);
    std::vector<float> B(npts, 0.0f), rep(npts, 0.0f);
    Run_Grid(Cell, Positions(f.expanded), ndimx, ndimy, ndimz, Dist_Cutoff,
             BVS_Kernel{&atoms, B.data(), rep.data()}, nullptr);

    struct Site {
        Vec3<float> x;
        float sum, dev;
    };
    std::vector<Site> sites;
    std::vector<std::size_t> order;
    if (Delta) {
        int accepted = 0;
        for (std::size_t k = 0; k < npts; ++k) {
            // With V = 1 and a Delta of 0.2, a sum of 1.15 is kept and one of 1.25 becomes 0. The
            // repulsion limit of 0.01 also drops points nearer than about 1.29 R to an atom of
            // equal sign. The change is made in B itself, so both files and BVS_Map show the
            // reduced map.
            if (std::abs(B[k] - V) <= *Delta && rep[k] <= 0.01f)
                ++accepted;
            else
                B[k] = 0.0f;
        }
        if (Volume) *Volume = float(accepted) * Grid_Cell_Volume(Cell, ndimx, ndimy, ndimz);
    } else {
        // Grid order, sequentially: of two equally good candidates for one
        // site the first stays.
        std::size_t idx = 0;
        for (int k = 0; k < ndimz; ++k)
            for (int j = 0; j < ndimy; ++j)
                for (int i = 0; i < ndimx; ++i, ++idx) {
                    const float dev = std::abs(B[idx] - V);
                    // Only sums within 0.15 of the valence are candidates; the negated form also
                    // skips a sum that is not a number.
                    if (!(dev < 0.15f)) continue;
                    const Vec3<float> p{float(i) / float(ndimx), float(j) / float(ndimy),
                                        float(k) / float(ndimz)};
                    // Candidates closer than 0.8 to a stored site count as the same site. The
                    // distance goes through the lattice, so points on either side of a cell face
                    // are merged too.
                    auto same = std::find_if(sites.begin(), sites.end(), [&](const Site& s) {
                        return Periodic_Distance(s.x, p, Cell) < 0.8f;
                    });
                    if (same == sites.end())
                        sites.push_back({p, B[idx], dev});
                    else if (std::abs(V - same->sum) > dev)
                        *same = {p, B[idx], dev};
                }
        // Sorts numbers and leaves sites in place. The stable sort keeps grid order between sites
        // of equal deviation, so the list comes out the same on each run.
        order.resize(sites.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return sites[a].dev < sites[b].dev; });
    }

    const bool ok = Write_Map_File(File_Base, [&](std::ostream& out) {
        Write_Head(out, "BVS Map Calculations using Valdris Program", "BVS Map for species ", f, Cell, SpG,
                   Dist_Cutoff);
        out << "\n Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}\n"
            << "   (data read from internal table or provided by the user)\n\n";
        for (int u = 1; u <= Conf.N_Cations; ++u)
            for (int v = Conf.N_Cations + 1; v <= Conf.N_Cations + Conf.N_Anions; ++v) {
                const std::size_t a = std::size_t(u - 1), b = std::size_t(v - 1);
                out << Pair_Head(Conf, u, v) << " d0=" << Fmt_F(BVS_d0(a, b), 6, 3)
                    << "    B0=" << Fmt_F(BVS_B0(a, b), 6, 3) << "   => Reference: "
                    << Reference(Pair_Ref.rows() > a && Pair_Ref.cols() > b ? Pair_Ref(a, b) : 0) << '\n';
                Write_Radii(out, Conf, u, v);
            }
        out << "! List ot atoms  \n";
        // Lists the atoms as they were given, the test species included, and not the frame used
        // for the sums.
        for (int i = 0; i < Conf.N_Atoms && i < int(Conf.Atom.size()); ++i) {
            const auto& a = Conf.Atom[std::size_t(i)];
            Record r;
            r << "Atom " + std::string(Trimmed(a.Label)) + "  " + a.Scatt_Symbol << Fmt_T{20};
            for (float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ}) r << Fmt_F(v, 12, 5);
            out << r << '\n';
        }
        // Printed only if the caller asked for the volume, as Volume is where the result is kept.
        if (Delta && Volume) {
            out << "\nValue of delta for volumen calculation:" << LTCX_Format::Fmt_F_Wide(*Delta, 10, 4) << " valence units\n"
                << "Available volume for ion mobility in the unit cell:" << LTCX_Format::Fmt_F_Wide(*Volume, 10, 4)
                << " angstroms^3\n"
                << "Volume  fraction for ion mobility in the unit cell:"
                << LTCX_Format::Fmt_F_Wide(*Volume / Cell.volume * 100.0f, 10, 4) << "%\n";
        }
        if (!Delta) {
            out << "! List ot favourable positions for inserting the species " << sym << '\n';
            for (std::size_t k = 0; k < order.size(); ++k) {
                // Goes through order, so the site whose sum is nearest to the valence comes first
                // as number 1.
                const Site& s = sites[order[k]];
                out << "#" << Fmt_I(long(k + 1), 4) << "  Position: (" << Fmt_F(s.x[0], 10, 5)
                    << Fmt_F(s.x[1], 10, 5) << Fmt_F(s.x[2], 10, 5) << ")  Valence: " << Fmt_F(s.sum, 8, 3)
                    << '\n';
            }
        }
        Write_Grid_Head(out, ndimx, ndimy, ndimz);
        Write_Density(out, B);
    });
    (void)ok;  // a file not written is told; the grid file and the map go on
    Write_PGrid(B, ndimx, ndimy, ndimz, Cell, "Bond Valence Map", File_Base, "_bvs");
    // Moved out after both writers have read B. A file error does not keep the map from the
    // caller.
    if (BVS_Map) *BVS_Map = std::move(B);
}

}  // namespace LTCX_BVS_Energy_Calc
