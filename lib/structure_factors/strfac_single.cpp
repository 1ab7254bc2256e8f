// One reflection: the sums over atoms and operators, |F|^2 in both modes and
// its derivatives.
#include "structure_factors/strfac_single.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/reflections.hpp"
#include "math/fast_exp_trig.hpp"

namespace LTCX_Structure_Factors {

using LTCX_Error::Set_Error;
using LTCX_Math_General::Cos_Sin_Cycles;
using LTCX_Math_General::Exp_Fast;

namespace Detail {

// The reduced sums cover one lattice point and, with the inversion at the origin, one of two
// inverted halves; this factor scales them to the whole cell. Centre code 2 with four lattice
// points gives 2 * 4 = 8. A lattice count below 2 is taken as 1, so an unset count does not cancel
// the sums.
float Centring_Factor(const Space_Group_Type& group) {
    const float centre = group.Centre_Code == 2 ? 2.0f : 1.0f;
    const float lattice = group.Num_Lattice >= 2 ? float(group.Num_Lattice) : 1.0f;
    return centre * lattice;
}

int Reduced_Operators(const Space_Group_Type& group) {
    // With the inversion away from the origin the record's reduced count
    // leaves out the inverted operators, which follow the reduced ones in
    // the list: they are summed explicitly (the factor 2 is only for an
    // inversion at the origin).
    const int n = group.Centre_Code == 0 ? 2 * group.Num_Ops : group.Num_Ops;
    // Bounded by the operators stored, so that callers may index SymOp up to the result: Num_Ops =
    // 4 with centre code 0 asks for 8, but a list holding 6 gives 6. A negative count gives 0.
    return std::max(0, std::min<int>(n, int(group.SymOp.size())));
}

float Translation_Cycles(const std::array<double, 3>& h, const std::array<float, 3>& t) {
    double c = 0.0;
    for (int m = 0; m < 3; ++m) {
        double v = double(t[std::size_t(m)]);
        const double n24 = std::nearbyint(24.0 * v);
        if (std::abs(24.0 * v - n24) < 24.0e-4) v = n24 / 24.0;
        c += h[std::size_t(m)] * v;
    }
    // Removing the nearest whole number leaves at most half a cycle either way: 10 * 1/3 = 3.3333
    // becomes 0.3333. The subtraction is done in double, before the narrowing to float, so no
    // digits go to the whole cycles.
    return float(c - std::nearbyint(c));
}

// Stops at the first atom that fails and reports its number from 1. The atom vector must hold at
// least n entries, which the callers check before they come here.
bool Atoms_Finite(const Atom_List_Type& atoms, int n, std::string_view routine) {
    for (int j = 0; j < n; ++j) {
        const Atom_Type& a = atoms.Atom[std::size_t(j)];
        bool finite = std::isfinite(a.Occ) && std::isfinite(a.Biso);
        for (float v : a.X) finite = finite && std::isfinite(v);
        for (float v : a.Aniso) finite = finite && std::isfinite(v);
        if (!finite)
            return LTCX_Error::Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                                         std::string(routine) + ": atom " + std::to_string(j + 1) + " (" + a.Label +
                                             ") has a position, occupancy or displacement that is not a number");
    }
    return true;
}

}  // namespace Detail

namespace {

// Phases are kept in cycles throughout; this factor enters where a position derivative turns
// cycles into radians.
constexpr float TWO_PI = 6.283185307179586f;

bool Is_Aniso(const Atom_Type& a) { return LTCX_Text::Trimmed(a.Thermal_Kind) == "aniso"; }

// Blank or empty text gives a blank, which matches none of the letters tested for, so the caller
// falls through to its default. "  neutron" gives N.
char Letter_Of(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return ' ';
    const char c = text.front();
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// What one atom brings to one reflection: its weights with and without the
// occupancy, its operator sums and, with derivatives, the sets S and C.
struct Atom_Sums {
    float H = 0, Y = 0;    // w f and w g f''
    float Hn = 0, Yn = 0;  // the same without the occupancy
    // Sums of T cos and T sin over the operators, T being the anisotropic factor (1 for an
    // isotropic atom). They carry no weight, so the same pair serves H, Y, Hn and Yn.
    float Ac = 0, As = 0;
    // S belongs to the derivatives of Ac, C to those of As. Entries 0 to 2 are for x, y, z and 3
    // to 8 for the six betas, in the order of Aniso.
    float S[9] = {}, C[9] = {};
};

// Per-thread work of the one-reflection routines: sized by the first calls,
// reused afterwards, so a loop over reflections allocates nothing.
struct Work {
    std::vector<Atom_Sums> atoms;
    // hr and ht run in parallel, one entry per operator, and must be resized together: the
    // operator loop takes its length from hr alone.
    std::vector<std::array<float, 3>> hr;
    std::vector<float> ht;
    std::vector<float> fs;  // species values
};
// The reference is to the calling thread's own buffers, and the next call on that thread
// overwrites them. Nothing taken from them may be kept beyond the routine that filled them.
Work& Thread_Work() {
    thread_local Work w;
    return w;
}

// The operator sums of every atom for operators given as hr (h R_k) and ht
// (h . t_k, cycles); centric: the sine sums and the set C stay zero.
void Operator_Sums(const Atom_List_Type& atoms, Work& w, bool centric, bool derivatives) {
    const std::size_t nops = w.hr.size();
    for (std::size_t j = 0; j < w.atoms.size(); ++j) {
        const Atom_Type& a = atoms.Atom[j];
        Atom_Sums& q = w.atoms[j];
        const bool aniso = Is_Aniso(a);
        const auto& be = a.Aniso;
        // Split once per atom, outside the operator loop. Dropping whole cells is harmless here
        // because the h R_k are integers: a shift by a cell changes the phase by whole cycles.
        const Detail::Split_Position x = Detail::Split(a.X);
        float ac = 0, as = 0;
        float S[9] = {}, C[9] = {};
        for (std::size_t k = 0; k < nops; ++k) {
            const float h1 = w.hr[k][0], h2 = w.hr[k][1], h3 = w.hr[k][2];
            const LTCX_Math_General::Cos_Sin cs = Cos_Sin_Cycles(Detail::Phase_Cycles(h1, h2, h3, x, w.ht[k]));
            float T = 1.0f;
            if (aniso)
                T = Exp_Fast(-(be[0] * h1 * h1 + be[1] * h2 * h2 + be[2] * h3 * h3 + 2.0f * be[3] * h1 * h2 +
                               2.0f * be[4] * h1 * h3 + 2.0f * be[5] * h2 * h3));
            const float tc = T * cs.c, ts = T * cs.s;
            ac += tc;
            as += ts;
            // Without derivatives S and C stay zero, and Finish returns before it would read them.
            if (!derivatives) continue;
            // The order of the products matches the betas: p[3] to p[5] go with the squares, p[6]
            // to p[8] with the cross terms 12, 13 and 23.
            const float p[9] = {h1, h2, h3, h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
            // A position derivative turns cosine into minus sine and sine into cosine, so S
            // collects sines and C cosines.
            for (int m = 0; m < 3; ++m) S[m] += ts * p[m], C[m] += tc * p[m];
            // A beta derivative only brings down a product of indices and keeps the trigonometric
            // function, so here S collects cosines and C sines. The doubling of the cross terms is
            // left to Finish.
            for (int m = 3; m < 9; ++m) S[m] += tc * p[m], C[m] += ts * p[m];
        }
        q.Ac = ac;
        // With the inversion at the origin the inverted partner has the same cosine and the
        // opposite sine: the sines cancel, and the doubled cosine is supplied by Centring_Factor.
        q.As = centric ? 0.0f : as;
        for (int m = 0; m < 9; ++m) q.S[m] = S[m], q.C[m] = centric ? 0.0f : C[m];
    }
}

// Run before any sum, because Finish writes to deriv without a bounds check. Codes count from 1:
// with size 10, code 10 fits and 11 does not; zero or less means not refined. The beta codes are
// tested for isotropic atoms too, although these add no beta derivative.
bool Codes_Fit(const Atom_List_Type& atoms, std::size_t n, std::size_t size) {
    auto fits = [size](int code) { return code <= 0 || std::size_t(code) <= size; };
    for (std::size_t j = 0; j < n; ++j) {
        const Atom_Type& a = atoms.Atom[j];
        for (int m = 0; m < 3; ++m)
            if (!fits(a.X_Code[std::size_t(m)])) return false;
        for (int m = 0; m < 6; ++m)
            if (!fits(a.Aniso_Code[std::size_t(m)])) return false;
        if (!fits(a.Occ_Code) || !fits(a.Biso_Code)) return false;
    }
    return true;
}

// |F|^2 in the mode, F, and the derivatives from the atoms' sums.
void Finish(const Atom_List_Type& atoms, const Work& w, bool powder, float s2, float& sf2, std::span<float> deriv,
            std::complex<float>* fc) {
    // F is the sum of (H + iY)(Ac + iAs). The four products are kept apart because the powder mean
    // needs them separately.
    float a = 0, b = 0, c = 0, d = 0;
    for (const Atom_Sums& q : w.atoms) {
        a += q.H * q.Ac;
        b += q.Y * q.Ac;
        c += q.Y * q.As;
        d += q.H * q.As;
    }
    const float A = a - c, B = b + d;
    // For -h the sine sums c and d change sign, so the cross terms drop out of the mean. With a =
    // 3, b = 1, c = 1, d = 2, |F(h)|^2 = 2^2 + 3^2 = 13 and |F(-h)|^2 = 4^2 + 1^2 = 17; their mean
    // 15 is 9 + 1 + 1 + 4.
    sf2 = powder ? a * a + b * b + c * c + d * d : A * A + B * B;
    // F is that of h itself in both modes, so in powder mode |fc|^2 need not equal sf2.
    if (fc) *fc = {A, B};
    if (deriv.empty()) return;
    // Contributions accumulate, so atoms sharing a code add up in one slot. Of the multiplier only
    // the sign is used: -0.5 subtracts the full value, not half of it.
    auto add = [&](int code, float mult, float value) {
        if (code > 0) deriv[std::size_t(code - 1)] += mult < 0.0f ? -value : value;
    };
    for (std::size_t j = 0; j < w.atoms.size(); ++j) {
        const Atom_Type& at = atoms.Atom[j];
        const Atom_Sums& q = w.atoms[j];
        const float H = q.H, Y = q.Y;
        // The weight part of Biso and occupancy: sum over the atom's A and B
        // contributions; the occupancy's without the occupancy itself, so an
        // empty site still has its derivative.
        float wpart, wpart_n;
        // Both parts are half the derivative of |F|^2 to a relative change of the weight; the
        // factor 2 is applied where they are added.
        if (powder) {
            wpart = H * (a * q.Ac + d * q.As) + Y * (b * q.Ac + c * q.As);
            wpart_n = q.Hn * (a * q.Ac + d * q.As) + q.Yn * (b * q.Ac + c * q.As);
        } else {
            wpart = A * (H * q.Ac - Y * q.As) + B * (H * q.As + Y * q.Ac);
            wpart_n = A * (q.Hn * q.Ac - q.Yn * q.As) + B * (q.Hn * q.As + q.Yn * q.Ac);
        }
        // The weight holds exp(-Biso s2), whose derivative to Biso is -s2 times itself: with s2 =
        // 0.1 and wpart = 5 the term is -1.
        add(at.Biso_Code, at.Biso_Mult, -2.0f * s2 * wpart);
        add(at.Occ_Code, at.Occ_Mult, 2.0f * wpart_n);
        for (int m = 0; m < 3; ++m) {
            const float Sm = q.S[m], Cm = q.C[m];
            // From dAc/dx = -2 pi S and dAs/dx = 2 pi C, put into the four squares for powder or
            // into 2 (A dA + B dB) for a single crystal. A change of sign in one set must be
            // matched here.
            const float D = powder ? 2.0f * TWO_PI * (H * (d * Cm - a * Sm) + Y * (c * Cm - b * Sm))
                                   : 2.0f * TWO_PI * (-A * (Y * Cm + H * Sm) - B * (Y * Sm - H * Cm));
            add(at.X_Code[std::size_t(m)], at.X_Mult[std::size_t(m)], D);
        }
        // The betas of an isotropic atom do not enter its factor: no derivative.
        for (int e = 3; e < 9 && Is_Aniso(at); ++e) {
            const float Se = q.S[e], Ce = q.C[e];
            float D = powder ? -2.0f * (H * (d * Ce + a * Se) + Y * (c * Ce + b * Se))
                             : 2.0f * (-A * (H * Se - Y * Ce) - B * (H * Ce + Y * Se));
            // An off-diagonal beta stands twice in the exponent, so its derivative is doubled.
            if (e >= 6) D *= 2.0f;
            add(at.Aniso_Code[std::size_t(e - 3)], at.Aniso_Mult[std::size_t(e - 3)], D);
        }
    }
}

bool Is_Powder(std::string_view mode) { return Letter_Of(mode) == 'P'; }

}  // namespace

// Refusals come first, before deriv is touched. Then the operators and species values are
// prepared, each atom gets its weights, Operator_Sums adds the geometry and Finish combines both.
StrFactor_Value Calc_StrFactor(const Structure_Factor_Tables& tables, std::string_view mode,
                               std::string_view radiation, const std::array<int, 3>& h, float s2,
                               const Atom_List_Type& atoms, const Space_Group_Type& group,
                               std::span<float> deriv) {
    // A negative atom count is treated as an empty list, which gives zero sums.
    const std::size_t n = std::size_t(std::max(0, atoms.N_Atoms));
    const char letter = Letter_Of(radiation);
    const bool species = letter == 'X' || letter == 'E';
    const Species_Record& built = tables.Species_Built_For;
    const bool ready =
        built.built && std::size_t(built.atoms) == n && tables.AFP.size() == n && tables.AFPP.size() == n &&
        atoms.Atom.size() >= n && (letter != 'N' || built.radiation == Radiation_Kind::Neutrons) &&
        (!species || (built.radiation != Radiation_Kind::Neutrons && tables.Atom_Species.size() == n));
    if (!ready) {
        Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                  "Calc_StrFactor: the scattering tables were not set up for this atom list and radiation");
        return {};
    }
    if (!deriv.empty() && !Codes_Fit(atoms, n, deriv.size())) {
        Set_Error(ERR_StrFac, ERR_StrFac_Mess, "Calc_StrFactor: a refinement code exceeds the derivative vector");
        return {};
    }
    if (!Detail::Atoms_Finite(atoms, int(n), "Calc_StrFactor")) return {};
    // The electron factor divides Z - f0 by s2. For a neutral atom the numerator also vanishes at
    // s = 0 and a limit exists; for an ion it does not, and the factor diverges.
    if (letter == 'E' && s2 <= 0.0f)
        for (std::size_t e = 0; e < tables.Species_Key.size(); ++e)
            if (Detail::Is_Ion_Key(tables.Species_Key[e])) {
                Set_Error(
                    ERR_StrFac, ERR_StrFac_Mess,
                    "The electron factor of the ion " + tables.Species_Key[e] + " has no value at s = 0");
                return {};
            }

    // Multiplied into f and f'' of the atoms, so it enters F once and |F|^2 squared: a factor of 8
    // raises sf2 by 64.
    const float g = Detail::Centring_Factor(group);
    Work& w = Thread_Work();
    const int nops = Detail::Reduced_Operators(group);
    w.hr.resize(std::size_t(nops));
    w.ht.resize(std::size_t(nops));
    for (int k = 0; k < nops; ++k) {
        const auto& op = group.SymOp[std::size_t(k)];
        const auto hr = LTCX_Reflections_Utilities::Hr_I(h, op.Rotation);
        w.hr[std::size_t(k)] = {float(hr[0]), float(hr[1]), float(hr[2])};
        w.ht[std::size_t(k)] = Detail::Translation_Cycles(h, op.Translation);
    }
    // Species values once per call.
    std::vector<float>& fs = w.fs;
    if (species) {
        // Atoms of one species share f at this s2, so the exponentials are evaluated per species
        // and looked up per atom below.
        fs.resize(std::size_t(tables.Num_Species));
        for (int e = 0; e < tables.Num_Species; ++e) {
            const auto& A = tables.Species_A[std::size_t(e)];
            const auto& B = tables.Species_B[std::size_t(e)];
            fs[std::size_t(e)] = letter == 'X'
                                     ? Coef_Form_Factor_S2(s2, A, B, tables.Species_C[std::size_t(e)])
                                     : Electron_Form_Factor_S2(s2, A, B, tables.Species_C[std::size_t(e)],
                                                               tables.Species_Z[std::size_t(e)]);
        }
    }
    // The buffer still holds the previous call's atoms; assign clears them and sets the count that
    // Operator_Sums and Finish loop over.
    w.atoms.assign(n, Atom_Sums{});
    for (std::size_t j = 0; j < n; ++j) {
        const Atom_Type& a = atoms.Atom[j];
        float f = 0.0f;
        if (letter == 'N') f = g * tables.AFP[j];
        if (species) {
            const int e = tables.Atom_Species[j];
            // Species numbers count from 1; a number outside the table gives f = 0 instead of a
            // read beyond it.
            f = e >= 1 && e <= tables.Num_Species ? g * fs[std::size_t(e - 1)] : 0.0f;
            if (letter == 'X') f += g * tables.AFP[j];
        }
        // Applied to anisotropic atoms as well: their betas come on top of it, as T in the
        // operator sums.
        const float dw = std::exp(-a.Biso * s2);
        Atom_Sums& q = w.atoms[j];
        q.Hn = dw * f;
        q.Yn = dw * g * tables.AFPP[j];
        q.H = a.Occ * q.Hn;
        q.Y = a.Occ * q.Yn;
    }
    Operator_Sums(atoms, w, group.Centre_Code == 2, !deriv.empty());
    StrFactor_Value value;
    Finish(atoms, w, Is_Powder(mode), s2, value.sf2, deriv, &value.fc);
    return value;
}

// Unlike Calc_StrFactor it applies no centring factor, since the tables already contain it.
// Weights and transformed indices are looked up, but the geometry is summed anew.
StrFactor_Value StrFactor_From_Tables(const Structure_Factor_Tables& tables, std::string_view mode,
                                      std::string_view radiation, int n, float s2, const Atom_List_Type& atoms,
                                      const Space_Group_Type& group, std::span<float> deriv) {
    const std::size_t na = std::size_t(std::max(0, atoms.N_Atoms));
    const char letter = Letter_Of(radiation);
    const List_Record& built = tables.List_Built_For;
    const int nops = Detail::Reduced_Operators(group);
    const bool neutron_tables = built.radiation == Radiation_Kind::Neutrons;
    // The operator count is compared because it fixes how many rows of HR and HTR are read, and n
    // because it selects the column.
    const bool ready = built.built && std::size_t(built.atoms) == na && atoms.Atom.size() >= na &&
                       built.operators == nops && n >= 1 && n <= built.reflections &&
                       (letter == 'N') == neutron_tables;
    if (!ready) {
        Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                  "StrFactor_From_Tables: the tables were not built for this reflection, atom list, group and radiation");
        return {};
    }
    if (!deriv.empty() && !Codes_Fit(atoms, na, deriv.size())) {
        Set_Error(ERR_StrFac, ERR_StrFac_Mess, "StrFactor_From_Tables: a refinement code exceeds the derivative vector");
        return {};
    }
    if (!Detail::Atoms_Finite(atoms, int(na), "StrFactor_From_Tables")) return {};
    const std::size_t i = std::size_t(n - 1);
    Work& w = Thread_Work();
    w.hr.resize(std::size_t(nops));
    w.ht.resize(std::size_t(nops));
    for (int k = 0; k < nops; ++k) {
        const auto& hr = tables.HR(std::size_t(k), i);
        w.hr[std::size_t(k)] = {float(hr[0]), float(hr[1]), float(hr[2])};
        w.ht[std::size_t(k)] = tables.HTR(std::size_t(k), i);
    }
    w.atoms.assign(na, Atom_Sums{});
    for (std::size_t j = 0; j < na; ++j) {
        const Atom_Type& a = atoms.Atom[j];
        // A neutron length does not vary with s, so one value per atom serves all reflections; the
        // other radiations read the atom's entry in column i.
        const float f = letter == 'N' ? tables.AFP[j] : tables.AF0(j, i);
        // Occ_DW holds the occupancy; its part without it is recomputed.
        const float dw = std::exp(-a.Biso * s2);
        Atom_Sums& q = w.atoms[j];
        const float wj = tables.Occ_DW(j, i);
        q.H = wj * f;
        q.Y = wj * tables.AFPP[j];
        q.Hn = dw * f;
        q.Yn = dw * tables.AFPP[j];
    }
    // Works from the atoms' current positions and betas; Aj and Bj are not read, as they lack the
    // index-weighted sums the derivatives need. A changed occupancy or Biso reaches sf2 only once
    // Occ_DW is rebuilt.
    Operator_Sums(atoms, w, group.Centre_Code == 2, !deriv.empty());
    StrFactor_Value value;
    Finish(atoms, w, Is_Powder(mode), s2, value.sf2, deriv, &value.fc);
    return value;
}

void StrFactor_Added_Species(const std::array<float, 3>& h, float s2, const Atom_List_Type& atoms,
                             const Space_Group_Type& group, const Added_Scattering_Type& record,
                             std::complex<float>& fn, std::complex<float>& fx, std::complex<float>& fe) {
    // Cleared before the checks, so an early return leaves zeros.
    fn = fx = fe = {};
    const std::size_t na = std::size_t(std::max(0, atoms.N_Atoms));
    // The shortest vector sets the limit, so one test of an atom's entry covers all the lookups
    // below: Count = 5 with four X-ray entries accepts 1 to 4.
    const int count = std::min<int>({record.Count, int(record.Symbol.size()), int(record.Xray_Coef.size()),
                                     int(record.Fermi_Real.size()), int(record.Fermi_Imag.size()),
                                     int(record.Anom_Real.size()), int(record.Anom_Imag.size())});
    for (std::size_t j = 0; j < na && j < atoms.Atom.size(); ++j) {
        const int e = atoms.Atom[j].Index[0];
        if (e < 1 || e > count) {
            Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                      "StrFactor_Added_Species: atom " + std::to_string(j + 1) + " has no entry in the species record");
            return;
        }
    }
    if (atoms.Atom.size() < na || !Detail::Atoms_Finite(atoms, int(na), "StrFactor_Added_Species")) return;
    // Indices beyond a million would leave the range where the phases are reduced exactly.
    for (float v : h)
        if (!(std::abs(v) < 1.0e6f)) {
            // The comparison is written negated so that a NaN index, for which it is false, is
            // refused as well.
            Set_Error(ERR_StrFac, ERR_StrFac_Mess, "StrFactor_Added_Species: the indices are not usable numbers");
            return;
        }
    const bool centric = group.Centre_Code == 2;
    const int nops = Detail::Reduced_Operators(group);
    std::complex<float> sn{}, sx{}, se{};
    for (std::size_t j = 0; j < na; ++j) {
        const Atom_Type& a = atoms.Atom[j];
        const std::size_t e = std::size_t(a.Index[0] - 1);
        const bool aniso = Is_Aniso(a);
        const auto& be = a.Aniso;
        const Detail::Split_Position x = Detail::Split(a.X);
        float ac = 0, as = 0;
        for (int k = 0; k < nops; ++k) {
            const auto& op = group.SymOp[std::size_t(k)];
            float hr[3];
            for (int m = 0; m < 3; ++m)
                hr[m] = h[0] * float(op.Rotation[0][std::size_t(m)]) + h[1] * float(op.Rotation[1][std::size_t(m)]) +
                        h[2] * float(op.Rotation[2][std::size_t(m)]);
            const float ht = Detail::Translation_Cycles(std::array<double, 3>{h[0], h[1], h[2]}, op.Translation);
            const auto cs = Cos_Sin_Cycles(Detail::Phase_Cycles(hr[0], hr[1], hr[2], x, ht));
            float T = 1.0f;
            if (aniso)
                T = Exp_Fast(-(be[0] * hr[0] * hr[0] + be[1] * hr[1] * hr[1] + be[2] * hr[2] * hr[2] +
                               2.0f * be[3] * hr[0] * hr[1] + 2.0f * be[4] * hr[0] * hr[2] +
                               2.0f * be[5] * hr[1] * hr[2]));
            ac += T * cs.c;
            as += T * cs.s;
        }
        // With the inversion at the origin the partners' sines cancel.
        if (centric) as = 0.0f;
        const std::complex<float> geo(ac, as);
        const float w = a.Occ * std::exp(-a.Biso * s2);
        const Xray_Form_Factor_Type& coef = record.Xray_Coef[e];
        const float f0 = Coef_Form_Factor_S2(s2, coef.a, coef.b, coef.c);
        sn += w * std::complex<float>(record.Fermi_Real[e], record.Fermi_Imag[e]) * geo;
        sx += w * std::complex<float>(f0 + record.Anom_Real[e], record.Anom_Imag[e]) * geo;
        // Only the numerator Z - f0 is summed. With no division by s2, s2 = 0 needs no special
        // case here, for ions either.
        se += w * (float(coef.Z) - f0) * geo;
    }
    // The sums share one centring factor, so it is applied once at the end instead of per atom.
    const float g = Detail::Centring_Factor(group);
    fn = g * sn;
    fx = g * sx;
    fe = g * se;
}

}  // namespace LTCX_Structure_Factors
