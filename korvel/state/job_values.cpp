/*
 * Binds references to the job-wide values held in job.kvc, so that editors work on them in place,
 * and keeps a copy of that whole table to put back.
 */
#include "state/job_values.hpp"

#include "state/job_state.hpp"
#include "state/run_scalars.hpp"

namespace Korvel {

namespace {
template <class Values, class Scalars>
Values Bound_To(Scalars& k) {
    // Binding is by position, in the order of Job_Values_Of: two int fields swapped here would
    // still compile.
    return {k.Title, k.Nph, k.Kvc, k.Dum, k.Ias, k.Nre, k.Cry, k.Opt, k.Aut,
            k.Mat,   k.NLI, k.Sym, k.Rpa, k.Sho, k.Num_Refined};
}
}  // namespace

Job_Values Job_Values_In(Job_State& job) { return Bound_To<Job_Values>(job.kvc); }
Job_Values_Held Job_Values_In(const Job_State& job) { return Bound_To<Job_Values_Held>(job.kvc); }

Job_Values_Kept::Job_Values_Kept(const Job_State& job) : kept_(std::make_unique<const Run_Scalars>(job.kvc)) {}
Job_Values_Kept::~Job_Values_Kept() = default;
void Job_Values_Kept::Put_Back(Job_State& job) const { job.kvc = *kept_; }

}  // namespace Korvel
