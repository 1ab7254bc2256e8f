// The job-wide values of the control file (the title and the flags of its
// job and output lines) as the programs that edit control files reach them:
// by references that a function of state/job_values.cpp binds, not through
// the table that holds them (state/run_scalars.hpp). A field added to that
// table, a new row of the job's line, rebuilds none of the editors' sources
// but the few that take it by name.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

namespace Korvel {

struct Job_State;
struct Run_Scalars;

template <bool Const>
struct Job_Values_Of {
    template <class T>
    using Ref = std::conditional_t<Const, const T&, T&>;
    Ref<std::string> Title;
    Ref<int> Nph;          // number of phases
    Ref<int> Kvc;          // rewrite of the control file
    Ref<int> Dum, Ias, Nre;
    Ref<int> Cry;          // run mode: |Cry| 3 annealing, 2 Monte Carlo, else cycles
    Ref<int> Opt, Aut;
    Ref<int> Mat, NLI, Sym, Rpa, Sho;
    Ref<int> Num_Refined;  // the count of the "Number of refined parameters" line
};
using Job_Values = Job_Values_Of<false>;
using Job_Values_Held = Job_Values_Of<true>;

Job_Values Job_Values_In(Job_State& job);
Job_Values_Held Job_Values_In(const Job_State& job);

// All the job's values as they were when kept, to put back when an edit is
// refused as a whole.
class Job_Values_Kept {
public:
    explicit Job_Values_Kept(const Job_State& job);
    ~Job_Values_Kept();
    void Put_Back(Job_State& job) const;

private:
    std::unique_ptr<const Run_Scalars> kept_;
};

}  // namespace Korvel
