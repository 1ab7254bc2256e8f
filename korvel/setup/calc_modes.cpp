// The calculation mode of every pattern: the general routines, or the faster
// ones written for patterns whose phases are all of one simple kind.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/listing.hpp"
#include "setup/setup.hpp"
#include "state/calc_mode.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

namespace {

// A phase without size, strain or Str model (the model codes of its
// profile blocks).
bool No_Microstructure(const Job_State& job, int ph) {
    const std::size_t p = std::size_t(ph - 1);
    return job.profile.phase[p].Size_Model == 0 && job.phase.phase[p].Str == 0 && job.profile.phase[p].Strain_Model == 0;
}

// The kind of phase ph in pattern n (codes 0 to 7 of the mode table).
int Phase_Kind(const Job_State& job, int ph, int n) {
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
    const int jbt = job.stfac.phase[std::size_t(ph - 1)].Jbt;
    const int jtyp = pp.Jtyp;
    // The routine modes take the TCH pseudo-Voigt of a 2theta pattern only.
    const Profile_Code& code = Profile_Of(pp.Npr);
    const bool two_theta = job.patt.pattern[std::size_t(n - 1)].Uni == 0;
    const bool simple = No_Microstructure(job, ph) && code.routine_modes &&
                        (code.shape != Peak_Shape::Tch_Pseudo_Voigt || two_theta);
    switch (jbt) {
        case 4:
            if (jtyp == 0 || jtyp == 2) return 7;
            if (std::abs(jtyp) == 1 || std::abs(jtyp) == 3) return 4;
            return 0;
        case 0: case 2: case -2: case 3: case -3:
            if (jtyp == 0 || jtyp == 2) return simple ? 5 : 6;
            if (jtyp == 1 || jtyp == 3) return simple ? 1 : 3;
            return 0;
        case 1: case -1: return 2;
        default: return 0;
    }
}

}  // namespace

std::string_view Calc_Mode_Name(int code) {
    static constexpr std::array<std::string_view, 19> names{
        "CM_GENERAL",      "CM_NEUTRONS_N",   "CM_NEUTRONS_NM", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
        "CM_XRAYS",        "CM_XRAYS_MIC",    "CM_XRAYS_RB",    "CM_PROFILEMATCH", "CM_GENERAL",
        "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",   "PV_NEUTRONS_NM", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
        "PV_XRAYS",        "PV_XRAYS_MIC",    "PV_XRAYS_RB",    "PV_PROFILEMATCH"};
    return code >= 0 && code < int(names.size()) ? names[std::size_t(code)] : std::string_view{};
}

void SET_CALC_MODE(Job_State& job) {
    using LTCX_Format::Fmt_A;
    using LTCX_Format::Fmt_I;
    std::ostream& out = Setup_Listing::Out(job);
    out << " \n";
    std::fill(job.calc_mode.mode.begin(), job.calc_mode.mode.end(), 0);
    // Kept from one pattern to the next: a phase that does not contribute
    // to a pattern takes part in its common kind with its earlier entry.
    std::array<int, NPHT> kind{};
    if (job.kvc.Opt == 0) {
        out << " => No optimization for routine tasks\n";
        return;
    }
    const int npatt = std::min(job.dims.NumPATT, job.npatt);
    const int nphase = std::clamp(job.kvc.Nph, 0, NPHT);
    for (int n = 1; n <= npatt; ++n) {
        const int base = Pseudo_Voigt_Pattern(job, n) ? 10 : 0;
        for (int ph = 1; ph <= nphase; ++ph)
            if (job.phase.In_Pattern(ph, n).Contribution != 0) kind[std::size_t(ph - 1)] = Phase_Kind(job, ph, n);
        int common = 0;
        if (nphase >= 1) {
            const auto all = [&](int k) {
                return std::all_of(kind.begin(), kind.begin() + nphase, [k](int v) { return v == k; });
            };
            common = all(1) ? 1 : all(5) ? 5 : 0;
        }
        job.calc_mode.mode[std::size_t(n - 1)] = base + common;
    }
    out << " => Optimizations for routine tasks applied:\n";
    for (int n = 1; n <= npatt; ++n)
        out << " => Calculation mode for patter#: " << Fmt_I(n, 3) << "  "
            << LTCX_Text::Fixed_Text(Calc_Mode_Name(job.calc_mode.mode[std::size_t(n - 1)]), 15) << '\n';
    out << " \n";
}

}  // namespace Korvel
