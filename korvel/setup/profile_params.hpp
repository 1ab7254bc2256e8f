// Internal to the profile steps of the set-up: the PHASE_PARAMS values and
// codes of one phase in one pattern, by parameter number, and runs of them
// in fixed fields (widened, a blank before, for a value that fills its
// field: a profile parameter of any size a job holds is listed whole).
#pragma once

#include <initializer_list>
#include <string>

#include "math/fixed_format.hpp"
#include "state/job_state.hpp"
#include "state/phase_params.hpp"

namespace Korvel {

struct Profile_Params {
    Job_State& job;
    int p, n;
    float& V(int k) const { return job.phase_params.value[Phase_Params::Index(p, k, n)]; }
    float& C(int k) const { return job.phase_params.code[Phase_Params::Index(p, k, n)]; }
    std::string F(std::initializer_list<int> ks, int w, int d) const {
        std::string s;
        for (int k : ks) s += LTCX_Format::Fmt_F_Wide(V(k), w, d);
        return s;
    }
    std::string Cs(std::initializer_list<int> ks, int w = 8, int d = 3) const {
        std::string s;
        for (int k : ks) s += LTCX_Format::Fmt_F_Wide(C(k), w, d);
        return s;
    }
};

}  // namespace Korvel
