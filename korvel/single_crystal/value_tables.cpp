// The atom-by-reflection tables of the value-only kernels and the
// simulation of single-crystal intensities, which computes every reflection
// of a Cry 4 run by those kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/data.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/intint_context.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/value_tables.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/scattering_factor.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_mag.hpp"

namespace Korvel {

// Fills, for one phase, the scattering factor (f) and magnetic form factor (fm) of each atom at
// each reflection from h_hi down to h_lo, both counted from 1. Reflection h_hi comes first and the
// atom index runs fastest: with h_hi 10, h_lo 7 and 3 atoms there are 12 entries, and atom 2 of
// reflection 9 stands at index 1 * 3 + 1 = 4.
void PREP_ATOM_REFL_TABLES(Job_State& job, int n, int phase, int atom_offset, int h_hi, int h_lo,
                           const std::array<float, 6>& metric) {
    const int nat = std::max(job.phase.phase[std::size_t(phase - 1)].Nat, 0);
    // Counted in 64 bits so that the product with the number of atoms cannot overflow before it is
    // compared with MaxPOINT. A reversed range gives no rows.
    const std::int64_t rows = h_hi >= h_lo ? std::int64_t(h_hi) - h_lo + 1 : 0;
    const std::int64_t size = rows * nat;
    if (size > job.dims.MaxPOINT) {
        WRITE_MESSAGE_VALUES(job, " W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =",
                             int(std::min<std::int64_t>(size, 2147483647)), 0.0f, 1);
        WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
        STOP_WARNING(job, " To overcome this problem increase MaxPOINT above NATM x NREF in korvel.dim", true);
        return;
    }
    Atom_Refl_Table& t = job.value_tables.phase[std::size_t(phase - 1)];
    // Stays false while the table is being filled and turns true only after the last reflection.
    t.ready = false;
    t.pattern = n;
    t.h_hi = h_hi;
    t.h_lo = h_lo;
    t.nat = nat;
    // Zeros are the result for atoms that the loop passes over: f without a valid species, fm
    // without a magnetic one.
    t.f.assign(std::size_t(size), 0.0f);
    t.fm.assign(std::size_t(size), 0.0f);
    const std::size_t col = std::size_t(n - 1);
    const Reflection_Arrays& R = job.work.refl;
    const Phase_Entry& pe = job.phase.phase[std::size_t(phase - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(phase, n);
    const int nsc = job.patt.pattern[col].Nsc;
    const bool electrons = std::abs(pp.Jtyp) == 4;
    const auto& kvec = job.crystal.phase[std::size_t(phase - 1)].Kvec;
    const float lambda = job.int_data.At(n, phase).Lambda;
    // The correction's derivatives go to a scratch vector: nothing is refined here.
    std::vector<float> scratch(std::max<std::size_t>(job.work.param.DERIV.size(), 1), 0.0f);
    for (int h = h_hi; h >= h_lo; --h) {
        const std::size_t row = std::size_t(h - 1);
        const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
        Hkl3 H{float(id.h), float(id.k), float(id.l)};
        // IHKL numbers the propagation vectors from 1 and is consulted only if the phase has them.
        // With 0, or a number beyond the list, the indices stay unshifted; with vector (0.5, 0,
        // 0), reflection (1, 0, 0) becomes (1.5, 0, 0).
        const int u = pe.Nvk > 0 ? R.IHKL(row, col) : 0;
        if (u > 0 && std::size_t(u) <= kvec.size())
            for (int c = 0; c < 3; ++c) H[std::size_t(c)] += kvec[std::size_t(u - 1)][std::size_t(c)];
        const auto& M = metric;
        // A quarter of the quadratic form, that is (sin theta / lambda) squared. Each cross
        // product enters once, so the last three metric terms, for kl, hl and hk in that order,
        // must already hold their factor 2. With M[0] = 0.04, reflection (1, 0, 0) gives 0.01.
        const float s2 = 0.25f * (M[0] * H[0] * H[0] + M[1] * H[1] * H[1] + M[2] * H[2] * H[2] + M[3] * H[1] * H[2] +
                                  M[4] * H[0] * H[2] + M[5] * H[0] * H[1]);
        // With Jtyp -1 each reflection has its own wavelength, kept with its data; otherwise the
        // one of the data set applies.
        const float lam = pp.Jtyp == -1 ? R.REFS(row, 4, col) : lambda;
        EXTINCTION_CORRECTION(job, n, h, phase, H, s2, lam, true, scratch);
        float* f = t.f.data() + std::size_t(h_hi - h) * std::size_t(nat);
        float* fm = t.fm.data() + std::size_t(h_hi - h) * std::size_t(nat);
        for (int j = 1; j <= nat; ++j) {
            // The form-factor tables number the atoms of all phases together, while the columns of
            // this table start again at 1 in each phase.
            const int A = atom_offset + j;
            const int sp = job.formf.ISPC(A, 1, n);
            if (sp >= 1 && sp <= N_SPE) {
                const Species_Entry& e = job.formf.Species(sp, n);
                // A negative Nsc marks the first -Nsc species as user-given: with -2 these are
                // species 1 and 2, provided they have table values.
                const bool user = nsc < 0 && sp <= -nsc && e.NFF >= 1;
                // The Mott-Bethe expression divides by s2, so the origin needs its limit.
                // User-given factors do not take this branch.
                if (electrons && !user && !(s2 > 0.0f)) {
                    // The origin: the neutral-atom limit of the Mott-Bethe factor.
                    const auto& c = e.FFV;
                    // FFV holds the Gaussian coefficients interleaved, a1 b1 a2 b2 and so on, with
                    // the constant term after the four pairs.
                    const float a[4] = {c[0], c[2], c[4], c[6]}, b[4] = {c[1], c[3], c[5], c[7]};
                    f[j - 1] = LTCX_Structure_Factors::Electron_Form_Factor_S2(0.0f, a, b, c[8], c[10]);
                } else {
                    f[j - 1] = Scattering_Factor(job.formf, n, sp, nsc, electrons, s2, true).f;
                }
            }
            if (job.formf.ISPC(A, 2, n) != 0) fm[j - 1] = Magnetic_Form_Factor(job, n, A, s2);
        }
    }
    t.ready = true;
}

// Replaces the calculated value FF of each reflection, phase by phase. The phase context gives the
// range of rows, the atom tables are filled for that range, and the reflections are then evaluated
// from them in the same descending order.
void SIMUL_SX_INTENS(Job_State& job, int n) {
    const std::size_t col = std::size_t(n - 1);
    Reflection_Arrays& R = job.work.refl;
    F2_Refl_Work w;
    const int nderiv = std::max(1, int(job.work.param.DERIV.size()));
    // Sizing comes before the span below is taken, because resizing the vector afterwards could
    // leave the span pointing at released memory.
    w.Size(job, nderiv);
    const std::span<float> scratch(w.scratch.data(), std::size_t(nderiv));
    const Object_Form_Factors objects(job);
    for (int P = 1; P <= std::min(job.kvc.Nph, NPHT); ++P) {
        // In a Cry 4 run every phase passes this test; otherwise only those with Irf 4 or -4 do.
        if (std::abs(job.phase.In_Pattern(P, n).Irf) != 4 && job.kvc.Cry != 4) continue;
        const Phase_Context c = Make_Context(job, n, P, false);
        // The phase's rows end at top: top 50 with count 20 means rows 31 to 50. An empty range,
        // or one reaching below row 1, is passed over.
        if (c.count <= 0 || c.top < 1 || c.top - c.count + 1 < 1) continue;
        const int last = c.top, first = c.top - c.count + 1;
        const int aj = std::abs(job.stfac.phase[std::size_t(P - 1)].Jbt);
        if (aj != 2 && aj != 3) PREPARE_STFAC_PHASE(job, P);
        // Must precede the reflection loop, whose kernels get the table through w.tables.
        PREP_ATOM_REFL_TABLES(job, n, P, c.base.IOFF, last, first, c.metric);
        w.tables = &job.value_tables.phase[std::size_t(P - 1)];
        const Phase_Entry& pe = job.phase.phase[std::size_t(P - 1)];
        const bool listing = job.patt.pattern[col].Hkl == 10 && job.cycle.ICYCLE == 1 && pe.Domain_Set > 0;
        const int jtyp = job.phase.In_Pattern(P, n).Jtyp;
        std::string line;
        for (int r = last; r >= first; --r) {
            const std::size_t row = std::size_t(r - 1);
            std::array<int, 3> ihkl{};
            std::array<float, 3> H{};
            float s2 = 0.0f;
            Int_Reflection_Vector(job, c, r, ihkl, H, s2);
            // A fresh copy of the phase's arguments for each reflection, so the fields set below
            // never alter the shared base.
            Stfac_Args a = c.base;
            a.work = &w.ws;
            a.special = &objects;
            a.IREF = r;
            a.HKL = H;
            a.SS = s2;
            // The string is reused, so text from the previous reflection must go before the kernel
            // may add its own.
            line.clear();
            R.FF(row, col) = CALC_F2_REFL(job, a, ihkl, R.FF(row, col), w, listing ? &line : nullptr);
            // Flipping ratios get no extinction correction at this point. For the others it
            // follows the storing of FF, with its derivatives going to scratch.
            if (!c.flipping) {
                const float lambda = jtyp == -1 ? R.REFS(row, 4, col) : c.lambda;
                EXTINCTION_CORRECTION(job, n, r, P, H, s2, lambda, true, scratch);
            }
            if (listing && !line.empty()) job.run.Out(30) << line;
        }
        // The table belongs to this phase alone, so the pointer is dropped before the next one is
        // prepared.
        w.tables = nullptr;
    }
    // Called once, after the reflections of all phases have been through the correction.
    Finish_Extinction_Warnings(job);
}

}  // namespace Korvel
