// STFAC_NX: the crystal structure factor of modes 1 and 5. The sum over
// atoms and operators and the derivatives are the crystal kernel's; what
// differs is what is kept of the result.
#include <cmath>
#include <cstdlib>

#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_nx.hpp"

namespace Korvel {

void STFAC_NX(Job_State& job, const Stfac_Args& a, float& F2) {
    const int ip = a.IPH;
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, ip);
    const Phase_Entry& ph = job.phase.phase[std::size_t(ip - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ip, a.IPAT);
    const bool derivatives = Derivative_Gate(job, a);
    Crystal_Sums s = Crystal_Atom_Operator_Sum(job, cache, a, derivatives);
    // Plain atoms: A' = s.a, B' = s.h, A'' = s.e, B'' = s.c.
    Reflection_Arrays& r = job.work.refl;
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    const double m1 = ph.F_Mult;
    if (pp.Irf == 3 || pp.Irf == -4) {
        s.a += r.ASFA(ir, pt) / m1;
        s.h += r.BSFA(ir, pt) / m1;
    }
    const double A = s.a - s.b - s.c - s.d, B = s.e - s.g + s.h + s.i;
    if (!(pp.Irf == 3 || pp.Irf == -4)) {
        r.ASFA(ir, pt) = float(A * m1);
        r.BSFA(ir, pt) = float(B * m1);
    }
    const double X = s.a - s.d, Y = s.b + s.c, Z = s.e + s.i, W = s.h - s.g;
    const double f2 = X * X + Y * Y + Z * Z + W * W;
    if (job.patt.pattern[pt].Fou != 0) {
        // The phase of F in [0, 2 pi); F = 0 gives 0.
        double phase = std::atan2(B, A);
        if (phase < 0) phase += 2.0 * 3.14159265358979323846;
        float stored = float(phase);
        if (stored >= 6.2831855f) stored = 0.0f;
        r.FHASEN(ir, pt) = stored;
    }
    const float M = float(ph.Fsq_Mult);
    F2 = float(f2) * M;
    if (derivatives) Crystal_Derivatives(job, cache, a, {.s = s, .A = A, .B = B, .averaged = true, .M = M, .F2 = F2});
}

}  // namespace Korvel
