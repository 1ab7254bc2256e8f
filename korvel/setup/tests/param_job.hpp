// A job of the largest shape for the parameter names: 16 phases of every
// kind that changes a stem, 830 atoms, 80 patterns of four abscissae.
#pragma once

#include <memory>
#include <string>

#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

inline void Set_Phase_Kinds(Job_State& job, int ph, int jbt, int isy = 0, int hel = 0) {
    Stfac_Codes& c = job.stfac.phase[std::size_t(ph - 1)];
    c.Jbt = jbt;
    c.Isy = isy;
    c.Hel = hel;
}

// Labels mix plain ones with labels that hold stems ("X_", "RGB_"), so a
// parser that takes a stem from the label is caught.
inline std::string Full_Job_Label(int i) {
    static const char* base[] = {"Fe", "X_", "RGB_", "Ox", "Z"};
    return base[i % 5] + std::to_string(i);
}

inline std::unique_ptr<Job_State> Full_Name_Job() {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.kvc.Nph = NPHT;
    j.dims.NumPATT = NPATT;
    static const int jbt[NPHT] = {0, 1, 10, -1, -10, 4, -4, 5, -5, -6, -6, 0, 2, -1, 1, 0};
    int atom = 0;
    for (int ph = 1; ph <= NPHT; ++ph) {
        Phase_Entry& pe = j.phase.phase[std::size_t(ph - 1)];
        pe.Nat = ph <= 14 ? 52 : 51;
        Set_Phase_Kinds(j, ph, jbt[ph - 1], ph == 13 ? -2 : 0, ph == 13 || ph == 14 ? 2 : 0);
        for (int i = 1; i <= pe.Nat; ++i) {
            ++atom;
            j.atoms.Label[std::size_t(atom - 1)] = Full_Job_Label(i);
            j.atoms.N_t[std::size_t(atom - 1)] = i % 6;
            // Structure type -6: spherical moments in phase 11, Cartesian in 10.
            j.atoms.value[Atom_Tables::Index(atom, 12)] = ph == 11 ? 1.5f : 1.0f;
        }
        pe.N_Domains = ph % 2 == 0 ? 2 : 0;
        pe.Nvk = ph % 3;
        j.profile.phase[std::size_t(ph - 1)].ModS = ph % 2 == 1 ? 101 : 2;
        if (ph % 4 == 0) {
            pe.Furth = 3;
            j.modes.phase[std::size_t(ph - 1)].Further_Param_Labels = {"GM1a", "GM2b", "M3c"};
        }
        if (ph == 6) {
            pe.Furth = 2;
            j.profile.phase[std::size_t(ph - 1)].TLS_Labels = {"T11", "L22"};
        }
        for (int n = 1; n <= NPATT; ++n) {
            Phase_Pattern_Entry& e = j.phase.In_Pattern(ph, n);
            e.Irf = (ph + n) % 5 == 0 ? 4 : 0;
            static const int npr[] = {5, 6, 7, 11, 12};
            e.Npr = npr[(ph + n) % 5];
            e.Nsp_Ref = ph % 3;
        }
    }
    static const int uni[] = {0, 1, 2, 10};
    for (int n = 1; n <= NPATT; ++n) j.patt.pattern[std::size_t(n - 1)].Uni = uni[(n - 1) % 4];
    return job;
}

}  // namespace Korvel::Testing
