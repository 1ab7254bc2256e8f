// The F^2 of one reflection for every data kind: the structure-type
// dispatch that the constant-wavelength, pseudo-Voigt, time-of-flight and
// energy-dispersive width routines share, and the kernels' arguments on the
// calling thread's workspace.
#include "cycle/reflection_f2.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "structure_factors/stfac_nx.hpp"

namespace Korvel {

namespace {

Stfac_Args Kernel_Args(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives);

bool Magnetic_Entry(Stfac_Kernel k) {
    return k != Stfac_Kernel::None && k != Stfac_Kernel::Not_Served && k != Stfac_Kernel::Profile_Matching &&
           k != Stfac_Kernel::Crystal && k != Stfac_Kernel::Rigid && k != Stfac_Kernel::Modes &&
           k != Stfac_Kernel::Mod_Stfac;
}

}  // namespace

float Reflection_F2(Job_State& job, Stfac_Caller caller, const F2_Reflection& r, std::vector<float>& deriv,
                    bool derivatives, bool reduced) {
    const int k = r.k, ph = r.ph;
    const std::size_t row = std::size_t(k - 1), col = std::size_t(r.n - 1);
    const float kept = job.work.refl.FF(row, col);
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(ph - 1)];
    // Modes 1 and 5 have crystal and profile-matching phases only.
    if (reduced) return codes.Jbt == 0 ? Crystal_F2(job, r, deriv, derivatives, true) : kept;
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    Stfac_Reflection_Kind kind;
    kind.satellite = job.work.refl.IHKL(row, col) != 0;
    kind.magnetic_k0 = pe.Nvk == 0 && pe.MagMat > 0;
    // A satellite of a vector a magnetic atom uses (the modulated phases).
    const int kv = std::abs(job.work.refl.IHKL(row, col));
    const auto& used = job.setup.phase[std::size_t(ph - 1)].UsedKvec;
    kind.magnetic_vector = kv >= 1 && std::size_t(kv) <= used.size() && used[std::size_t(kv - 1)] != 0;
    const Stfac_Route route = Select_Stfac_Kernel(caller, codes, kind);
    // Profile matching keeps FF; a structure type the data kind does not
    // serve was refused before the first cycle.
    if (route.nuclear == Stfac_Kernel::Not_Served || route.nuclear == Stfac_Kernel::Profile_Matching) return kept;
    auto run = [&](Stfac_Kernel kk) {
        Stfac_Parts parts;
        switch (kk) {
            case Stfac_Kernel::None: break;
            case Stfac_Kernel::Crystal: parts.nuclear = Crystal_F2(job, r, deriv, derivatives, false); break;
            case Stfac_Kernel::Rigid: parts.nuclear = Rigid_F2(job, r, deriv, derivatives); break;
            case Stfac_Kernel::Modes: parts.nuclear = Modes_F2(job, r, deriv, derivatives); break;
            case Stfac_Kernel::Mod_Stfac:
                MOD_STFAC(job, Kernel_Args(job, r, deriv, derivatives), parts.nuclear);
                break;
            default:
                Run_Magnetic_Kernel(job, kk, Kernel_Args(job, r, deriv, derivatives), r.ihkl, parts);
                break;
        }
        return parts;
    };
    const Stfac_Parts first = run(route.nuclear), second = run(route.magnetic);
    // The magnetic part is kept beside the profile points (FMAG2), where
    // the listings and the magnetic R-factor read it.
    if (Magnetic_Entry(route.nuclear) || route.magnetic != Stfac_Kernel::None) {
        const int bk_row = job.dims.MaxPOINT - job.dims.MaxREFLX + k;
        if (bk_row >= 1 && std::size_t(bk_row) <= job.work.point.BK.extent[0])
            job.work.point.BK(std::size_t(bk_row - 1), col) = first.magnetic + second.nuclear + second.magnetic;
    }
    return first.nuclear + first.magnetic + second.nuclear + second.magnetic;
}

namespace {

// The kernel arguments of reflection k on the calling thread's workspace,
// sized once for the largest phase and operator count.
Stfac_Args Kernel_Args(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives) {
    thread_local Stfac_Workspace ws;
    const Phase_Entry& pe = job.phase.phase[std::size_t(r.ph - 1)];
    if (ws.max_atoms < pe.Nat || int(ws.T.size()) < MAX_MAG_OPERATORS)
        Size_Stfac_Workspace(ws, std::max(pe.Nat, 1), MAX_MAG_OPERATORS);
    // The special atoms' form factors, beside the workspace of the thread.
    thread_local std::optional<Object_Form_Factors> objects;
    Stfac_Args a = Phase_Args(job, r.n, r.ph);
    a.IREF = r.k;
    a.HKL = r.hkl;
    a.SS = r.ss;
    a.work = &ws;
    a.special = &objects.emplace(job);
    if (derivatives) a.DERIV = deriv;
    return a;
}

}  // namespace

float Crystal_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives, bool reduced) {
    float F2 = job.work.refl.FF(std::size_t(r.k - 1), std::size_t(r.n - 1));
    const Stfac_Args a = Kernel_Args(job, r, deriv, derivatives);
    if (reduced) STFAC_NX(job, a, F2);
    else STFAC_CRYSTAL(job, a, F2);
    return F2;
}

namespace {

// F^2 of one kernel that starts from 0, on this thread's workspace.
template <class Kernel>
float Kernel_F2(Kernel kernel, Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives) {
    float F2 = 0.0f;
    kernel(job, Kernel_Args(job, r, deriv, derivatives), F2);
    return F2;
}

}  // namespace

float Magnetic_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives) {
    const auto kernel = [](Job_State& j, const Stfac_Args& a, float& F2) { STFAC_MAG(j, a, F2); };
    return Kernel_F2(kernel, job, r, deriv, derivatives);
}

float Rigid_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives) {
    return Kernel_F2(STFAC_RIGID, job, r, deriv, derivatives);
}

float Modes_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives) {
    return Kernel_F2(STFAC_MODES, job, r, deriv, derivatives);
}

}  // namespace Korvel
