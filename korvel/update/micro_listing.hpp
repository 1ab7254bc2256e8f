// What the blocks of the microstructure and shift-model stage share: the
// slots of one phase in one pattern as value, shift and deviation, the
// three files, and the blocks of the stage in the order it calls them.
#pragma once

#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "state/job_state.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "update/update.hpp"

namespace Korvel {

struct Micro_Listing {
    Job_State& job;
    Update_Cycle& uc;
    const Profile_Slots& ps;
    int pattern, phase;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    std::ostream& rpa = job.run.Out(2);

    float& V(int k) const { return job.phase_params.value[Phase_Params::Index(phase, k, pattern)]; }
    float Shift(int k) const { return ps.shift[std::size_t(k - 1)]; }
    float Sigma(int k) const { return ps.sigma[std::size_t(k - 1)]; }
    bool Rpa() const { return uc.summary_flag && job.kvc.Rpa > 0; }
    // Value, shift and deviation of slots first..last in Fw.d, each triple
    // followed by `gap` blanks.
    std::string Triples(int first, int last, int w, int d, int gap) const {
        std::string s;
        for (int k = first; k <= last; ++k)
            s += LTCX_Format::Fmt_F(V(k), w, d) + LTCX_Format::Fmt_F(Shift(k), w, d) +
                 LTCX_Format::Fmt_F(Sigma(k), w, d) + std::string(std::size_t(gap), ' ');
        return s;
    }
    // The values (or the deviations) of slots first..last in Fw.d.
    std::string Column(int first, int last, int w, int d, bool sigma) const {
        std::string s;
        for (int k = first; k <= last; ++k) s += LTCX_Format::Fmt_F(sigma ? Sigma(k) : V(k), w, d);
        return s;
    }
};

// The blocks of the stage built beside the shift models (shift_models.cpp).
void LIST_PHASE_SHIFTS(const Micro_Listing& m);
void MULTI_AXIAL_ORIENTATION(const Micro_Listing& m);
void LIST_SHIFT_MODEL(const Micro_Listing& m);
void LIST_SPECIAL_REFLECTIONS(const Micro_Listing& m);

}  // namespace Korvel
