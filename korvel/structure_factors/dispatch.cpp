// The one choice of structure-factor kernel by structure type and caller,
// and the set-up steps of the scattering data.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/structure_factors.hpp"

namespace Korvel {

namespace {

using K = Stfac_Kernel;
using C = Stfac_Caller;

// The magnetic kernel of the +1/-1 row.
K Magnetic_Kernel(const Stfac_Codes& c) {
    if (c.Hel == 2) return K::Mag_Helix;
    if (c.Isy == -2) return K::Mag_Basis;
    return K::Mag;
}

bool Has_Crystal_Mag_Branch(C c) {
    return c == C::Constant_Wavelength || c == C::Time_Of_Flight || c == C::Single_Crystal || c == C::Final_Output ||
           c == C::Laue || c == C::Global_Search;
}

// Whether the caller has the row of Jbt. The rigid-body row is 4 alone in
// the pseudo-Voigt, time-of-flight and energy-dispersive patterns (they
// have no kernel for -4); the others go by |Jbt| (and 6 / -6 by sign).
bool Serves_Row(C c, int jbt) {
    const int aj = std::abs(jbt);
    if ((aj == 2 || aj == 3) && c != C::Global_Search) return true;   // profile matching: no kernel, FF kept
    switch (c) {
        case C::Constant_Wavelength:
        case C::Final_Output: return aj == 0 || aj == 1 || aj == 4 || aj == 5 || aj == 6 || aj == 10 || aj == 15;
        case C::Pseudo_Voigt: return aj == 0 || aj == 1 || jbt == 4 || aj == 5 || aj == 6 || aj == 10 || aj == 15;
        case C::Time_Of_Flight: return aj == 0 || aj == 1 || jbt == 4 || aj == 5 || aj == 6 || aj == 10;
        case C::Energy_Dispersive: return aj == 0 || jbt == 4;
        case C::Monte_Carlo: return aj == 0 || aj == 1 || aj == 4 || aj == 5 || aj == 10;
        // The cost of the global search: value-only kernels (rigid bodies
        // without TLS, 4 alone); no modulated structures, and profile
        // matching has nothing to score.
        case C::Global_Search: return aj == 0 || aj == 1 || jbt == 4 || aj == 5 || aj == 6 || aj == 10;
        // Laue data take the kernels of the monochromatic single-crystal data.
        case C::Laue:
        case C::Single_Crystal: return aj == 0 || aj == 1 || aj == 4 || aj == 5 || aj == 6 || aj == 10 || aj == 15;
    }
    return false;
}

}  // namespace

std::string_view Kernel_Name(Stfac_Kernel k) {
    switch (k) {
        case K::None: return "none";
        case K::Not_Served: return "not served";
        case K::Profile_Matching: return "profile matching";
        case K::Crystal: return "STFAC_CRYSTAL";
        case K::Rigid: return "STFAC_RIGID";
        case K::Modes: return "STFAC_MODES";
        case K::Mod_Stfac: return "MOD_STFAC";
        case K::Mag: return "STFAC_MAG";
        case K::Mag_Basis: return "STFAC_MAG_BASIS";
        case K::Mag_Helix: return "STFAC_MAG_HELIX";
        case K::Conical: return "STFAC_CONICAL";
        case K::Crystal_Mag: return "STFAC_CRYSTAL_MAG";
        case K::Nuc_Mag_Modes: return "STFAC_NUC_MAG_MODES";
    }
    return "";
}

std::string_view Caller_Name(Stfac_Caller c) {
    switch (c) {
        case C::Constant_Wavelength: return "constant-wavelength pattern";
        case C::Pseudo_Voigt: return "pseudo-Voigt pattern";
        case C::Time_Of_Flight: return "time-of-flight pattern";
        case C::Energy_Dispersive: return "energy-dispersive pattern";
        case C::Single_Crystal: return "integrated-intensity data";
        case C::Laue: return "Laue data";
        case C::Monte_Carlo: return "Monte Carlo search";
        case C::Final_Output: return "final calculations";
        case C::Global_Search: return "global search";
    }
    return "";
}

Stfac_Route Select_Stfac_Kernel(Stfac_Caller caller, const Stfac_Codes& codes, const Stfac_Reflection_Kind& kind) {
    Stfac_Route r;
    const int jbt = codes.Jbt, aj = std::abs(jbt);
    if (!Serves_Row(caller, jbt)) {
        r.nuclear = K::Not_Served;
        return r;
    }
    switch (aj) {
        case 0: r.nuclear = K::Crystal; break;
        case 1: r.nuclear = Magnetic_Kernel(codes); break;
        case 2:
        case 3: r.nuclear = K::Profile_Matching; break;
        case 4: r.nuclear = K::Rigid; break;
        case 5: r.nuclear = K::Conical; break;
        case 6:
            r.nuclear = jbt == 6 ? K::Modes : K::Nuc_Mag_Modes;
            break;
        case 10:
            if (codes.Isy == 2 && Has_Crystal_Mag_Branch(caller)) {
                r.nuclear = K::Crystal_Mag;
            } else if (kind.satellite) {
                r.nuclear = K::None;
                r.magnetic = Magnetic_Kernel(codes);
            } else {
                r.nuclear = K::Crystal;
                if (kind.magnetic_k0) r.magnetic = codes.Isy == -2 ? K::Mag_Basis : K::Mag;
            }
            break;
        case 15:
            r.nuclear = K::Mod_Stfac;
            if (kind.magnetic_vector) r.magnetic = K::Mag;
            break;
        default: r.nuclear = K::Not_Served;
    }
    return r;
}

namespace {

// The kind of pattern whose profile routines a caller is (0: a caller of
// no profile).
std::uint8_t Caller_Beam(Stfac_Caller caller) {
    switch (caller) {
        case C::Constant_Wavelength:
        case C::Pseudo_Voigt: return Beam::Constant_Wavelength;
        case C::Time_Of_Flight: return Beam::Time_Of_Flight;
        case C::Energy_Dispersive: return Beam::Energy_Dispersive;
        default: return 0;
    }
}

// The codes one kind of pattern computes, as the refusal names them: runs
// of three or more as "a to b", the last after "or" ("Npr 0 to 3, 5 or 7").
std::string Served_Codes(std::uint8_t beam) {
    std::vector<std::string> parts;
    const auto served = [&](int c) { return Profile_Code_Valid(c) && Serves(Profile_Of(c), beam); };
    for (int c = 0; c < int(Profile_Code_Table.size()); ++c) {
        if (!served(c)) continue;
        int last = c;
        while (served(last + 1)) ++last;
        if (last - c >= 2) {
            parts.push_back(std::to_string(c) + " to " + std::to_string(last));
            c = last;
        } else {
            parts.push_back(std::to_string(c));
        }
    }
    std::string text = "Npr";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? " " : i + 1 == parts.size() ? " or " : ", ") + parts[i];
    return text;
}

}  // namespace

bool Profile_Code_Served(Stfac_Caller caller, int npr) {
    const std::uint8_t beam = Caller_Beam(caller);
    return beam == 0 || Serves(Profile_Of(npr), beam);
}

bool Stfac_Served(Stfac_Caller caller, const Stfac_Codes& codes) {
    return Select_Stfac_Kernel(caller, codes).Served();
}

Stfac_Caller Pattern_Caller(const Job_State& job, int pattern) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    if (p.Uni == 10) return C::Laue;
    if (job.shell.INTEGRATED_DATA[std::size_t(pattern)]) return C::Single_Crystal;
    if (std::abs(job.kvc.Cry) == 2) return C::Monte_Carlo;
    if (p.Uni == 2) return C::Energy_Dispersive;
    if (p.Job < 0 && std::abs(p.Job) != 4) return C::Time_Of_Flight;
    return Pseudo_Voigt_Pattern(job, pattern) ? C::Pseudo_Voigt : C::Constant_Wavelength;
}

bool Pseudo_Voigt_Pattern(const Job_State& job, int pattern) {
    if (job.kvc.Opt == 0) return false;
    const int nphase = std::clamp(job.kvc.Nph, 0, NPHT);
    for (int ph = 1; ph <= nphase; ++ph) {
        const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, pattern);
        if (pp.Contribution != 0 && Profile_Of(pp.Npr).shape != Peak_Shape::Tch_Pseudo_Voigt) return false;
    }
    return true;
}

void CHECK_STFAC_SERVICE(Job_State& job) {
    // A code that names no profile function at all (no row of the table) is an
    // illegal request, whatever the pattern; a known code the pattern's kind
    // has no routine for is refused as not available.
    bool refused = false, illegal = false;
    const auto place = [&](int ph) {
        const std::string& at = job.run.Phase_Codes_Place[std::size_t(ph - 1)];
        if (!at.empty()) WRITE_MESSAGE(job, at);
    };
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        const Stfac_Caller caller = Pattern_Caller(job, n);
        for (int ph = 1; ph <= job.kvc.Nph; ++ph) {
            if (job.phase.In_Pattern(ph, n).Contribution == 0) continue;
            const Stfac_Codes& c = job.stfac.phase[std::size_t(ph - 1)];
            const int npr = job.phase.In_Pattern(ph, n).Npr;
            if (!Profile_Code_Served(caller, npr)) {
                const std::string served = std::string(caller == C::Time_Of_Flight      ? "time-of-flight"
                                                       : caller == C::Energy_Dispersive ? "energy-dispersive"
                                                                                        : "constant-wavelength") +
                                           " profile (" + Served_Codes(Caller_Beam(caller)) + ")";
                WRITE_MESSAGE(job, " => Phase#" + LTCX_Format::Fmt_I(ph, 3) + " (Npr =" + LTCX_Format::Fmt_I_Wide(npr, 4) +
                                       ") has no " + served + " in pattern#" + LTCX_Format::Fmt_I(n, 3));
                WRITE_KVC_PLACE(job, Kvc_Item::Phase_Pattern, ph, n, "Npr of the phase");
                // A phase's 0 takes the code of the pattern's job line.
                if (npr == job.patt.pattern[std::size_t(n - 1)].Npr)
                    WRITE_KVC_PLACE(job, Kvc_Item::Job, n, 0, "Npr of the pattern");
                refused = true;
                illegal = illegal || !Profile_Code_Valid(npr);
            }
            if (Stfac_Served(caller, c)) continue;
            WRITE_MESSAGE(job, " => Phase#" + LTCX_Format::Fmt_I(ph, 3) + " (Jbt =" + LTCX_Format::Fmt_I_Wide(c.Jbt, 4) +
                                   ") cannot be calculated in pattern#" + LTCX_Format::Fmt_I(n, 3) + " (" +
                                   std::string(Caller_Name(caller)) + ")");
            place(ph);
            refused = true;
        }
    }
    if (illegal) STOP_WARNING(job, " Illegal profile function request", true);
    if (refused) STOP_WARNING(job, " Structure type or profile not available for this kind of pattern", true);
}

namespace {

// A species of the control file that no atom takes (no atom type with its
// label, case ignored) changes nothing: the user is told, with its line.
void Warn_Unused_Species(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const int nsc = std::min(std::abs(p.Nsc), N_SPE);
    int atoms = 0;
    for (int ph = 1; ph <= job.kvc.Nph; ++ph) atoms += job.phase.phase[std::size_t(ph - 1)].Nat;
    atoms = std::min(atoms, NATS);
    for (int k = 1; k <= nsc; ++k) {
        bool used = false;
        for (int a = 1; a <= atoms && !used; ++a)
            used = std::abs(job.formf.ISPC(a, 1, n)) == k || std::abs(job.formf.ISPC(a, 2, n)) == k;
        if (used) continue;
        const std::string line = " => W A R N I N G : the scattering-factor species " + job.formf.Species(k, n).SYMB +
                                 " of pattern#" + LTCX_Format::Fmt_I(n, 3) + " is the type of no atom: it is not used";
        job.run.Out(7) << line << '\n';
        WRITE_MESSAGE(job, line);
        WRITE_KVC_PLACE(job, Kvc_Item::Scattering, n, k);
    }
}

}  // namespace

void SETUP_SCATTERING_DATA(Job_State& job, int (*anomalous_index)(const Job_State& job, int phase, int pattern)) {
    const int npatt = job.dims.NumPATT;
    for (int n = 1; n <= npatt; ++n) {
        LOAD_PATTERN_SPECIES(job, n);
    }
    for (int n = 1; n <= npatt; ++n) {
        const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
        for (int ph = 1; ph <= job.kvc.Nph; ++ph) {
            // Profile matching has no structure factor, but for the start
            // of a phase that lists its atoms.
            const int aj = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
            if (aj == 3 || (aj == 2 && job.phase.phase[std::size_t(ph - 1)].Nat <= 0)) continue;
            const int jtyp = std::abs(job.phase.In_Pattern(ph, n).Jtyp);
            // A phase that takes no part in the pattern read no intensity
            // file for it: the pattern's own wavelength.
            const int iwave = job.phase.In_Pattern(ph, n).Contribution != 0
                                  ? anomalous_index(job, ph, n)
                                  : job.setup.pattern[std::size_t(n - 1)].Anomalous_Index;
            if (aj == 2)
                MATCHING_SCATT_FACTORS(job, n, ph, std::abs(p.Nsc), iwave, jtyp, false);
            else
                SET_SCATT_FACTORS(job, n, ph, job.phase.phase[std::size_t(ph - 1)].Nat, std::abs(p.Nsc), iwave, jtyp);
        }
        Warn_Unused_Species(job, n);
    }
    CHECK_STFAC_SERVICE(job);
}

}  // namespace Korvel
