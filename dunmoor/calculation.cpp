// The powder-pattern calculation: atoms, reflections, structure factors and
// the profile.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "crystal/reflection_generation.hpp"
#include "dunmoor/dunmoor.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/math_general.hpp"
#include "math/pseudo_voigt.hpp"
#include "math/sorting.hpp"
#include "math/threads.hpp"
#include "structure_factors/scatterer_tables.hpp"
#include "structure_factors/strfac_single.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Dunmoor {

namespace {

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Two places with a leading zero; 100 and above do not fit.
std::string Two_Digits(int i) {
    if (i < 0 || i > 99) return "**";
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", i);
    return buf;
}

std::uint64_t Seed_Of(const Dunmoor_State& st) {
    if (st.seed_set) return st.seed;
    return std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// The unique reflections up to the limit. The size estimate falls short for
// small lists of high symmetry (forms of fewer members than the group's
// order); a full array would silently cut the list, so it grows instead.
void Unique_Reflections(const Cell_Type& cell, const Space_Group_Type& spg, float sintlmax, int maxref,
                        Refl_List_Type& list) {
    maxref = std::max(maxref, 16);
    for (;;) {
        bool ok = true;
        LTCX_Reflections_Utilities::Hkl_Uni_Refllist(cell, spg, true, {0.0f, sintlmax, 's'}, maxref, list, {}, &ok);
        if (ok) return;
        maxref *= 2;
    }
}

}  // namespace

void Set_Sintl_Max(Powder_Conditions& cond) {
    float theta = std::min((cond.thmax + 10.0f) * 0.5f, 90.0f);
    cond.sintlmax = LTCX_Math_General::Sind(theta) / cond.lambda;
}

namespace {

// Whether x keeps a value in a field of w columns with d decimals (not
// asterisks), above 0 there when `positive`.
bool Writes_As(float x, int w, int d, bool positive) {
    const std::string t = LTCX_Format::Fmt_F(x, w, d);
    return t.find('*') == std::string::npos && (!positive || std::stod(t) > 0.0);
}

}  // namespace

std::string Condition_Fault(const Powder_Conditions& c, std::string_view keyword) {
    if (keyword == "LAMBDA" && !(Writes_As(c.lambda, 12, 5, true)))
        return "The wavelength must lie above 0 (at five decimals) and below 1000000 angstroms";
    if (keyword == "UVWX")
        for (float v : {c.U, c.V, c.W, c.X})
            if (!Writes_As(v, 10, 5, false)) return "A value of UVWX lies beyond its field (f10.5)";
    if (keyword == "PATTERN") {
        if (!(c.thmin >= 0.0f && c.thmin <= c.thmax && c.thmax <= 180.0f) || !(c.step > 0.0f && c.step <= 180.0f))
            return "The pattern must lie in 0 to 180 degrees with a step above 0 and at most 180";
        if (double(c.thmax - c.thmin) / double(c.step) + 1.0 > Max_Profile_Points)
            return "The pattern would have more than " + std::to_string(int(Max_Profile_Points)) + " points";
    }
    if (keyword == "BACKGD" && !Writes_As(c.bkg, 12, 3, false)) return "The background lies beyond its field (f12.3)";
    if (keyword == "SIZE_LG" && !(Writes_As(c.Ls, 10, 2, true) && Writes_As(c.Gs, 10, 2, true)))
        return "The Lorentzian and Gaussian sizes must lie above 0 (at two decimals) and below 10000000 angstroms";
    return {};
}

std::string Conditions_Fault(const Powder_Conditions& c, double volume, double longest_edge) {
    for (std::string_view key : {"LAMBDA", "UVWX", "PATTERN", "BACKGD", "SIZE_LG"})
        if (std::string why = Condition_Fault(c, key); !why.empty()) return why;
    // lambda = 2 d sin(theta) <= 2 d, and every d is at most the longest edge.
    if (!(double(c.lambda) <= 2.0 * longest_edge))
        return "The wavelength lies beyond twice the longest cell edge (" + LTCX_Format::Fmt_F(longest_edge, 0, 4) +
               " angstroms): no reflection diffracts";
    // The reciprocal sphere of sin(theta)/lambda up to s holds
    // (4 pi / 3) (2 s)^3 V points of the lattice.
    const double s = double(c.sintlmax);
    const double n = 4.0 / 3.0 * 3.141592653589793 * 8.0 * s * s * s * volume;
    if (!(n <= Max_Reflections))
        return "The wavelength and the range give about " + LTCX_Format::Fmt_G(n, 10, 3) +
               " reflections, above the limit of " + std::to_string(int(Max_Reflections));
    return {};
}

Powder_Conditions Default_Conditions() {
    Powder_Conditions c;
    Set_Sintl_Max(c);
    return c;
}

bool Generate_Supercell_Atoms(Dunmoor_State& st) {
    using namespace LTCX_Crystallographic_Symmetry;
    const auto& n = st.multipliers;
    const float R = st.distortion;
    for (int i = 0; i < 3; ++i) st.box[i] = 0.5f * R / st.cell.lengths[i];
    LTCX_Math::Vec3<float> lengths{st.cell.lengths[0] * n[0], st.cell.lengths[1] * n[1], st.cell.lengths[2] * n[2]};
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, st.cell.angles, st.super_cell)) {
        st.message = "Error in the supercell cell";
        return false;
    }
    LTCX_Math_General::Set_Epsg(0.0011f);

    // The whole cell's atoms from the asymmetric unit.
    struct Entry {
        LTCX_Math::Vec3<float> x;
        float biso, occ;
        std::string symbol;
    };
    std::vector<Entry> cell_atoms;
    const int multip = st.spg.Multiplicity;
    std::vector<LTCX_Math::Vec3<float>> orbit(std::size_t(std::max(multip, 1)));
    for (int a = 0; a < st.atoms.N_Atoms; ++a) {
        const auto& atom = st.atoms.Atom[std::size_t(a)];
        int m = 0;
        Get_Orbit(atom.X, st.spg, m, orbit);
        std::string symbol = atom.Chem_Symbol.substr(0, 2);
        for (int j = 0; j < m; ++j) {
            int mj = std::max(Get_Multip_Pos(orbit[std::size_t(j)], st.spg), 1);
            // The supercell's atoms are isotropic: an anisotropic one takes its equivalent B.
            cell_atoms.push_back({orbit[std::size_t(j)], LTCX_Atom_Lists::Isotropic_B(atom, st.cell),
                                  float(multip) * atom.Occ / float(mj), symbol});
        }
    }
    Set_SpaceGroup("P 1", st.p1);

    const int c = int(cell_atoms.size());
    const int total = n[0] * n[1] * n[2] * c;
    int status = 0;
    LTCX_Atom_Lists::Allocate_Atom_List(total, st.work_atoms, status);
    if (status != 0) {
        LTCX_Math_General::Set_Epsg_Default();
        st.message = "Error allocating the atom list";
        return false;
    }
    std::mt19937_64 rng(Seed_Of(st));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    int next = 0;
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[2]; ++k)
                for (const Entry& e : cell_atoms) {
                    float r1 = float(uniform(rng)), r2 = float(uniform(rng)), r3 = float(uniform(rng));
                    auto& atom = st.work_atoms.Atom[std::size_t(next++)];
                    atom.Label = Trimmed(e.symbol) + "_" + Two_Digits(i) + Two_Digits(j) + Two_Digits(k);
                    atom.Chem_Symbol = Trimmed(e.symbol);
                    atom.Scatt_Symbol = Trimmed(e.symbol);
                    atom.X = {(float(i) + e.x[0] + (2 * r1 - 1) * st.box[0]) / float(n[0]),
                              (float(j) + e.x[1] + (2 * r2 - 1) * st.box[1]) / float(n[1]),
                              (float(k) + e.x[2] + (2 * r3 - 1) * st.box[2]) / float(n[2])};
                    atom.Occ = e.occ;
                    atom.Biso = e.biso;
                }
    st.work_atoms.N_Atoms = next;
    return true;
}

void Calc_Profile(const Powder_Conditions& cond, const Refl_List_Type& reflections, Diffraction_Pattern& pat) {
    using namespace LTCX_Math_General;
    pat = Diffraction_Pattern{};
    // In double, and no grid beyond the limit: a step of 1e-45 would give a
    // count beyond any int.
    const double count = double(cond.thmax - cond.thmin) / double(cond.step) + 1.02;
    if (!(count >= 0.0 && count <= Max_Profile_Points)) return;
    const int npts = int(float(cond.thmax - cond.thmin) / cond.step + 1.02f);
    LTCX_Diffraction_Patterns::Allocate_Diffraction_Pattern(pat, npts);
    // A value that fills its field keeps a blank before it, never running
    // into the one before (an Ls of 99999.0).
    const std::string tail = " => lambda,Ls,Gs: " + LTCX_Format::Fmt_F_Wide(cond.lambda, 7, 4) +
                             LTCX_Format::Fmt_F_Wide(cond.Ls, 7, 1) + LTCX_Format::Fmt_F_Wide(cond.Gs, 7, 1);
    std::string title = Trimmed(cond.title) + " " + tail;
    pat.title = title.substr(0, LTCX_Diffraction_Patterns::Pattern_Title_Length);
    pat.x_min = cond.thmin;
    pat.x_max = cond.thmax;
    pat.step = cond.step;
    pat.npts = npts;
    pat.constant_step = true;
    pat.has_ycalc = true;
    for (int p = 0; p < npts; ++p) pat.x[std::size_t(p)] = cond.thmin + float(p) * cond.step;
    if (npts <= 0) return;

    // The peaks, in list order: centre, width, eta, intensity factor, window.
    struct Peak {
        double centre;
        float par[2], factor;
        int p1, p2;  // from 0, inclusive; p1 > p2 for a window off the grid
    };
    const double K = double(cond.lambda) * 57.29577951308232;
    const double cG = (K / double(cond.Gs)) * (K / double(cond.Gs));
    const double cL = K / double(cond.Ls);
    std::vector<Peak> peaks;
    peaks.reserve(std::size_t(std::max(reflections.NRef, 0)));
    const std::span<const float> xs(pat.x);
    for (int r = 0; r < reflections.NRef; ++r) {
        const auto& ref = reflections.Ref[std::size_t(r)];
        // Double precision up to the peak's own parameters, so the profile
        // holds its single-precision accuracy on the flanks.
        double sint = double(ref.SinTh_Lda) * double(cond.lambda);
        double cost = std::sqrt(std::fabs(1.0 - sint * sint));
        double tant = sint / cost;
        double centre = 2.0 * std::asin(sint) * 57.29577951308232;
        double hg = std::sqrt(std::max(0.0, double(cond.U) * tant * tant + double(cond.V) * tant + double(cond.W) +
                                                cG / (cost * cost)));
        double hl = double(cond.X) * tant + cL / cost;
        float h = 0, eta = 0;
        LTCX_Pseudo_Voigt::TCH_Width(float(hg), float(hl), h, eta);
        int n10 = int(std::lround(10.0f * eta));
        float range = n10 <= 2 ? 25.0f : n10 <= 5 ? 45.0f : n10 <= 7 ? 60.0f : 90.0f;
        float lo = float(centre - double(range * h)), hi = float(centre + double(range * h));
        Peak pk{centre, {h, eta}, 0.0f, 0, -1};
        // A window wholly outside the grid adds nothing.
        if (hi >= xs.front() && lo <= xs.back()) {
            pk.p1 = std::max(Locate_R(xs, npts, lo), 1) - 1;
            pk.p2 = std::min(Locate_R(xs, npts, hi), npts) - 1;
        }
        pk.factor = float(double(ref.Mult) * double(cond.scale) * double(ref.Fc) * double(ref.Fc) * 0.5 /
                          (cost * sint * sint));
        peaks.push_back(pk);
    }

    // Each point sums its peaks in list order, so any thread count gives the
    // same values. The centres rise along the list, so the peaks that can
    // reach a point form one run of it, found by bisection over the centres
    // with the widest half window.
    std::vector<double> centres(peaks.size());
    double reach = 0.0;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        centres[i] = peaks[i].centre;
        if (peaks[i].p1 <= peaks[i].p2)
            reach = std::max({reach, double(xs[std::size_t(peaks[i].p2)]) - peaks[i].centre,
                              peaks[i].centre - double(xs[std::size_t(peaks[i].p1)])});
    }
    const bool sorted = std::is_sorted(centres.begin(), centres.end());
    std::vector<float>& y = pat.ycalc;
    const long work = long(npts) * 64 + long(peaks.size()) * 200;
    const int threads = LTCX_Threads::Threads_For(work);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int p = 0; p < npts; ++p) {
        const double x = xs[std::size_t(p)];
        std::size_t first = 0, last = peaks.size();
        if (sorted) {
            first = std::size_t(std::lower_bound(centres.begin(), centres.end(), x - reach - 1.0) - centres.begin());
            last = std::size_t(std::upper_bound(centres.begin(), centres.end(), x + reach + 1.0) - centres.begin());
        }
        float sum = 0.0f;
        for (std::size_t i = first; i < last; ++i) {
            const Peak& pk = peaks[i];
            if (p < pk.p1 || p > pk.p2) continue;
            sum += pk.factor * LTCX_Pseudo_Voigt::Pseudovoigt_Function(float(x - pk.centre), pk.par);
        }
        y[std::size_t(p)] = sum;
    }
}

void Calc_Powder_Pattern(Dunmoor_State& st) {
    using namespace LTCX_Reflections_Utilities;
    namespace SF = LTCX_Structure_Factors;
    st.calculated = false;
    const Space_Group_Type* group = &st.spg;
    const Cell_Type* cell = &st.cell;
    auto fail = [&](std::string text) {
        st.message = Trimmed(std::move(text));
        st.command_state = 1;
    };
    // The form checks these; a state filled otherwise (a file, a caller)
    // must not reach the generators with them.
    if (!(st.cell.volume > 0.0f) || st.spg.Multiplicity < 1) return fail("The cell or the space group is not set");
    if (!(st.cond.step > 0.0f) || !(st.cond.thmax >= st.cond.thmin) || !(st.cond.lambda > 0.0f) ||
        !(st.cond.sintlmax > 0.0f))
        return fail("The pattern range, step or wavelength is not valid");
    const double volume = double(st.cell.volume) *
                          (st.supercell ? double(st.multipliers[0]) * st.multipliers[1] * st.multipliers[2] : 1.0);
    double longest = 0.0;
    for (int i = 0; i < 3; ++i)
        longest = std::max(longest, double(st.cell.lengths[i]) * (st.supercell ? double(st.multipliers[i]) : 1.0));
    if (std::string why = Conditions_Fault(st.cond, volume, longest); !why.empty()) return fail(why);
    if (st.supercell && (st.multipliers[0] < 1 || st.multipliers[1] < 1 || st.multipliers[2] < 1 ||
                         !(st.distortion >= 0.0f)))
        return fail("The supercell multipliers must be at least 1 and the distortion not negative");
    if (st.supercell) {
        bool ok = Generate_Supercell_Atoms(st);
        if (ok) {
            int maxref = Get_Maxnumref(st.cond.sintlmax, st.super_cell.volume, 0.0f, 1);
            Unique_Reflections(st.super_cell, st.p1, st.cond.sintlmax, maxref, st.reflections);
        }
        LTCX_Math_General::Set_Epsg_Default();
        if (!ok) return fail(st.message);
        group = &st.p1;
        cell = &st.super_cell;
    } else {
        int status = 0;
        LTCX_Atom_Lists::Allocate_Atom_List(st.atoms.N_Atoms, st.work_atoms, status);
        if (status != 0) return fail("Error allocating the atom list");
        LTCX_Atom_Lists::Copy_Atom_List(st.atoms, st.work_atoms);
        int maxref = Get_Maxnumref(st.cond.sintlmax, st.cell.volume, 0.0f, 2 * st.spg.Num_Ops);
        Unique_Reflections(st.cell, st.spg, st.cond.sintlmax, maxref, st.reflections);
    }

    SF::Init_Err_StrFac();
    SF::Structure_Factor_Tables tables;
    if (st.cond.radiation == 1)
        SF::Set_Scattering_Tables(tables, st.work_atoms, "NUC");
    else
        SF::Set_Scattering_Tables(tables, st.work_atoms, "XRA", st.cond.lambda);
    // A species without its table is one of the atoms the file gave.
    if (SF::ERR_StrFac)
        return fail(Trimmed(SF::ERR_StrFac_Mess) +
                    (st.file_name.empty() ? std::string() : " (an atom of " + Whole_Name(st.file_name) + ")"));

    const char* rad = st.cond.radiation == 1 ? "N" : "X";
    const int nref = st.reflections.NRef;
    const long work = long(nref) * long(st.work_atoms.N_Atoms) * long(std::max(group->Num_Ops, 1)) * 40;
    const int threads = LTCX_Threads::Threads_For(work);
    auto one = [&](int r) {
        auto& ref = st.reflections.Ref[std::size_t(r)];
        const float s = ref.SinTh_Lda;
        const SF::StrFactor_Value f =
            SF::Calc_StrFactor(tables, "P", rad, {ref.H[0], ref.H[1], ref.H[2]}, s * s, st.work_atoms, *group);
        ref.Fc = std::sqrt(f.sf2);
        ref.A = f.fc.real();
        ref.B = f.fc.imag();
        ref.Phase = LTCX_Math_General::Atan2d_sp(ref.B, ref.A);
    };
    // The first reflection on this thread: a refusal (an atom that is no
    // number) sets the module's error state, which no other thread may write,
    // and would be the refusal of every reflection, as its causes are the
    // atoms' and the tables'.
    if (nref > 0) one(0);
    if (SF::ERR_StrFac) return fail(SF::ERR_StrFac_Mess);
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads) if (threads > 1)
    for (int r = 1; r < nref; ++r) one(r);

    st.cond.scale = 1.0f / cell->volume;
    Calc_Profile(st.cond, st.reflections, st.pattern);
    st.command_state = 0;
    st.calculated = true;
    if (Write_Profile_File(st)) Write_Powder_Report(st);
}

}  // namespace Dunmoor
