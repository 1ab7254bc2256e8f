// The calculated value of one integrated-intensity reflection: the phase's
// kernels by structure type, the sums over magnetic and twin domains and
// over the two chiralities, and the magnetic part kept beside the points.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "math/fixed_format.hpp"
#include "single_crystal/intint.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/value_tables.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "structure_factors/stfac_rigid.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using K = Stfac_Kernel;

// Buffers only grow here, so the call can be repeated cheaply. The atom count is the largest over
// the phases, at least 1, and the phase loop stops at NPHT even when Nph is larger. nderiv must be
// no smaller than the longest DERIV span later passed in, because Weighted_Call takes its span
// from scratch without checking the size.
void F2_Refl_Work::Size(const Job_State& job, int nderiv) {
    int atoms = 1;
    for (int p = 1; p <= std::min(job.kvc.Nph, NPHT); ++p) atoms = std::max(atoms, job.phase.phase[std::size_t(p - 1)].Nat);
    if (ws.max_atoms < atoms || int(ws.T.size()) < MAX_MAG_OPERATORS) Size_Stfac_Workspace(ws, atoms, MAX_MAG_OPERATORS);
    if (scratch.size() < std::size_t(nderiv)) scratch.assign(std::size_t(nderiv), 0.0f);
}

namespace {

// Codes count from 1, so code 3 adds to d[2]. Code 0, a code past the end, or an empty span adds
// nothing, which lets callers pass codes of unrefined parameters unchecked.
void Add(std::span<float> d, int code, float v) {
    if (code >= 1 && std::size_t(code) <= d.size()) d[std::size_t(code - 1)] += v;
}

// One kernel call; the two-result kernels leave their magnetic part in mag.
float Call(Job_State& job, K k, const Stfac_Args& a, const std::array<int, 3>& ihkl, const Mag_Kernel_Options& o,
           float previous, float& mag, const F2_Refl_Work& w) {
    // A kernel code that neither switch handles returns previous unchanged. The Mag, Mag_Basis and
    // Mag_Helix cases set F2 to 0 first, so previous never enters their value.
    float F2 = previous;
    // Cleared on every call, so a kernel with one result reports a magnetic part of 0 and not the
    // one left by the preceding call.
    mag = 0.0f;
    const Atom_Refl_Table* t = w.tables;
    if (t) {
        // The value-only kernels read the table's rows where it holds them.
        const bool held = t->Holds(a.IPAT, a.IREF);
        // The copy drops the derivative span, since this path yields values only. The caller's own
        // form factors stay in place when the table does not hold this pattern and reflection.
        Stfac_Args b = a;
        b.DERIV = {};
        if (held) b.form_factors = t->F_Row(a.IREF);
        const float* fm = held && !t->fm.empty() ? t->Fm_Row(a.IREF) : nullptr;
        switch (k) {
            case K::Crystal: STFAC_CRYSTAL_ND(job, b, F2); return F2;
            case K::Modes: STFAC_MODES_ND(job, b, F2); return F2;
            case K::Rigid: STFAC_RIGID_ND(job, b, F2); return F2;
            case K::Mag: F2 = 0.0f, STFAC_MAG_ND(job, b, F2, fm, o); return F2;
            case K::Mag_Basis: F2 = 0.0f, STFAC_MAG_BASIS_ND(job, b, F2, fm, o); return F2;
            case K::Nuc_Mag_Modes: STFAC_MAG_MODES_ND(job, b, F2, mag, o); return F2;
            // Kernels without a value-only form here, such as Mag_Helix, Conical or Crystal_Mag,
            // go on to the second switch with the untouched arguments a, derivative span included.
            default: break;
        }
    }
    switch (k) {
        case K::Crystal: STFAC_CRYSTAL(job, a, F2); break;
        case K::Rigid: STFAC_RIGID(job, a, F2); break;
        case K::Modes: STFAC_MODES(job, a, F2); break;
        case K::Mod_Stfac: MOD_STFAC(job, a, F2); break;
        case K::Mag: F2 = 0.0f, STFAC_MAG(job, a, F2, o); break;
        case K::Mag_Basis: F2 = 0.0f, STFAC_MAG_BASIS(job, a, F2, o); break;
        case K::Mag_Helix: F2 = 0.0f, STFAC_MAG_HELIX(job, a, F2, o); break;
        case K::Conical: STFAC_CONICAL(job, a, ihkl, F2); break;
        case K::Crystal_Mag: STFAC_CRYSTAL_MAG(job, a, F2, mag, o); break;
        case K::Nuc_Mag_Modes: STFAC_NUC_MAG_MODES(job, a, F2, mag, o); break;
        default: break;
    }
    return F2;
}

// A call of a weighted sum: its derivatives go to the scratch span and reach
// DERIV times the weight, so a population or a chirality fraction weights
// the structural derivatives as it weights the value.
float Weighted_Call(Job_State& job, K k, const Stfac_Args& a, const std::array<int, 3>& ihkl, const Mag_Kernel_Options& o,
                    F2_Refl_Work& w, float& mag, float weight) {
    // The weight applies to derivatives alone. The returned value is unweighted on both paths, and
    // the caller multiplies it.
    if (a.DERIV.empty()) return Call(job, k, a, ihkl, o, 0.0f, mag, w);
    Stfac_Args b = a;
    const std::size_t n = a.DERIV.size();
    b.DERIV = std::span<float>(w.scratch.data(), n);
    // The loop below reads all n entries, so anything left from an earlier domain or chirality
    // would be added again under the wrong weight.
    std::fill_n(w.scratch.data(), n, 0.0f);
    const float F = Call(job, k, b, ihkl, o, 0.0f, mag, w);
    for (std::size_t i = 0; i < n; ++i) a.DERIV[i] += weight * w.scratch[i];
    return F;
}

// nd stays 0 unless a domain set was summed, and that also suppresses the domain line. nuclear is
// filled only by the two-result kernels.
struct Domain_Sum {
    float F2m = 0.0f, nuclear = 0.0f;
    int nd = 0;
    bool chirality = false;
};

// d counts from 1. The chirality option is left at its default; Magnetic_Part switches it on for
// the second call of a domain.
Mag_Kernel_Options Domain_Options(const Mag_Domain_Set& set, int d, K k) {
    Mag_Kernel_Options o;
    o.domain_mode = set.Twin ? 'T' : 'N';
    const Mag_Domain& m = set.Domain[std::size_t(d - 1)];
    LTCX_Math::Mat3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[std::size_t(i)][std::size_t(j)] = float(m.Rot[std::size_t(i)][std::size_t(j)]);
    o.domain_matrix = r;
    // Only the plain magnetic kernel takes the domains' translations.
    if (set.Translation && (k == K::Mag || k == K::Crystal_Mag || k == K::Nuc_Mag_Modes)) o.domain_translation = m.Tr;
    return o;
}

// The magnetic part of a magnetic kernel k: one call, the chirality pair
// weighted by Chir_frac, or the sum over the phase's domain set with the
// derivatives of the populations (the last population is the complement).
// The two-result kernels (two_result) sum their magnetic part; their
// nuclear part is that of the last domain.
Domain_Sum Magnetic_Part(Job_State& job, K k, const Stfac_Args& a, const std::array<int, 3>& ihkl, F2_Refl_Work& w,
                         bool chirality_allowed, bool domains_allowed) {
    Domain_Sum s;
    const int ph = a.IPH, n = a.IPAT;
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const bool two_result = k == K::Crystal_Mag || k == K::Nuc_Mag_Modes;
    const bool chiral_phase = chirality_allowed && job.profile.phase[std::size_t(ph - 1)].Nonequiv == -1;
    float mag = 0.0f;
    // Domain_Set counts from 1, and a value outside 1 to N_DOMAIN_SETS means the phase is computed
    // without domains.
    if (!domains_allowed || pe.Domain_Set < 1 || pe.Domain_Set > N_DOMAIN_SETS) {
        if (!chiral_phase) {
            // With a single call of weight 1 the derivatives can go straight to a.DERIV, without
            // the scratch span.
            s.nuclear = Call(job, k, a, ihkl, {}, 0.0f, mag, w);
            s.F2m = two_result ? mag : s.nuclear;
            // The value has moved to F2m; leaving it here too would count it twice in a nuclear +
            // F2m sum.
            if (!two_result) s.nuclear = 0.0f;
            return s;
        }
        const std::size_t ix = Phase_Params::Index(ph, Phase_Slot::Chir_Frac, n);
        const float eta = job.phase_params.value[ix];
        Mag_Kernel_Options minus;
        minus.chirality = true;
        const float Fa = Weighted_Call(job, k, a, ihkl, {}, w, mag, 1.0f - eta);
        const float Fb = Weighted_Call(job, k, a, ihkl, minus, w, mag, eta);
        s.F2m = (1.0f - eta) * Fa + eta * Fb;
        // The sum (1 - eta) Fa + eta Fb has the derivative Fb - Fa by eta. With eta = 0.25, Fa = 8
        // and Fb = 4 the value is 7 and the derivative -4.
        if (!a.DERIV.empty()) Add(a.DERIV, job.phase_params.number[ix], Fb - Fa);
        return s;
    }
    const Mag_Domain_Set& set = job.domains.Set[std::size_t(pe.Domain_Set - 1)];
    // The clamp keeps the loops within the domain and work arrays. A count of 0 gives a magnetic
    // part of 0 and no population derivatives.
    s.nd = std::clamp(set.N_Dom, 0, N_DOMAINS);
    s.chirality = set.Chirality && !two_result;
    for (int d = 1; d <= s.nd; ++d) {
        const Mag_Domain& m = set.Domain[std::size_t(d - 1)];
        Mag_Kernel_Options o = Domain_Options(set, d, k);
        const float F = Weighted_Call(job, k, a, ihkl, o, w, mag, two_result ? 1.0f : m.Pop[0]);
        const float Fd = two_result ? mag : F;
        if (two_result) s.nuclear = F;
        // The unweighted value of each domain is kept, because the population derivatives and the
        // domain line need it after the loop.
        w.f2_dom[std::size_t(d - 1)] = Fd;
        s.F2m += m.Pop[0] * Fd;
        if (s.chirality) {
            o.chirality = true;
            const float Fc = Weighted_Call(job, k, a, ihkl, o, w, mag, m.Pop[1]);
            w.f2_chir[std::size_t(d - 1)] = Fc;
            s.F2m += m.Pop[1] * Fc;
        }
    }
    if (!a.DERIV.empty() && s.nd > 0) {
        if (s.chirality) {
            // The reference is the second chirality of the last domain, whose population is the
            // complement. With domain values 5 and 3 and chirality values 4 and 1, ref is 1 and
            // the derivatives are 4 and 3 for the first domain, 2 and 0 for the second.
            const float ref = w.f2_chir[std::size_t(s.nd - 1)];
            for (int d = 1; d <= s.nd; ++d) {
                const Mag_Domain& m = set.Domain[std::size_t(d - 1)];
                Add(a.DERIV, int(m.Pop_Number[0]), w.f2_dom[std::size_t(d - 1)] - ref);
                Add(a.DERIV, int(m.Pop_Number[1]), w.f2_chir[std::size_t(d - 1)] - ref);
            }
        } else {
            // Without chirality the last domain is the reference, so the loop stops before it.
            // Populations 0.6 and 0.4 with values 10 and 5 give F2m = 8 and a derivative of 5 by
            // the first population.
            const float ref = w.f2_dom[std::size_t(s.nd - 1)];
            for (int d = 1; d < s.nd; ++d)
                Add(a.DERIV, int(set.Domain[std::size_t(d - 1)].Pop_Number[0]), w.f2_dom[std::size_t(d - 1)] - ref);
        }
    }
    return s;
}

// The magnetic parts occupy the last MaxREFLX rows of BK. With MaxPOINT 1000 and MaxREFLX 200,
// reflection 1 goes to row 801, index 800. A row or pattern outside the array is skipped silently.
void Store_Magnetic(Job_State& job, const Stfac_Args& a, float F2m) {
    const int row = job.dims.MaxPOINT - job.dims.MaxREFLX + a.IREF;
    auto& BK = job.work.point.BK;
    if (row >= 1 && std::size_t(row) <= BK.extent[0] && std::size_t(a.IPAT) <= BK.extent[1])
        BK(std::size_t(row - 1), std::size_t(a.IPAT - 1)) = F2m;
}

// (3F7.2,48F10.4): a 49th value starts a new line in the first field.
void Mdom_Line(std::string& out, const Stfac_Args& a, float F2m, const F2_Refl_Work& w, const Domain_Sum& s) {
    for (float h : a.HKL) out += Fmt_F(h, 7, 2);
    // Room for the total, one value per domain and one more per domain for the second chirality,
    // in the order they are written.
    std::array<float, 1 + 2 * N_DOMAINS> v{};
    int nv = 0;
    v[std::size_t(nv++)] = F2m;
    for (int d = 0; d < s.nd; ++d) v[std::size_t(nv++)] = w.f2_dom[std::size_t(d)];
    if (s.chirality)
        for (int d = 0; d < s.nd; ++d) v[std::size_t(nv++)] = w.f2_chir[std::size_t(d)];
    for (int i = 0; i < nv; ++i) {
        if (i == 48) out += '\n' + Fmt_F(v[std::size_t(i)], 7, 2);
        else out += Fmt_F(v[std::size_t(i)], 10, 4);
    }
    out += '\n';
}

}  // namespace

float CALC_F2_REFL(Job_State& job, const Stfac_Args& a, const std::array<int, 3>& ihkl, float previous,
                   F2_Refl_Work& w, std::string* mdom) {
    // Special atoms (objects, harmonic atoms) take their form factors from
    // the objects unless the caller brings its own.
    if (a.special == nullptr) {
        // The object lives on this stack frame, which outlasts the inner call. That call finds
        // special set, so the recursion goes one level deep.
        const Object_Form_Factors objects(job);
        Stfac_Args b = a;
        b.special = &objects;
        return CALC_F2_REFL(job, b, ihkl, previous, w, mdom);
    }
    const int ph = a.IPH, n = a.IPAT;
    const std::size_t row = std::size_t(a.IREF - 1), col = std::size_t(n - 1);
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(ph - 1)];
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const int aj = std::abs(codes.Jbt);
    const Int_Phase_Data& idata = job.int_data.At(n, ph);
    const int ivk = pe.Nvk > 0 ? job.work.refl.IHKL(row, col) : 0;

    // Flipping ratios leave before the kernel choice. FLIPR writes the magnetic part to BK itself,
    // so Store_Magnetic is not needed here, and no domain line is written.
    if (aj == 10 && idata.Itypdata == 2) {
        float R = previous;
        FLIPR(job, a, R, w.flipr);
        return R;
    }
    Stfac_Reflection_Kind kind;
    kind.satellite = ivk != 0;
    kind.magnetic_k0 = (pe.MagMat >= 1 && pe.Nvk == 0) || job.crystal.phase[std::size_t(ph - 1)].Magnetic_Symmetry_Text;
    if (aj == 15 && ivk > 0) {
        const auto& vek = pe.Vek_In_Use;
        // ivk counts from 1 in this list; an index past its end leaves the reflection without a
        // magnetic vector.
        kind.magnetic_vector = std::size_t(ivk) <= vek.size() && vek[std::size_t(ivk - 1)] != 0 && pe.MagMat > 0;
    }
    const Stfac_Route route = Select_Stfac_Kernel(Stfac_Caller::Single_Crystal, codes, kind);
    // Nothing is stored or written on this exit, and the caller gets its previous value back.
    if (!route.Served() || route.nuclear == K::Profile_Matching) return previous;

    float result = previous, mag = 0.0f;
    Domain_Sum s;
    bool stored = false;
    switch (route.nuclear) {
        case K::Mag:
        case K::Mag_Basis:
        case K::Mag_Helix:
            s = Magnetic_Part(job, route.nuclear, a, ihkl, w, true, true);
            result = s.F2m;
            stored = true;
            break;
        case K::Conical:
            // The whole conical value is also kept as the magnetic part. s.nd remains 0, so no
            // domain line follows.
            result = Call(job, K::Conical, a, ihkl, {}, previous, mag, w);
            s.F2m = result;
            stored = true;
            break;
        case K::Crystal_Mag:
        case K::Nuc_Mag_Modes:
            // Chirality is refused because the pair branch of Magnetic_Part uses only the returned
            // values and would lose the separate magnetic part of these kernels.
            s = Magnetic_Part(job, route.nuclear, a, ihkl, w, false, true);
            result = s.nuclear + s.F2m;
            stored = true;
            break;
        default: {
            // The nuclear part (none for a satellite of a type 10 phase, nor
            // for a type 10 reflection kept as magnetic only), then the
            // magnetic part of the route.
            float nuclear = 0.0f;
            if (route.nuclear != K::None) {
                bool wanted = true;
                // (A simulation or a search computes every reflection.)
                if (aj == 10 && !w.tables) {
                    const int icod = job.work.refl.ICOD(row, col);
                    const auto& IWW = job.work.point.IWW;
                    const int iww = row < IWW.extent[0] && col < IWW.extent[1] ? int(IWW(row, col)) : 0;
                    // The nuclear part is skipped only when both codes are below 1; a reflection
                    // outside IWW counts as 0 there.
                    wanted = !(icod < 1 && iww < 1);
                }
                if (aj == 15) {
                    const auto& dvek = pe.Dvek_In_Use;
                    // This list is indexed by ivk itself, unlike Vek_In_Use. A negative ivk
                    // becomes a huge unsigned number, fails the size test and gives no nuclear
                    // part.
                    wanted = ivk == 0 || (std::size_t(ivk) < dvek.size() && dvek[std::size_t(ivk)] != 0);
                }
                // Types 10 and 15 start from 0 because a magnetic part may be added to the result;
                // other types pass previous on to the kernel.
                if (wanted)
                    nuclear = Call(job, route.nuclear, a, ihkl, {}, aj == 10 || aj == 15 ? 0.0f : previous, mag, w);
            }
            // When the nuclear part is absent or unwanted the result starts at 0, not at previous.
            result = nuclear;
            if (route.magnetic != K::None) {
                // Type 15 never uses the domain set here, but its chirality pair is still allowed.
                s = Magnetic_Part(job, route.magnetic, a, ihkl, w, true, aj != 15);
                result += s.F2m;
                stored = true;
            }
        }
    }
    if (stored) Store_Magnetic(job, a, s.F2m);
    if (mdom && s.nd > 0) Mdom_Line(*mdom, a, s.F2m, w, s);
    return result;
}

}  // namespace Korvel
