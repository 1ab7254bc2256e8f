// The editors' view of the job's values binds each name to the member of
// the same name, and to the place the row of that name on the job's lines
// gives, so a dialog that sets a flag through it sets what the writer writes.
#include "state/job_values.hpp"

#include <gtest/gtest.h>

#include <string>

#include "state/job_state.hpp"
#include "state/kvc_layout.hpp"
#include "state/run_scalars.hpp"

namespace Korvel {
namespace {

TEST(JobValues, EachNameIsTheMemberAndTheRowOfThatName) {
    Job_State job;
    Run_Scalars& k = job.kvc;
    const Job_Values v = Job_Values_In(job);
    const Job_Values_Held h = Job_Values_In(static_cast<const Job_State&>(job));
    struct Case {
        const char* name;
        int* member;
        int& view;
        const int& held;
    };
    const Case cases[] = {
        {"Nph", &k.Nph, v.Nph, h.Nph}, {"Kvc", &k.Kvc, v.Kvc, h.Kvc}, {"Dum", &k.Dum, v.Dum, h.Dum},
        {"Ias", &k.Ias, v.Ias, h.Ias}, {"Nre", &k.Nre, v.Nre, h.Nre}, {"Cry", &k.Cry, v.Cry, h.Cry},
        {"Opt", &k.Opt, v.Opt, h.Opt}, {"Aut", &k.Aut, v.Aut, h.Aut}, {"Mat", &k.Mat, v.Mat, h.Mat},
        {"NLI", &k.NLI, v.NLI, h.NLI}, {"Sym", &k.Sym, v.Sym, h.Sym}, {"Rpa", &k.Rpa, v.Rpa, h.Rpa},
        {"Sho", &k.Sho, v.Sho, h.Sho}, {"Num_Refined", &k.Num_Refined, v.Num_Refined, h.Num_Refined},
    };
    int rows = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(&c.view, c.member) << c.name;
        EXPECT_EQ(&c.held, c.member) << c.name;
        for (Kvc_Block block : {Kvc_Block::Job_Line, Kvc_Block::Output_Flags})
            if (const Kvc_Field* f = Kvc_Field_Named(block, c.name); f && f->holder == Kvc_Holder::Job) {
                EXPECT_EQ(Kvc_Place(job, *f, 1).integer, c.member) << c.name;
                ++rows;
            }
    }
    EXPECT_GE(rows, 10);  // the flags of the job's line and of the output line
    EXPECT_EQ(&v.Title, &k.Title);
    EXPECT_EQ(&h.Title, &k.Title);
}

TEST(JobValues, KeptValuesArePutBackWhole) {
    Job_State job;
    job.kvc.Title = "kept", job.kvc.Nph = 3, job.kvc.NCY = 7, job.kvc.Eps = 0.25f;
    const Run_Scalars before = job.kvc;
    const Job_Values_Kept kept(job);
    job.kvc.Title = "edited", job.kvc.Nph = 1, job.kvc.NCY = 2, job.kvc.Eps = 0.5f, job.kvc.Lsq_Flag = 1;
    kept.Put_Back(job);
    EXPECT_EQ(job.kvc, before);
}

}  // namespace
}  // namespace Korvel
