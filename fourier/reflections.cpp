// The completeness checks, the atom file (.atm), the reflection file (.fou)
// and the grid of the map.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <fstream>

#include "crystal/reflections.hpp"
#include "fourier/fourier_job.hpp"
#include "fourier/text_input.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/degrees.hpp"
#include "symmetry/orbits.hpp"
#include "math/line_ends.hpp"

namespace Fourier {

using Detail::First_Word;
using Detail::Get_Numbers;
using LTCX_Text::Trimmed;

namespace {

void Read_Atom_File(Fourier_Job_Type& job) {
    job.atoms.Atom.clear();
    job.atoms.N_Atoms = 0;
    std::ifstream in(LTCX_Files::To_Path(job.atom_name));
    if (!in) return Input_Error(job, "Reading the Atom File...", job.atom_name, 0);
    int line_no = 0;
    for (std::string raw; LTCX_Lines::Get_Line(in, raw);) {
        ++line_no;
        const std::string line = Detail::Input_Line(raw);
        std::string_view rest;
        const std::string label(First_Word(line, &rest).substr(0, 10));
        if (label.empty() || Get_Numbers(label).n > 0) {
            // A blank line holds no coordinates either.
            if (label.empty()) return Input_Error(job, "In coordinates of the atom", job.atom_name, line_no);
            return Input_Error(job, "Name of the atom not found", job.atom_name, line_no);
        }
        const auto n = Get_Numbers(rest);
        if (n.n < 3 || !Is_Fractional_Position(n.v[0], n.v[1], n.v[2]))
            return Input_Error(job, "In coordinates of the atom", job.atom_name, line_no);
        if (job.atoms.N_Atoms >= Max_Atoms) {
            Step_Warning(job, "You have exceeded the maximum number of atoms");
            continue;
        }
        Detail::Append_Atom(job, label, {n.v[0], n.v[1], n.v[2]});
    }
}

// Smallest power of two from 2^3 that is not below n; n itself when above 2^20.
long long Power_Of_Two(long long n) {
    for (int m = 3; m <= 20; ++m)
        if ((1LL << m) >= n) return 1LL << m;
    return n;
}

// The grid of the map for reflections reaching |index| m on each axis:
// the automatic one, or the one given when it holds twice the largest index.
std::array<long long, 3> Grid_For(const Fourier_Job_Type& job, const std::array<long long, 3>& m) {
    std::array<long long, 3> side{};
    bool given = job.got_grid;
    for (int a = 0; a < 3 && given; ++a)
        if (2 * m[std::size_t(a)] >= job.grid_given[a]) given = false;
    for (int a = 0; a < 3; ++a) {
        if (given) {
            side[std::size_t(a)] = Power_Of_Two(job.grid_given[a]);
        } else {
            const long long n = (long long)std::floor(double(job.cell.lengths[a]) / 0.25 + 0.5);
            side[std::size_t(a)] = Power_Of_Two(n > 2 * m[std::size_t(a)] ? n : 2 * m[std::size_t(a)] + 1);
        }
    }
    return side;
}

bool Map_Holds(const std::array<long long, 3>& side) {
    for (long long n : side)
        if (n > Max_Map_Side) return false;
    return side[0] * side[1] * side[2] <= Max_Grid_Points;
}

std::string Grid_Text(const std::array<long long, 3>& side) {
    return std::to_string(side[0]) + " x " + std::to_string(side[1]) + " x " + std::to_string(side[2]);
}

}  // namespace

void Read_Reflection_Lines(Fourier_Job_Type& job, std::istream& in) {
    job.nref = 0;
    job.refl.clear();
    const Column_Layout& c = job.columns;
    int counted = 0, short_lines = 0, line_no = 0;
    std::array<long long, 3> reach{0, 0, 0};
    // A grid too large without any index is the directives' (the cell's)
    // fault, named by Choose_Grid; here only an index that makes it so.
    const bool cell_grid_holds = Map_Holds(Grid_For(job, reach));
    for (std::string raw; LTCX_Lines::Get_Line(in, raw);) {
        ++line_no;
        const std::string line = Detail::Input_Line(raw);
        const std::string_view s = LTCX_Text::Stripped(line);
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        // A blank line holds no reflection.
        if (s.empty()) continue;
        ++counted;
        if (counted > 5 && line.find("Phase") != std::string::npos) break;
        const auto n = Get_Numbers(s);
        // A line that starts as numbers but holds a word that is none is a
        // damaged reflection, not a title; so is one with a number beyond
        // single precision, even as its first word.
        if ((!n.all && n.n > 0) || !LTCX_Lines::Beyond_Single(s).empty())
            return Input_Error(job, "In the Reflections File", job.refl_name, line_no);
        if (n.n < 5) {
            // Among the reflections a short line is a damaged one, not a
            // title: passing over it would drop a reflection unseen.
            // So is one whose first word is no number (12x5, nan): the
            // header lines come before the first reflection.
            if (job.nref > 0) return Input_Error(job, "In the Reflections File", job.refl_name, line_no);
            if (++short_lines > 3) return Input_Error(job, "In the Reflections File...", job.refl_name, line_no);
            continue;
        }
        auto real = [&](int col) { return col > 0 && col <= n.n ? n.v[std::size_t(col - 1)] : 0.0f; };
        auto integer = [&](int col) { return col > 0 && col <= n.n ? n.i[std::size_t(col - 1)] : 0; };
        // Indices are whole numbers: a real taken as one (1e-30 as 0) is
        // another reflection, or the "0 0 0" that ends the list.
        for (int col : {c.h, c.k, c.l})
            if (col > 0 && col <= n.n && real(col) != float(integer(col)))
                return Input_Error(job, "In the Reflections File: an index that is no whole number", job.refl_name,
                                   line_no);
        const LTCX_Math::Vec3<int> h{integer(c.h), integer(c.k), integer(c.l)};
        // The map's grid holds more than twice the largest index on a side:
        // an index beyond half the largest grid is no reflection of a map
        // (one of -2147483649 read as a whole number gave a grid refused
        // without its file).
        for (int a = 0; a < 3; ++a)
            if (std::abs(std::int64_t(h[std::size_t(a)])) > (Max_Map_Side - 1) / 2)
                return Input_Error(job,
                                   "In the Reflections File: an index beyond " +
                                       std::to_string((Max_Map_Side - 1) / 2) + " (no map grid holds it)",
                                   job.refl_name, line_no);
        float fo = real(c.fo), fc = real(c.fc), sf = real(c.sf), ph = real(c.ph), a = real(c.a), b = real(c.b);
        if (h[0] == 0 && h[1] == 0 && h[2] == 0) break;
        // A structure factor beyond any F(000) (or a phase beyond any turn
        // count worth writing) would fill the map's listing with asterisks.
        for (float v : {fo, fc, sf, ph, a, b})
            if (!(std::fabs(v) < Max_Structure_Factor))
                return Input_Error(job, "In the Reflections File", job.refl_name, line_no);
        // Indices beyond any grid the FFT takes are refused here, before
        // they reach the grid arithmetic.
        for (int k = 0; k < 3; ++k)
            if (std::abs(h[k]) > Max_Grid_Side / 2)
                return Input_Error(job, "In the Reflections File", job.refl_name, line_no);
        // The grid this reflection asks for is refused here, at its line,
        // before any memory is taken for it.
        for (int k = 0; k < 3; ++k) reach[std::size_t(k)] = std::max<long long>(reach[std::size_t(k)], std::abs(h[k]));
        if (const auto side = Grid_For(job, reach); cell_grid_holds && !Map_Holds(side))
            return Input_Error(job,
                               "In the Reflections File: this index needs a map grid of " + Grid_Text(side) +
                                   " points, beyond the largest map (" + std::to_string(Max_Map_Side) +
                                   " a side, " + std::to_string(Max_Grid_Points) + " points)",
                               job.refl_name, line_no);
        if (c.fc == 0 && (a != 0.0f || b != 0.0f)) fc = std::sqrt(a * a + b * b);
        if (c.ph == 0 && a != 0.0f) ph = LTCX_Math_General::Atan2d_sp(b, a);
        if (job.msf) {
            fc = std::fabs(fo);
            ph = fo < 0.0f ? 180.0f : 0.0f;
            a = std::fabs(fo) * LTCX_Math_General::Cosd_sp(ph);
            b = std::fabs(fo) * LTCX_Math_General::Sind_sp(ph);
            fo = std::fabs(fo);
        }
        if (job.nref >= Max_Reflections) {
            Step_Warning(job, "You have more than " + std::to_string(Max_Reflections) + " reflections");
            break;
        }
        LTCX_Reflections_Utilities::Reflection_Type r;
        r.H = h;
        r.Mult = LTCX_Reflections_Utilities::Hkl_Multi(h, job.spg, false);
        r.Fobs = fo;
        r.Fc = fc;
        r.SFobs = sf;
        r.SinTh_Lda = LTCX_Reflections_Utilities::Hs_I(h, job.cell);
        r.Aux1 = 1.0f;  // the weight
        // Any phase into [0, 360), however many turns it holds.
        float p = std::fmod(ph, 360.0f);
        if (p < 0.0f) p += 360.0f;
        if (p >= 360.0f) p = 0.0f;
        r.Phase = p;
        r.A = a;
        r.B = b;
        job.refl.push_back(r);
        job.nref = int(job.refl.size());
    }
    // A map of no reflections is no result: the run stops at the place
    // where the first reflection was looked for in vain.
    if (job.nref == 0 && !job.error)
        Input_Error(job, "No reflections in the Reflections File", job.refl_name, std::max(line_no, 1));
}

void Choose_Grid(Fourier_Job_Type& job) {
    // The index ranges and the sin(theta)/lambda range of the table.
    job.hmax = job.kmax = job.lmax = INT_MIN;
    job.hmin = job.kmin = job.lmin = INT_MAX;
    job.smin_data = 3.4028235e38f;
    job.smax_data = -3.4028235e38f;
    for (const auto& r : job.refl) {
        job.hmax = std::max(job.hmax, r.H[0]);
        job.hmin = std::min(job.hmin, r.H[0]);
        job.kmax = std::max(job.kmax, r.H[1]);
        job.kmin = std::min(job.kmin, r.H[1]);
        job.lmax = std::max(job.lmax, r.H[2]);
        job.lmin = std::min(job.lmin, r.H[2]);
        job.smin_data = std::min(job.smin_data, r.SinTh_Lda);
        job.smax_data = std::max(job.smax_data, r.SinTh_Lda);
    }
    if (!job.got_refl) {
        job.smin = job.smin_data;
        job.smax = job.smax_data;
    } else {
        job.smin = std::max(job.smin_given ? job.smin : 0.0f, job.smin_data);
        job.smax = job.smax_given ? std::min(job.smax, job.smax_data) : job.smax_data;
    }

    // An empty table asks nothing of the grid.
    auto reach = [&](int lo, int hi) { return job.nref == 0 ? 0LL : std::max(std::llabs(lo), std::llabs(hi)); };
    const std::array<long long, 3> m{reach(job.hmin, job.hmax), reach(job.kmin, job.kmax), reach(job.lmin, job.lmax)};
    if (job.got_grid)
        for (int a = 0; a < 3; ++a)
            if (2 * m[std::size_t(a)] >= job.grid_given[a]) {
                Step_Warning(job, "Modifying your Grid dimensions: Grid > 2 H max");
                break;
            }
    const std::array<long long, 3> side = Grid_For(job, m);
    // A cell of thousands of angstroms asks for more than the largest map
    // even with small indices.
    if (!Map_Holds(side))
        return Step_Error(job, "A map grid of " + Grid_Text(side) + " points is beyond the largest map (" +
                                   std::to_string(Max_Map_Side) + " a side, " + std::to_string(Max_Grid_Points) +
                                   " points): " + LTCX_Files::Whole_Path(job.input_name));
    for (int a = 0; a < 3; ++a) job.ngrid[a] = int(side[std::size_t(a)]);
}

void Read_Reflections_Atoms(Fourier_Job_Type& job) {
    // A directive the job lacks is named with the file that lacks it.
    const std::string in_file = " (no such line in " + LTCX_Files::Whole_Path(job.input_name) + ")";
    if (!job.got_cell) return Step_Error(job, "You must provide cell parameters: CELL" + in_file);
    if (!job.got_spgr) return Step_Error(job, "You must provide the symbol of the Space Group: SPGR" + in_file);
    if (job.file_state == 2 || job.file_state == 3) {
        Read_Atom_File(job);
        if (job.error) return;
    }
    for (LTCX_Atom_Lists::Atom_Type& a : job.atoms.Atom) {
        a.Occ = LTCX_Crystallographic_Symmetry::Get_Occ_Site(a.X, job.spg);
        a.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(a.X, job.spg);
    }
    if (!job.got_four) return Step_Error(job, "You need give the type of Fourier synthesis: FOUR" + in_file);
    if (job.mem) return;
    if (job.file_state == 0 || job.file_state == 2)
        return Step_Error(job, "You must provide a Reflections File: FILE FOU" + in_file);
    if (!job.got_form) job.columns = Column_Layout{1, 2, 3, 4, 5, 0, 6, 0, 0};
    if (job.columns.h == 0 || job.columns.k == 0 || job.columns.l == 0)
        return Step_Error(job, "No defined HKL-index");
    std::ifstream in(LTCX_Files::To_Path(job.refl_name));
    if (!in) return Step_Error(job, "Opening the HKL - F's Data File: " + job.refl_name);
    Read_Reflection_Lines(job, in);
    // The ranges and the grid follow from what was read, even after an error.
    const bool failed = job.error;
    job.error = false;
    Choose_Grid(job);
    job.error = job.error || failed;
}

}  // namespace Fourier
