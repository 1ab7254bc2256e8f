// STFAC_MAG: the magnetic interaction vector of one reflection of a phase
// whose moments are Fourier components, with the magnetic conventions every
// magnetic kernel shares, and the magnetic part of the phase preparation.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "math/fast_exp_trig.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

namespace {

// Phases are summed in cycles, so 2 pi enters only where a phase is differentiated, in the
// coordinate and MagPh derivatives.
constexpr float TWO_PI = 6.2831855f;
// Degrees to radians. It also multiplies each derivative by an angle, which makes those
// derivatives per degree, the unit the atom table holds.
constexpr double DEG = 3.14159265358979323846 / 180.0;
// Scale of every atom's weight. Magnetic_Conventions halves it for |Jbt| 10 and 15 with ICENT 2,
// which cancels the ICENT factor the kernel puts on the cosine sums.
constexpr double P_MAG = 0.26954200863838196;

using LTCX_Math_General::Cos_Sin;
using LTCX_Math_General::Cos_Sin_Cycles;
using LTCX_Math_General::Exp_Fast;

float Atom_Value(const Atom_Tables& at, int a, int q) { return at.value[Atom_Tables::Index(a, q)]; }

// The sign of Jbt matters for 6 alone: -6 carries moments, +6 does not, while 1, 5, 10 and 15
// count with either sign.
bool Magnetic_Type(int jbt) {
    const int aj = std::abs(jbt);
    return aj == 1 || aj == 5 || aj == 10 || aj == 15 || jbt == -6;
}

// Moments along the cell axes (Jbt 1, 10, 15) or as modulus and angles.
bool Spherical_Moments(int jbt) { return jbt <= 0; }

// Per-atom layout of the workspace sums: A, B (9 each), then Cq and Sq
// (q = 1..3, 9 each), the weight and the weight without the occupancy.
constexpr int OFF_A = 0, OFF_B = 9, OFF_C = 18, OFF_S = 45, OFF_W = 72, OFF_W0 = 73;
// Eight blocks of nine sums fill places 0 to 71 and the two weights follow at 72 and 73, so one
// atom's record needs at least 74 floats.
static_assert(OFF_W0 < MAG_STRIDE);

}  // namespace

// Builds the sparse form of the matrices that Mag_Operator_Sums walks. Only the sign of an element
// is kept, so the matrices must consist of 0 and +-1. It has to run again whenever mag_M changes,
// because the sums read the index and not the matrices.
void Index_Magnetic_Matrices(Stfac_Phase_Cache& c) {
    const std::size_t nops = std::size_t(c.mag_ops);
    c.mag_nz.assign(std::size_t(c.mag_sets) * nops * 10, 0);
    for (std::size_t m = 0; m < std::size_t(c.mag_sets); ++m)
        for (std::size_t s = 0; s < nops; ++s) {
            // Ten bytes per operator and set: the count, then up to nine signed element numbers. A
            // diagonal matrix (-1, 1, -1) has the row-major elements 0, 4 and 8 and is stored as
            // 3, -1, 5, -9.
            signed char* nz = &c.mag_nz[(m * nops + s) * 10];
            for (int e = 0; e < 9; ++e) {
                const float v = c.mag_M[(m * 9 + std::size_t(e)) * nops + s];
                // The element number is shifted by one so that element 0 can carry a sign too. A
                // zero matrix keeps count 0 and adds nothing to the sums.
                if (v != 0.0f) nz[1 + nz[0]++] = static_cast<signed char>(v > 0 ? e + 1 : -(e + 1));
            }
        }
}

namespace {

// The magnetic modes of a Jbt -6 phase on the axis components R of atom A:
// for every record naming A, amplitude (phase parameter 97 + N_amplitudes +
// Nm) x Coeff x V scaled by the axis lengths (V is a fraction of the axes,
// R in Bohr magnetons along them); the refined amplitudes into d.
void Add_Magnetic_Modes(const Job_State& job, int phase, int A, std::array<float, 3>& R,
                        std::vector<Mode_Derivative>& d) {
    const Phase_Modes& pm = job.modes.phase[std::size_t(phase - 1)];
    const auto& len = job.crystal.phase[std::size_t(phase - 1)].Cell.lengths;
    const std::string_view label = LTCX_Text::Trimmed(job.atoms.Label[std::size_t(A - 1)]);
    // d already holds the entries of the atoms before this one; the search for an existing entry
    // starts here, so amplitudes shared between atoms keep a separate vector for each atom.
    const std::size_t first = d.size();
    for (const Mode_Vector& m : pm.Magnetic_Modes) {
        // Amplitudes are numbered from 1 behind the N_amplitudes others: with N_amplitudes 4, Nm 2
        // sits in slot 103.
        const int slot = 97 + pm.N_amplitudes + m.Nm;
        // A record without a usable amplitude slot, or whose trimmed label names another atom, is
        // passed over silently.
        if (m.Nm < 1 || slot > MPAR || LTCX_Text::Trimmed(m.Atm) != label) continue;
        const std::size_t k = Phase_Params::Index(phase, slot, 1);
        std::array<float, 3> t{};
        for (int i = 0; i < 3; ++i) t[std::size_t(i)] = len[std::size_t(i)] * m.V[std::size_t(i)] * m.Coeff;
        // The moment takes the amplitude's current value whether or not it is refined; the vector
        // t without the amplitude is its derivative.
        for (int i = 0; i < 3; ++i) R[std::size_t(i)] += job.phase_params.value[k] * t[std::size_t(i)];
        // No entry comes back for an amplitude that needs no derivative. The sum is += because
        // several records may name the same atom and amplitude.
        if (Mode_Derivative* e = Mode_Entry(job, d, first, m.Nm, k))
            for (int i = 0; i < 3; ++i) e->t[std::size_t(i)] += t[std::size_t(i)];
    }
}

}  // namespace

// Converts the atoms' moment parameters to components along the cell axes, with their derivative
// vectors, and lays out the operator matrices and phases for the kernels. Moments_Converted is
// published on each successful way out, after the cache is complete; a refusal returns without
// publishing it. It must run again when a moment, an angle or the cell changes, since the kernels
// read the converted values.
void Prepare_Magnetic_Phase(Job_State& job, int phase) {
    using namespace Atom_Slot;
    using namespace Moment_Slot;
    const std::size_t ip = std::size_t(phase - 1);
    Stfac_Phase_Cache& c = job.stfac.cache[ip];
    const Stfac_Codes& codes = job.stfac.phase[ip];
    const int jbt = codes.Jbt;
    if (!Magnetic_Type(jbt)) {
        // A phase without moments has nothing to convert, yet is marked as done.
        Publish_Flag(job.stfac.Moments_Converted[ip]);
        return;
    }
    const Phase_Entry& pe = job.phase.phase[ip];
    const Phase_Crystal_Entry& cr = job.crystal.phase[ip];
    const int nat = std::max(pe.Nat, 0), ioff = Atom_Offset(job, phase);
    // Nuclear and magnetic modes (Jbt -6) take their symmetry from a
    // magnetic space group as well.
    const bool modes = jbt == -6;
    const bool shubnikov = (std::abs(jbt) == 10 && codes.Isy == 2) || modes;
    // A helix code wins over basis functions, as in the choice of kernel.
    const bool conical = std::abs(jbt) == 5;
    const bool helix = codes.Hel == 2 && !conical && !shubnikov;
    // At most one of shubnikov, conical, helix and basis is true. When none is, the atoms hold
    // plain Fourier components, given along the axes or as modulus and angles.
    const bool basis = codes.Isy == -2 && !shubnikov && !helix && !conical;
    // The phase's own count goes before that of the crystal entry. A count of 0 becomes one set,
    // and more than eight are cut to eight.
    const int sets = std::clamp(pe.MagMat > 0 ? pe.MagMat : cr.MagMat, 1, 8);
    // The operators a kernel may use: NS, or 2 NS with a time-reversed centre.
    const int ns = std::max(pe.Nsym, 1), nops = shubnikov ? std::max(cr.MGp.Multip, 1) : 2 * ns;
    // What is refused, and the control-file line that gave it.
    auto refuse = [&](const std::string& what, Kvc_Item item, int i, int j = 0) {
        WRITE_MESSAGE(job, " => Phase#" + LTCX_Format::Fmt_I(phase, 3) + ": " + what);
        WRITE_KVC_PLACE(job, item, i, j);
        STOP_WARNING(job, " Magnetic structure-factor limits exceeded", true);
    };
    // Outside a magnetic space group the count is 2 NS even when there is no time-reversed centre,
    // so a phase of 96 operators is tested as 192.
    if (nops > MAX_MAG_OPERATORS) {
        refuse("too many operators for the magnetic structure factor (" + std::to_string(nops) + " > " +
               std::to_string(MAX_MAG_OPERATORS) + ")",
               Kvc_Item::Space_Group, phase);
        return;
    }
    // Basis functions: one coefficient slot for each of nine functions.
    if (basis && pe.N_Bas > 9) {
        refuse("basis functions 10 to " + std::to_string(pe.N_Bas) + " have no coefficient slot (at most 9)",
               Kvc_Item::Space_Group, phase);
        return;
    }
    // The loop that copies the group reads both lists up to nops, so a short list has to be
    // refused here.
    if (shubnikov && (int(cr.MGp.SymOp.size()) < nops || int(cr.MGp.MSymOp.size()) < nops)) {
        refuse("the magnetic space group lists fewer operators than its multiplicity", Kvc_Item::Space_Group, phase);
        return;
    }
    Atom_Tables& at = job.atoms;
    // Resized and zeroed on every call. Atoms of basis-function and conical phases leave the loop
    // early and keep these zeros.
    c.mag_R.assign(std::size_t(nat), {});
    c.mag_I.assign(std::size_t(nat), {});
    c.mag_dM.assign(std::size_t(nat), {});
    c.mag_dI.assign(std::size_t(nat), {});
    // Bounds of each atom's mode entries in magm_d: atom j, counted from 1, owns magm_first[j - 1]
    // up to but not including magm_first[j]. Hence one element more than there are atoms.
    c.magm_first.assign(modes ? std::size_t(nat) + 1 : 0, 0);
    c.magm_d.clear();
    const auto& cell = cr.Cell;
    const auto& Q = cell.Orth_Cr_cel;
    // Cartesian vector to components along the unit cell axes (or, with
    // scale false, the fractional components themselves).
    auto to_axes = [&](const std::array<double, 3>& mc, bool scale = true) {
        std::array<float, 3> r{};
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += double(Q[std::size_t(i)][std::size_t(k)]) * mc[std::size_t(k)];
            // A fractional component times its axis length is the component along the unit axis
            // vector: 0.1 on an axis of 5 angstrom gives 0.5. Summed in double, rounded once at
            // the end.
            r[std::size_t(i)] = float(scale ? v * double(cell.lengths[std::size_t(i)]) : v);
        }
        return r;
    };
    // For basis functions an atom's Mag names a representation, whose number is the size of MagMat
    // and is not cut to eight.
    const int nsets = basis ? std::max(std::abs(pe.MagMat), 1) : sets;
    for (int j = 1; j <= nat; ++j) {
        const int A = ioff + j;
        // A refined magnetic phase is kept as its fractional part, sign kept
        // (a cone's is the spiral's; a Shubnikov group has none).
        const int phase_slot = conical ? Spiral_Phase : MagPh;
        // An unrefined phase stays as the user gave it.
        if (!shubnikov && at.number[Atom_Tables::Index(A, phase_slot)] != 0) {
            float& mp = at.value[Atom_Tables::Index(A, phase_slot)];
            // This writes back to the atom table: 1.25 becomes 0.25 and -1.25 becomes -0.25. The
            // phase is in cycles, so whole turns can be dropped.
            mp -= std::trunc(mp);
        }
        const int nt = at.N_t[std::size_t(A - 1)];
        const int mag = at.Mag[std::size_t(A - 1)];
        // N_t 0 and 2 mark atoms without a moment, the same test as in Mag_Atom_Passes; a cone
        // takes every atom.
        const bool magnetic = conical || (nt != 0 && nt != 2);
        // The kernel uses Mag - 1 as an index into the matrix sets and phases, so a number out of
        // range must stop here.
        if (magnetic && !conical && !shubnikov && (mag < 1 || mag > nsets)) {
            refuse("atom " + at.Label[std::size_t(A - 1)] + " names " +
                   (basis ? "representation " : "magnetic matrix set ") + std::to_string(mag) + " (1 to " +
                   std::to_string(nsets) + ")",
                   Kvc_Item::Atom, A);
            return;
        }
        // A tabulated magnetic species is interpolated: it needs its points.
        for (int p = 1; p <= std::min(job.dims.NumPATT, NPATT) && magnetic; ++p) {
            const int k = job.formf.ISPC(A, 2, p), nsc = job.patt.pattern[std::size_t(p - 1)].Nsc;
            // Species 1 to -Nsc of a pattern with negative Nsc are the tabulated ones, the same
            // choice that Magnetic_Form_Factor makes.
            if (nsc < 0 && k >= 1 && k <= -nsc && k <= N_SPE && job.formf.Species(k, p).NFF < 1) {
                refuse("atom " + at.Label[std::size_t(A - 1)] + ": tabulated magnetic form factor without points in pattern#" +
                       std::to_string(p),
                       Kvc_Item::Scattering, p, k);
                return;
            }
        }
        // The checks above hold for these phases as well, but their moments are not converted
        // here.
        if (basis || conical) continue;
        auto& dM = c.mag_dM[std::size_t(j - 1)];
        auto& dI = c.mag_dI[std::size_t(j - 1)];
        if (helix) {
            // u, v: the first two columns of Rz(Phi) Ry(Theta) Rz(Chi).
            const double Mr = Atom_Value(at, A, Helix_Mr), Mi = Atom_Value(at, A, Helix_Mi);
            const double ch = Atom_Value(at, A, Helix_Chi) * DEG, ph = Atom_Value(at, A, Helix_Phi) * DEG,
                         th = Atom_Value(at, A, Helix_Theta) * DEG;
            const double sc = std::sin(ch), cc = std::cos(ch), sp = std::sin(ph), cp = std::cos(ph),
                         st = std::sin(th), ct = std::cos(th);
            // With all three angles zero, u is (1, 0, 0) and v is (0, 1, 0). The two stay
            // perpendicular unit vectors for any angles.
            const std::array<double, 3> u{cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc};
            const std::array<double, 3> v{-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc};
            auto scaled = [](const std::array<double, 3>& w, double f) {
                return std::array<double, 3>{w[0] * f, w[1] * f, w[2] * f};
            };
            // The real part is Mr u and the imaginary part Mi v; the factor 1/2 of the component
            // is left to the kernel's ch and sigma.
            c.mag_R[std::size_t(j - 1)] = to_axes(scaled(u, Mr));
            c.mag_I[std::size_t(j - 1)] = to_axes(scaled(v, Mi));
            // Columns 0 to 4 are the derivatives by Mr, Mi, Chi, Phi and Theta, in the order of
            // the atom's moment slots, because the kernel pairs column q with slot Moment + q.
            // Columns not set here remain zero, such as dI[0], as Mr does not act on the imaginary
            // part.
            dM[0] = to_axes(u);
            dI[1] = to_axes(v);
            // Chi turns u and v within their own plane: the derivative of u is v and that of v is
            // -u.
            dM[2] = to_axes(scaled(v, Mr * DEG));
            dI[2] = to_axes(scaled(u, -Mi * DEG));
            // Phi is a turn about the Cartesian z axis, so a vector (x, y, z) changes by (-y, x,
            // 0).
            dM[3] = to_axes({-Mr * DEG * u[1], Mr * DEG * u[0], 0.0});
            dI[3] = to_axes({-Mi * DEG * v[1], Mi * DEG * v[0], 0.0});
            dM[4] = to_axes(scaled({-cp * st * cc, -sp * st * cc, -ct * cc}, Mr * DEG));
            dI[4] = to_axes(scaled({cp * st * sc, sp * st * sc, ct * sc}, Mi * DEG));
            continue;
        }
        // A mode phase's atom gives modulus and angles when its MagPh column
        // is above 1.
        const bool spherical = modes ? Atom_Value(at, A, MagPh) > 1.0f : Spherical_Moments(jbt);
        if (!spherical) {
            // The parameters are the components themselves, so their derivative vectors are unit
            // vectors: columns 0 to 2 act on R and columns 3 to 5 on I.
            for (int l = 0; l < 3; ++l) {
                c.mag_R[std::size_t(j - 1)][std::size_t(l)] = Atom_Value(at, A, Real + l);
                c.mag_I[std::size_t(j - 1)][std::size_t(l)] = Atom_Value(at, A, Imaginary + l);
                dM[std::size_t(l)][std::size_t(l)] = 1.0f;
                dI[std::size_t(3 + l)][std::size_t(l)] = 1.0f;
            }
            // The modes are added on top of the atom's own components, so this must follow the
            // copy above. They act on the real part alone.
            if (modes && magnetic) Add_Magnetic_Modes(job, phase, A, c.mag_R[std::size_t(j - 1)], c.magm_d);
            if (modes) c.magm_first[std::size_t(j)] = int(c.magm_d.size());
            continue;
        }
        // An atom given by modulus and angles takes no modes; equal bounds mark its range as
        // empty.
        if (modes) c.magm_first[std::size_t(j)] = int(c.magm_d.size());
        for (int part = 0; part < 2; ++part) {
            const int first = part == 0 ? Real : Imaginary;
            const double M = Atom_Value(at, A, first + Modulus), phi = Atom_Value(at, A, first + Phi) * DEG,
                         th = Atom_Value(at, A, first + Theta) * DEG;
            const double sp = std::sin(phi), cp = std::cos(phi), st = std::sin(th), ct = std::cos(th);
            // Direction for polar angle Theta from z and azimuth Phi from x in the Cartesian
            // frame; with Theta 90 and Phi 0 it points along x.
            const std::array<double, 3> u{st * cp, st * sp, ct};
            const std::array<double, 3> dphi{-M * DEG * st * sp, M * DEG * st * cp, 0.0};
            const std::array<double, 3> dth{M * DEG * ct * cp, M * DEG * ct * sp, -M * DEG * st};
            const std::array<double, 3> mc{M * u[0], M * u[1], M * u[2]};
            (part == 0 ? c.mag_R : c.mag_I)[std::size_t(j - 1)] = to_axes(mc);
            auto& d = part == 0 ? dM : dI;
            // The derivative by the modulus is the direction itself and not mc / M, so it also
            // exists for a zero moment. The real part fills columns 0 to 2 of dM, the imaginary
            // part columns 3 to 5 of dI; the others stay zero.
            d[std::size_t(3 * part)] = to_axes(u);
            d[std::size_t(3 * part + 1)] = to_axes(dphi);
            d[std::size_t(3 * part + 2)] = to_axes(dth);
        }
    }
    if (conical && nat >= 1) {
        // The cone axis from the first atom's Phi and Theta.
        const int A = ioff + 1;
        const double ph = Atom_Value(at, A, Axis_Phi) * DEG, th = Atom_Value(at, A, Axis_Theta) * DEG;
        const double sp = std::sin(ph), cp = std::cos(ph), st = std::sin(th), ct = std::cos(th);
        // The axis and its two derivatives stay fractional components, unlike the moments, which
        // are scaled by the axis lengths.
        c.cone_e = to_axes({st * cp, st * sp, ct}, false);
        c.cone_dphi = to_axes({-st * sp * DEG, st * cp * DEG, 0.0}, false);
        c.cone_dtheta = to_axes({cp * ct * DEG, sp * ct * DEG, -st * DEG}, false);
    }
    c.mag_sets = shubnikov ? 1 : sets;
    c.mag_ops = nops;
    // The operator runs fastest: element e of set m for operator s is at (9 m + e) nops + s, so
    // with 8 operators element 4 of set 0 for operator 2 is at 34. The zeros matter, since an
    // operator given no matrix below must contribute nothing.
    c.mag_M.assign(std::size_t(c.mag_sets) * 9 * std::size_t(nops), 0.0f);
    c.mag_phase.assign(std::size_t(c.mag_sets) * std::size_t(nops), 0.0f);
    c.shub_R.clear();
    c.shub_t.clear();
    if (shubnikov) {
        // The full list of the group: the moments' matrices already hold the
        // time reversal and the determinant.
        for (int s = 0; s < nops; ++s) {
            const auto& op = cr.MGp.SymOp[std::size_t(s)];
            const auto& mr = cr.MGp.MSymOp[std::size_t(s)].Rotation;
            std::array<float, 9> r{};
            for (int e = 0; e < 9; ++e) {
                // The rotation and translation of the same list turn the indices, so entry s here
                // and column s of mag_M must belong to the same operator. The phases in mag_phase
                // stay zero for these groups.
                r[std::size_t(e)] = float(op.Rotation[std::size_t(e / 3)][std::size_t(e % 3)]);
                c.mag_M[std::size_t(e) * std::size_t(nops) + std::size_t(s)] =
                    float(mr[std::size_t(e / 3)][std::size_t(e % 3)]);
            }
            c.shub_R.push_back(r);
            c.shub_t.push_back({op.Translation[0], op.Translation[1], op.Translation[2]});
        }
        Index_Magnetic_Matrices(c);
        Publish_Flag(job.stfac.Moments_Converted[ip]);
        return;
    }
    // The matrix sets: signed rows of the table of 36 rotations; the second
    // half of a time-reversed centre's list holds the partners' codes, else
    // the partner of operator s is its code negated.
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    // Basis functions and cones skip the loop; their matrices stay zero and their index lists
    // empty.
    for (int s = 0; s < nops && !basis && !conical; ++s)
        for (int m = 0; m < sets; ++m) {
            // Mag_Index runs over the sets fastest, the other way round from mag_M.
            std::size_t at_code = std::size_t(s) * std::size_t(sets) + std::size_t(m);
            float sign = 1.0f;
            // With NS 4, one set and four codes listed, operator 5 finds no code of its own and
            // takes that of operator 1, negated.
            if (at_code >= cr.Mag_Index.size() && s >= ns) {
                at_code = std::size_t(s - ns) * std::size_t(sets) + std::size_t(m);
                sign = -1.0f;
            }
            // A missing code counts as 1 for the first operator and as 0 for the others, which
            // leaves them out of the sum.
            const int code = at_code < cr.Mag_Index.size() ? cr.Mag_Index[at_code] : (s == 0 ? 1 : 0);
            if (code == 0 || std::abs(code) > 36) continue;
            const auto& rot = table[std::size_t(std::abs(code) - 1)];
            // The two signs multiply: the partner of an operator with a negative code gets the
            // table's rotation unchanged.
            const float sg = sign * (code < 0 ? -1.0f : 1.0f);
            for (int e = 0; e < 9; ++e)
                c.mag_M[(std::size_t(m) * 9 + std::size_t(e)) * std::size_t(nops) + std::size_t(s)] =
                    sg * float(rot[std::size_t(e / 3)][std::size_t(e % 3)]);
            // A partner that borrowed its code borrows the phase of the same entry too, without a
            // change of sign.
            if (at_code < cr.Mag_Phase.size())
                c.mag_phase[std::size_t(m) * std::size_t(nops) + std::size_t(s)] = cr.Mag_Phase[at_code];
        }
    Index_Magnetic_Matrices(c);
    Publish_Flag(job.stfac.Moments_Converted[ip]);
}

// Collects what is the same for all atoms of one reflection. The order matters: the time-reversed
// centre may change ICENT and ch, the propagation vector then sets sk and ch, and sigma and p are
// derived from the final values.
Mag_Conventions Magnetic_Conventions(const Job_State& job, const Stfac_Args& a, const Mag_Kernel_Options& o) {
    Mag_Conventions mc;
    const std::size_t ip = std::size_t(a.IPH - 1);
    const Phase_Entry& pe = job.phase.phase[ip];
    const int jbt = job.stfac.phase[ip].Jbt, aj = std::abs(jbt);
    // A vector number given by the caller goes before the one stored with the reflection.
    mc.kv = o.kvec != 0 ? o.kvec : job.work.refl.IHKL(std::size_t(a.IREF - 1), std::size_t(a.IPAT - 1));
    mc.ns = a.NS;
    mc.icent = a.ICENT;
    // A centre with time reversal: the first 2 NS operators, acentric, c_h 0.5.
    if ((aj == 10 || aj == 15) && a.NS >= 1 && a.NS < int(pe.Time_Reversal.size()) &&
        pe.Time_Reversal[std::size_t(a.NS)] == -1) {
        mc.ns = 2 * a.NS;
        mc.icent = 1;
        mc.ch = 0.5f;
    }
    const int nk = pe.Nvk;
    const auto& keq = job.setup.phase[ip].KeqMinusK;
    // Vector numbers outside the list, 0 included, count as equivalent to their negatives.
    const bool equiv = mc.kv >= 1 && std::size_t(mc.kv) <= keq.size() ? keq[std::size_t(mc.kv - 1)] == 1 : true;
    // sk takes the value 1 in the second half of the vectors: with nk 2 and k not equivalent to
    // -k, vector 2 gets it and vector 1 keeps the initial value.
    if (nk != 0 && mc.kv > nk / 2 && !equiv) mc.sk = 1.0f;
    if (nk != 0 && (job.stfac.phase[ip].Hel == 1 || !equiv)) mc.ch = 0.5f;
    mc.chi = o.chirality ? -1.0f : 1.0f;
    mc.sigma = mc.chi * mc.ch * mc.sk;
    // Tested on the ICENT decided above: a time-reversed centre has become acentric by now and
    // keeps the full factor.
    mc.p = (aj == 10 || aj == 15) && mc.icent == 2 ? P_MAG / 2 : P_MAG;
    mc.nk = nk;
    mc.nvk_negative = pe.Nvk_Sign == "Y";
    const auto& cell = job.crystal.phase[ip].Cell;
    for (int i = 0; i < 3; ++i) {
        mc.len[std::size_t(i)] = cell.lengths[std::size_t(i)];
        mc.cosang[std::size_t(i)] = std::cos(cell.angles[std::size_t(i)] * 0.017453292f);
    }
    return mc;
}

// Decides whether an atom takes part in this reflection: it needs a moment, and its Vek must admit
// the reflection's vector. Vek 0 admits every vector, a positive Vek that one alone.
bool Mag_Atom_Passes(const Atom_Tables& at, int A, const Mag_Conventions& mc) {
    const int nt = at.N_t[std::size_t(A - 1)];
    if (nt == 0 || nt == 2) return false;
    const int vek = at.Vek[std::size_t(A - 1)];
    if (vek == 0) return true;
    if (vek > 0) return mc.kv == vek;
    // A negative Vek names a pair. With nk 4, Vek -1 admits vectors 1 and 3 when the second half
    // holds the negatives, otherwise 1 and 2.
    const int v = -vek, w = mc.nvk_negative ? v + mc.nk / 2 : v + 1;
    return mc.kv == v || mc.kv == w;
}

float Magnetic_Form_Factor(const Job_State& job, int pattern, int A, float ss) {
    const int k = job.formf.ISPC(A, 2, pattern);
    // A species number out of range gives 0, so the atom's weight vanishes and the kernel leaves
    // it out of the derivatives too.
    if (k < 1 || k > N_SPE) return 0.0f;
    const Species_Entry& s = job.formf.Species(k, pattern);
    const int nsc = job.patt.pattern[std::size_t(pattern - 1)].Nsc;
    if (nsc < 0 && k <= -nsc) {
        float f = 0.0f;
        // The table is entered with 1000 / d, as ss is 1 / (4 d^2): an ss of 0.04 gives 400.
        Interp_Formf(s, 2000.0f * std::sqrt(ss), f);
        return f;
    }
    // Three exponentials in ss and a constant; at ss 0 the value is c[0] + c[2] + c[4] + c[6].
    const auto& c = s.FFV;
    return c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) + c[6];
}

// The squared length of the part of F perpendicular to H, real and imaginary parts added. F is
// given along the unit cell axes, so lengths need the cosines of the cell angles. H must not be
// zero, as ss is a divisor. When asked for, g_re and g_im receive the gradient by the components
// of F, which the kernel projects on each parameter.
float Magnetic_Interaction(const Mag_Conventions& mc, const std::array<float, 3>& H, float ss,
                           const std::array<std::complex<float>, 3>& F, std::array<float, 3>* g_re,
                           std::array<float, 3>* g_im) {
    const float ca = mc.cosang[0], cb = mc.cosang[1], cg = mc.cosang[2];
    float total = 0.0f;
    for (int part = 0; part < 2; ++part) {
        float v[3];
        for (int i = 0; i < 3; ++i) v[i] = part == 0 ? F[std::size_t(i)].real() : F[std::size_t(i)].imag();
        // Metric of the unit axis vectors times v, so v . Gv is the squared length of v in an
        // oblique cell too.
        const float Gv[3] = {v[0] + v[1] * cg + v[2] * cb, v[1] + v[0] * cg + v[2] * ca, v[2] + v[0] * cb + v[1] * ca};
        // H . v, each component divided by its axis length to make it fractional.
        const float hf = H[0] * v[0] / mc.len[0] + H[1] * v[1] / mc.len[1] + H[2] * v[2] / mc.len[2];
        // The square of H is 4 ss, hence the 0.25. For a cubic cell of 5 angstrom and H (1, 0, 0),
        // ss is 0.01: v (0, 0, 2) gives 4, while v (2, 0, 0) has hf 0.4 and gives 4 - 4 = 0.
        total += v[0] * Gv[0] + v[1] * Gv[1] + v[2] * Gv[2] - 0.25f * hf * hf / ss;
        std::array<float, 3>* g = part == 0 ? g_re : g_im;
        if (g)
            for (int i = 0; i < 3; ++i)
                (*g)[std::size_t(i)] = 2.0f * (Gv[i] - (H[std::size_t(i)] / mc.len[std::size_t(i)]) * 0.25f * hf / ss);
    }
    return total;
}

// Tabulates the rotated indices and H . t of every operator for one reflection. They do not depend
// on the atom, so the kernel calls this once, before the loop over atoms.
void Mag_Rotate_Indices(const Stfac_Phase_Cache& cache, const Mag_Conventions& mc, const std::array<float, 3>& H,
                        Stfac_Workspace& ws) {
    const int ns = std::min(mc.ns, cache.mag_ops);
    const int nreal = int(cache.R.size());
    for (int s = 0; s < ns; ++s) {
        // Operators past the cache's list are the centrosymmetric partners.
        const int sr = s < nreal ? s : s - mc.ns / 2;
        const float sg = s < nreal ? 1.0f : -1.0f;
        const auto& R = cache.R[std::size_t(sr)];
        const auto& t = cache.t[std::size_t(sr)];
        float h0 = H[0], h1 = H[1], h2 = H[2], ht = 0.0f;
        // The first operator is taken as the identity without translation, so the list must begin
        // with it.
        if (s != 0) {
            // H multiplies the rotation from the left: R is row-major and the columns are summed.
            h0 = sg * (H[0] * R[0] + H[1] * R[3] + H[2] * R[6]);
            h1 = sg * (H[0] * R[1] + H[1] * R[4] + H[2] * R[7]);
            h2 = sg * (H[0] * R[2] + H[1] * R[5] + H[2] * R[8]);
            // Summed in double before rounding, since this value goes straight into a phase in
            // cycles.
            ht = sg * float(double(H[0]) * t[0] + double(H[1]) * t[1] + double(H[2]) * t[2]);
        }
        ws.hq[0][std::size_t(s)] = h0;
        ws.hq[1][std::size_t(s)] = h1;
        ws.hq[2][std::size_t(s)] = h2;
        ws.cyc[std::size_t(s)] = ht;
    }
}

// Cosine and sine of each operator's phase for one atom, damped by the anisotropic factor, into
// ws.cs and ws.sn. Mag_Rotate_Indices must have filled ws.hq and ws.cyc for the same reflection,
// and the next atom overwrites the result.
void Mag_Phase_Factors(const Stfac_Phase_Cache& cache, const Mag_Conventions& mc, const Mag_Atom_Phase& atom,
                       Stfac_Workspace& ws) {
    const int ns = std::min(mc.ns, cache.mag_ops);
    float* cv = ws.cs.data();
    float* sv = ws.sn.data();
    float* av = ws.arg.data();
    const float* q0 = ws.hq[0].data();
    const float* q1 = ws.hq[1].data();
    const float* q2 = ws.hq[2].data();
    const float* ht = ws.cyc.data();
    // The row of operator phases of the atom's matrix set, numbered from 0.
    const float* ph = &cache.mag_phase[std::size_t(atom.set) * std::size_t(cache.mag_ops)];
    const auto& beta = atom.beta;
    // The cross terms hk, hl and kl occur twice in the quadratic form, hence the doubled
    // coefficients.
    const float b0 = beta[0], b1 = beta[1], b2 = beta[2], b3 = 2 * beta[3], b4 = 2 * beta[4], b5 = 2 * beta[5];
    const float x0 = atom.x[0], x1 = atom.x[1], x2 = atom.x[2], sk = mc.sk, mp = atom.magph;
    // Most magnetic atoms have no anisotropic factor: no exponential then.
    if (b0 == 0 && b1 == 0 && b2 == 0 && b3 == 0 && b4 == 0 && b5 == 0) {
#pragma omp simd
        for (int s = 0; s < ns; ++s) {
            // The phase of the matrix set and that of the atom are both multiplied by sk; the
            // translation and the position are not.
            const Cos_Sin cs = Cos_Sin_Cycles(sk * (ph[s] + mp) + ht[s] + (q0[s] * x0 + q1[s] * x1 + q2[s] * x2));
            cv[s] = cs.c;
            sv[s] = cs.s;
        }
    } else {
#pragma omp simd
        for (int s = 0; s < ns; ++s) {
            const float h0 = q0[s], h1 = q1[s], h2 = q2[s];
            av[s] = Exp_Fast(-(b0 * h0 * h0 + b1 * h1 * h1 + b2 * h2 * h2 + b3 * h0 * h1 + b4 * h0 * h2 + b5 * h1 * h2));
            const Cos_Sin cs = Cos_Sin_Cycles(sk * (ph[s] + mp) + ht[s] + (h0 * x0 + h1 * x1 + h2 * x2));
            cv[s] = av[s] * cs.c;
            sv[s] = av[s] * cs.s;
        }
    }
}

// Sums matrix times cosine (A), matrix times sine (B) and, for derivatives, the same products
// times each rotated index (Cq, Sq). The atom's moment is not applied yet, so one set of sums
// serves the value and every derivative.
void Mag_Operator_Sums(const Stfac_Phase_Cache& cache, const Mag_Conventions& mc, const Mag_Atom_Phase& atom,
                       bool derivatives, Stfac_Workspace& ws, float* out) {
    Mag_Phase_Factors(cache, mc, atom, ws);
    const int ns = std::min(mc.ns, cache.mag_ops);
    const float* cv = ws.cs.data();
    const float* sv = ws.sn.data();
    const float* q0 = ws.hq[0].data();
    const float* q1 = ws.hq[1].data();
    const float* q2 = ws.hq[2].data();
    // The sums by the nonzero (+-1) elements of each operator's matrix: eight
    // terms per operator (two without derivatives) added into 9 x 8 sums.
    const int nterm = derivatives ? 8 : 2;
    float* V = ws.mag_terms.data();
    if (derivatives)
        for (int s = 0; s < ns; ++s) {
            float* v = V + 8 * s;
            const float c = cv[s], sn = sv[s];
            v[0] = c, v[1] = sn;
            v[2] = q0[s] * c, v[3] = q1[s] * c, v[4] = q2[s] * c;
            v[5] = q0[s] * sn, v[6] = q1[s] * sn, v[7] = q2[s] * sn;
        }
    else
        for (int s = 0; s < ns; ++s) V[8 * s] = cv[s], V[8 * s + 1] = sv[s];
    alignas(32) float acc[9][8] = {};
    const signed char* nz = &cache.mag_nz[std::size_t(atom.set) * std::size_t(cache.mag_ops) * 10];
    for (int s = 0; s < ns; ++s) {
        const signed char* z = nz + 10 * s;
        const float* v = V + 8 * s;
        for (int i = 1; i <= z[0]; ++i) {
            // Branch-free: the signs follow no pattern a predictor learns.
            const int e = std::abs(z[i]) - 1;
            const float sg = float((z[i] > 0) - (z[i] < 0));
            float* a = acc[e];
#pragma omp simd
            for (int k = 0; k < 8; ++k) a[k] += sg * v[k];
        }
    }
    // Turns the layout round, from eight terms per element to nine elements per term, so that each
    // block is a row-major 3 x 3 matrix.
    for (int e = 0; e < 9; ++e) {
        out[OFF_A + e] = acc[e][0];
        out[OFF_B + e] = acc[e][1];
        if (nterm == 2) continue;
        for (int q = 0; q < 3; ++q) {
            out[OFF_C + 9 * q + e] = acc[e][2 + q];
            out[OFF_S + 9 * q + e] = acc[e][5 + q];
        }
    }
}

// The row vector H times the domain matrix, in mode T only; otherwise H goes through unchanged and
// the kernel turns the matrices instead.
std::array<float, 3> Domain_Reflection(const std::array<float, 3>& H, const Mag_Kernel_Options& o) {
    if (!o.domain_matrix || o.domain_mode != 'T') return H;
    const auto& D = *o.domain_matrix;
    std::array<float, 3> r{};
    for (int j = 0; j < 3; ++j)
        r[std::size_t(j)] = H[0] * D[0][std::size_t(j)] + H[1] * D[1][std::size_t(j)] + H[2] * D[2][std::size_t(j)];
    return r;
}

// Applies D x + t when both the matrix and the translation are given. A matrix without a
// translation leaves the position alone.
std::array<float, 3> Domain_Position(const std::array<float, 3>& x, const Mag_Kernel_Options& o) {
    if (!o.domain_matrix || !o.domain_translation) return x;
    const auto& D = *o.domain_matrix;
    const auto& t = *o.domain_translation;
    std::array<float, 3> y{};
    for (int i = 0; i < 3; ++i)
        y[std::size_t(i)] =
            D[std::size_t(i)][0] * x[0] + D[std::size_t(i)][1] * x[1] + D[std::size_t(i)][2] * x[2] + t[std::size_t(i)];
    return y;
}

// Takes a gradient by the turned position back to the atom's own coordinates with the transposed
// matrix. Its condition must stay the same as in Domain_Position, or the derivatives would not
// match the value.
std::array<float, 3> Domain_Gradient(const std::array<float, 3>& d, const Mag_Kernel_Options& o) {
    if (!o.domain_matrix || !o.domain_translation) return d;
    const auto& D = *o.domain_matrix;
    std::array<float, 3> r{};
    for (int l = 0; l < 3; ++l)
        r[std::size_t(l)] = D[0][std::size_t(l)] * d[0] + D[1][std::size_t(l)] * d[1] + D[2][std::size_t(l)] * d[2];
    return r;
}

// Replaces X by X D. The temporary is needed because every row of X is read three times while its
// product is formed.
void Block_Times_D(float* X, const LTCX_Math::Mat3<float>& D) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int l = 0; l < 3; ++l) {
            float v = 0;
            for (int k = 0; k < 3; ++k) v += X[3 * i + k] * D[std::size_t(k)][std::size_t(l)];
            r[3 * i + l] = v;
        }
    std::copy(r, r + 9, X);
}

std::array<float, 3> Block_Apply(const float* X, const std::array<float, 3>& v) {
    return {X[0] * v[0] + X[1] * v[1] + X[2] * v[2], X[3] * v[0] + X[4] * v[1] + X[5] * v[2],
            X[6] * v[0] + X[7] * v[1] + X[8] * v[2]};
}

// Works in two passes over the atoms. The first stores each atom's operator sums and weights in
// the workspace and adds up F; the second reuses them for the derivatives, which must wait because
// the gradient of F2 depends on the complete F.
void Stfac_Mag_Kernel(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o,
                      const float* form_factors, bool allow_derivatives, bool helix) {
    using namespace Atom_Slot;
    const int ip = a.IPH;
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, ip, true);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ip - 1)];
    Stfac_Workspace& ws = *a.work;
    Mag_Conventions mc = Magnetic_Conventions(job, a, o);
    // A helix's component is 1/2 (Mr u + i Mi v) whatever k.
    if (helix) {
        // sigma was derived from the earlier ch, so it has to be set again with it.
        mc.ch = 0.5f;
        mc.sigma = 0.5f * mc.chi * mc.sk;
    }
    const bool derivatives = allow_derivatives && Derivative_Gate(job, a);
    const bool acentric = mc.icent == 1;
    const float ficent = float(mc.icent);
    // Domain: mode "T" turns the reflection, others the magnetic matrices.
    const bool has_D = o.domain_matrix.has_value();
    const std::array<float, 3> H = Domain_Reflection(a.HKL, o);
    const bool matrices_D = has_D && o.domain_mode != 'T';
    const Atom_Tables& at = job.atoms;
    // The cache may hold fewer atoms than the caller counts; those beyond it are left out.
    const int nat = std::min<int>(a.Nat, int(cache.mag_R.size()));
    std::array<std::complex<float>, 3> F{};
    // Uses the H already turned by the domain, so the phases and their derivatives follow the
    // turned reflection.
    Mag_Rotate_Indices(cache, mc, H, ws);
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        float* out = &ws.mag[std::size_t(j) * MAG_STRIDE];
        // Cleared before the filter, because the workspace may still hold an earlier reflection's
        // weights and the second pass skips an atom by its zero weight.
        out[OFF_W] = 0.0f;
        out[OFF_W0] = 0.0f;
        if (!Mag_Atom_Passes(at, A, mc)) continue;
        const Mag_Atom_Phase phase{
            Domain_Position({Atom_Value(at, A, X), Atom_Value(at, A, Y), Atom_Value(at, A, Z)}, o), at.Betas(A),
            Atom_Value(at, A, MagPh), at.Mag[std::size_t(A - 1)] - 1};
        Mag_Operator_Sums(cache, mc, phase, derivatives, ws, out);
        // The moment is applied from the right, so X D acts as the domain matrix on the moment
        // first. All eight blocks are turned to keep the derivatives consistent with the value.
        if (matrices_D)
            for (int blk = 0; blk < 8; ++blk) Block_Times_D(out + 9 * blk, *o.domain_matrix);
        // Only the cosine block A gets the factor ICENT. B and the Cq and Sq blocks stay unscaled,
        // so the derivatives below bring in ficent themselves.
        for (int e = 0; e < 9; ++e) out[OFF_A + e] *= ficent;
        const float tau = std::exp(-Atom_Value(at, A, Biso) * a.SS);
        // The caller's table is indexed by the atom's place within the phase, not by its global
        // number A.
        const float fM = form_factors ? form_factors[j] : Magnetic_Form_Factor(job, a.IPAT, A, a.SS);
        out[OFF_W0] = float(double(tau) * mc.p * double(fM));
        out[OFF_W] = float(double(tau) * mc.p * double(Atom_Value(at, A, Occ)) * double(fM));
        const float w = out[OFF_W];
        const std::array<float, 3> AR = Block_Apply(out + OFF_A, cache.mag_R[std::size_t(j)]);
        const std::array<float, 3> BR = Block_Apply(out + OFF_B, cache.mag_R[std::size_t(j)]);
        const std::array<float, 3> AI = Block_Apply(out + OFF_A, cache.mag_I[std::size_t(j)]);
        const std::array<float, 3> BI = Block_Apply(out + OFF_B, cache.mag_I[std::size_t(j)]);
        for (int i = 0; i < 3; ++i) {
            // Adds ch (A + i B) R and sigma (B - i A) I, the real and imaginary parts of the
            // moment's Fourier component. With a centre only ch A R remains and F is real.
            if (acentric)
                F[std::size_t(i)] += std::complex<float>(w * (mc.ch * AR[std::size_t(i)] + mc.sigma * BI[std::size_t(i)]),
                                                         w * (mc.ch * BR[std::size_t(i)] - mc.sigma * AI[std::size_t(i)]));
            else
                F[std::size_t(i)] += std::complex<float>(w * mc.ch * AR[std::size_t(i)], 0.0f);
        }
    }
    std::array<float, 3> g_re{}, g_im{};
    const float MULT = float(pe.Fsq_Mult), AMP = pe.F_Mult;
    // Without derivatives the null pointers save the gradients. Fsq_Mult scales F2, while F_Mult
    // scales only the vector stored below.
    F2 = MULT * Magnetic_Interaction(mc, H, a.SS, F, derivatives ? &g_re : nullptr, derivatives ? &g_im : nullptr);
    auto& mhv = job.work.refl.Mhv;
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    // An array that was not allocated is left alone. STFAC_MAG_HELIX reads these values back after
    // the kernel.
    if (!mhv.data.empty())
        for (int i = 0; i < 3; ++i) mhv(std::size_t(i), ir, pt) = AMP * F[std::size_t(i)];
    if (!derivatives) return;
    if (!acentric) g_im = {};
    // Adds to the refined parameter behind quantity q of atom A, weighted by its code. Quantities
    // that share a parameter number accumulate; a number of 0 or below, or one past the end of
    // DERIV, is ignored.
    auto add = [&](int A, int q, float v) {
        const std::size_t idx = Atom_Tables::Index(A, q);
        const int P = at.number[idx];
        if (P <= 0 || std::size_t(P) > a.DERIV.size()) return;
        a.DERIV[std::size_t(P - 1)] += Magnetic_Derivative_Factor(at.code[idx]) * MULT * v;
    };
    // X^T g for a row-major block.
    auto TApply = [](const float* X, const std::array<float, 3>& g) {
        return std::array<float, 3>{X[0] * g[0] + X[3] * g[1] + X[6] * g[2], X[1] * g[0] + X[4] * g[1] + X[7] * g[2],
                                    X[2] * g[0] + X[5] * g[1] + X[8] * g[2]};
    };
    auto dot = [](const std::array<float, 3>& x, const std::array<float, 3>& y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    };
    // The contribution of blocks (XA, XB) acting on (R, I) is
    // re = ch XA R + sigma XB I, im = ch XB R - sigma XA I (im and the I
    // terms only when acentric); its projection on the gradient is
    // ch R.pR + sigma I.pI with pR = XA^T g_re + XB^T g_im and
    // pI = XB^T g_re - XA^T g_im, from the four products X^T g.
    struct Projection {
        std::array<float, 3> pR, pI;
    };
    // fa belongs to the block that takes the place of A and fb to the one in place of B. A
    // derivative that exchanges cosine and sine sums therefore only passes other blocks and
    // factors.
    auto project = [&](const std::array<float, 3>& aR, const std::array<float, 3>& aI, const std::array<float, 3>& bR,
                       const std::array<float, 3>& bI, float fa, float fb) {
        Projection p{};
        for (int i = 0; i < 3; ++i) {
            const std::size_t u = std::size_t(i);
            p.pR[u] = fa * aR[u] + fb * bI[u];
            p.pI[u] = acentric ? fb * bR[u] - fa * aI[u] : 0.0f;
        }
        return p;
    };
    auto value = [&](const Projection& p, const std::array<float, 3>& R, const std::array<float, 3>& I) {
        return mc.ch * dot(R, p.pR) + mc.sigma * dot(I, p.pI);
    };
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        const float* out = &ws.mag[std::size_t(j) * MAG_STRIDE];
        const float w = out[OFF_W], w0 = out[OFF_W0];
        // w0 and not w: an atom with occupancy 0 must stay in, so that its occupancy can be
        // refined away from zero.
        if (w0 == 0.0f) continue;
        const auto& R = cache.mag_R[std::size_t(j)];
        const auto& I = cache.mag_I[std::size_t(j)];
        // Coordinates of the position the phases use (x' = D x + t under a
        // domain translation): dC/dx'_q = -2 pi h'_q S, dS/dx'_q = 2 pi h'_q C,
        // taken back to x through D^T.
        std::array<float, 3> dx{};
        for (int q = 0; q < 3; ++q) {
            const float* S = out + OFF_S + 9 * q;
            const float* C = out + OFF_C + 9 * q;
            const Projection p = project(TApply(S, g_re), TApply(S, g_im), TApply(C, g_re), TApply(C, g_im),
                                         -TWO_PI * ficent, TWO_PI);
            // S stands in for A with -2 pi ICENT and C for B with 2 pi, as the derivatives of
            // cosine and sine require.
            dx[std::size_t(q)] = w * value(p, R, I);
        }
        dx = Domain_Gradient(dx, o);
        for (int l = 0; l < 3; ++l) add(A, X + l, dx[std::size_t(l)]);
        const std::array<float, 3> aR = TApply(out + OFF_A, g_re), aI = TApply(out + OFF_A, g_im);
        const std::array<float, 3> bR = TApply(out + OFF_B, g_re), bI = TApply(out + OFF_B, g_im);
        // The undifferentiated blocks with unit factors: v is the gradient times this atom's share
        // of F, per unit weight.
        const Projection pv = project(aR, aI, bR, bI, 1.0f, 1.0f);
        const float v = value(pv, R, I);
        // Biso enters through exp(-Biso SS) alone, so its derivative is the atom's contribution
        // times -SS.
        add(A, Biso, -a.SS * w * v);
        add(A, Occ, w0 * v);   // the weight without the occupancy: finite at Occ 0
        // Moment parameters: the derivative vectors of R and I by its six columns.
        const auto& dM = cache.mag_dM[std::size_t(j)];
        const auto& dI = cache.mag_dI[std::size_t(j)];
        // F is linear in R and I, so the derivative vectors simply take their place. A helix angle
        // changes both, a single component or modulus just one.
        for (int q = 0; q < 6; ++q) add(A, Atom_Slot::Moment + q, w * value(pv, dM[std::size_t(q)], dI[std::size_t(q)]));
        // MagPh: dC = -2 pi s_k S, dS = 2 pi s_k C over the unscaled sums
        // (A holds ICENT C).
        const Projection pm = project(bR, bI, aR, aI, -TWO_PI * mc.sk * ficent, TWO_PI * mc.sk / ficent);
        add(A, MagPh, w * value(pm, R, I));
    }
}

void STFAC_MAG(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o) {
    Stfac_Mag_Kernel(job, a, F2, o, nullptr, true);
}

void STFAC_MAG_ND(Job_State& job, const Stfac_Args& a, float& F2, const float* form_factors,
                  const Mag_Kernel_Options& o) {
    Stfac_Mag_Kernel(job, a, F2, o, form_factors, false);
}

void STFAC_MAG_HELIX(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o,
                     std::array<std::complex<float>, 3>* interaction) {
    // Has to come first: it leaves F times F_Mult in Mhv, from which the interaction vector is
    // formed.
    Stfac_Mag_Kernel(job, a, F2, o, nullptr, true, true);
    if (!interaction) return;
    // AMPFAC (F - (F.e) e) for the unit scattering vector e, in the axis
    // components of Mhv.
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(a.IPH - 1)];
    const auto& GR = cr.Cell.GR;
    const auto& len = cr.Cell.lengths;
    // The length of the scattering vector, 1 / d. It must not be zero, as the indices are divided
    // by it.
    const float s = 2.0f * std::sqrt(a.SS);
    std::array<float, 3> e{}, q{};
    for (int i = 0; i < 3; ++i) e[std::size_t(i)] = a.HKL[std::size_t(i)] / s;
    // The reciprocal metric turns e from components on the reciprocal axes into fractions of the
    // cell axes. For a cubic cell of 5 angstrom and (1, 0, 0), s is 0.2, e is (5, 0, 0) and q is
    // (0.2, 0, 0).
    for (int i = 0; i < 3; ++i)
        q[std::size_t(i)] = GR[std::size_t(i)][0] * e[0] + GR[std::size_t(i)][1] * e[1] + GR[std::size_t(i)][2] * e[2];
    const auto& mhv = job.work.refl.Mhv;
    std::array<std::complex<float>, 3> g{};
    // Division by the axis lengths makes the stored vector fractional, like q. Without a stored
    // vector the result is zero.
    for (int i = 0; i < 3; ++i)
        g[std::size_t(i)] = mhv.data.empty() ? std::complex<float>{}
                                             : mhv(std::size_t(i), std::size_t(a.IREF - 1), std::size_t(a.IPAT - 1)) /
                                                   len[std::size_t(i)];
    // Fractional components times reciprocal ones need no metric, so this plain sum is F . e in
    // any cell.
    const std::complex<float> d = g[0] * e[0] + g[1] * e[1] + g[2] * e[2];
    // Takes away the part along e and multiplies by the axis lengths again, which returns to the
    // components of Mhv.
    for (int i = 0; i < 3; ++i) (*interaction)[std::size_t(i)] = len[std::size_t(i)] * (g[std::size_t(i)] - q[std::size_t(i)] * d);
}

}  // namespace Korvel
