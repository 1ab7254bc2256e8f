// Whole single-crystal refinements through RUN_JOB (the job of sx_job.hpp):
// the refined model, the final files, a missing intensity file and a twin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "run/run_job.hpp"
#include "run/tests/sx_job.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/entry_points.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Slurp;
using Testing::Sx_Fixture;
using Testing::Write_Sx_Job;

// The fixture returned by the job writer holds the reference model and the observation count, so
// the checks compare the run's tables with those values and take their tolerances from the
// deviations the run itself reports.
TEST(Single_Crystal_Run, RefinesCctbxIntensitiesFromADisplacedModel) {
    Testing::Temp_Folder dir{"sx_run"};
    const Sx_Fixture fx = Write_Sx_Job(false);
    const auto& atoms = fx.atoms;
    const int nobs = fx.nobs;
    ASSERT_EQ(atoms.size(), 12u);

    auto job = std::make_unique<Job_State>();
    auto* hooks = Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    // An empty final output leaves only the results of the cycles to be checked here; the files
    // written at the end have their own test.
    job->entry_points.EXPUT = [](Job_State&, int) {};
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::finished);
    std::string said;
    for (const auto& l : hooks->lines) said += l + "\n";
    // Fatal on purpose: after a stopped run the tables read below would not hold a refined model.
    // The joined console lines show where it stopped.
    ASSERT_EQ(job->run.stop_text, "") << said;
    EXPECT_LT(job->cycle.phase_r.RBRAGG[0], 2.0f);
    // The window has two sides, so a fit that looks far too good fails as well as a poor one.
    EXPECT_GT(job->int_data.At(1, 1).Chi2, 0.5f);
    EXPECT_LT(job->int_data.At(1, 1).Chi2, 2.0f);
    EXPECT_EQ(job->int_data.At(1, 1).Nref, nobs);
    // cctbx's model within 3 standard deviations.
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        const double want[4] = {atoms[j].x, atoms[j].y, atoms[j].z, atoms[j].b};
        for (int q = 1; q <= 4; ++q) {
            // The table index counts atoms and parameters from 1 while the fixture counts from 0:
            // j = 0 with q = 4 compares the first atom's b, want[3].
            const std::size_t i = Atom_Tables::Index(int(j) + 1, q);
            const int num = job->atoms.number[i];
            // The parameter number is used as an index into the deviations just below, so it must
            // be positive first.
            ASSERT_GT(num, 0);
            const double sd = job->work.param.SVALX(std::size_t(num));
            // The small constant keeps the tolerance above zero if a deviation is zero; a
            // deviation of 0.0004 allows 0.001201.
            EXPECT_NEAR(job->atoms.value[i], want[q - 1], 3 * sd + 1e-6) << atoms[j].label << " " << q;
        }
    }
}



// The job sx through RUN_JOB with the whole final output; the messages
// go to the test's output when the run stops.
std::unique_ptr<Job_State> Run_Sx() {
    auto job = std::make_unique<Job_State>();
    auto* hooks = Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    // The check is not fatal because gtest's ASSERT macros need a function returning void; callers
    // therefore assert on stop_text themselves before using the job.
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::finished);
    if (!job->run.stop_text.empty())
        for (const auto& l : hooks->lines) std::cout << l << '\n';
    return job;
}

TEST(Single_Crystal_Run, FinalOutputWritesListingsSortedListAndBadReflections) {
    Testing::Temp_Folder dir{"sx_final"};
    const Sx_Fixture fx = Write_Sx_Job(true);
    // Taken before the run, which rewrites sx.kvc; the kept .old file must equal this text at the
    // end.
    const std::string kvc_before = Slurp("sx.kvc");
    const auto job = Run_Sx();
    ASSERT_EQ(job->run.stop_text, "");
    for (const auto& p : job->run.pending) EXPECT_NE(p, "INTINT_LISTINGS");

    // The listing: one table line per reflection under the heading.
    const std::string out = Slurp("sx.out");
    // The search text spans a line break, so the two heading lines must follow each other
    // directly.
    const std::size_t head = out.find(" => F2cal= scale*Corr*F2\n   h   k   l ivk   cod      F2obs");
    ASSERT_NE(head, std::string::npos);
    // The sorted list: every counted reflection, by ascending sin(theta)/lambda.
    std::ifstream prf("sx.prf");
    std::string l;
    std::getline(prf, l);
    EXPECT_EQ(l, " single-crystal refinement of cctbx intensities");
    std::getline(prf, l);
    EXPECT_EQ(l.substr(0, 13), " Sinthet/lamb");
    int lines = 0;
    // Starts below any possible sin(theta)/lambda, so the first row passes; equal neighbours are
    // allowed.
    double last = -1.0;
    while (std::getline(prf, l)) {
        // The value is read from the first 12 columns; a row without a number there throws and
        // fails the test.
        const double s = std::stod(l.substr(0, 12));
        EXPECT_GE(s, last) << l;
        last = s;
        ++lines;
    }
    EXPECT_EQ(lines, job->int_data.At(1, 1).Nobs);
    // Without this, an empty list and a zero Nobs would satisfy the equality above.
    EXPECT_GT(lines, fx.nobs / 2);
    // The bad reflections: above 0.6 of the largest |delta/sigma|.
    std::ifstream bad("sx_bad_refl.hkl");
    std::vector<std::string> b;
    while (std::getline(bad, l)) b.push_back(l);
    // Six heading lines come first, so seven lines mean at least one reflection and the loop below
    // has something to check.
    ASSERT_GE(b.size(), 7u);
    EXPECT_EQ(b[0], "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
    EXPECT_EQ(b[2], "  => KVC-file:sx.kvc");
    // With a largest value of 5 the limit is 3, and rows of 3.2 and -3.2 both qualify, since the
    // sign is dropped.
    const double limit = 0.6 * job->int_data.MAX_DELTA_SIGMA;
    for (std::size_t i = 6; i < b.size(); ++i) EXPECT_GT(std::abs(std::stod(b[i].substr(48, 14))), limit) << b[i];
    // The control file is written back with the refined values, the old one kept.
    EXPECT_NE(Slurp("sx.kvc"), kvc_before);
    EXPECT_EQ(Slurp("sx.kvc.old"), kvc_before);
}


TEST(Single_Crystal_Run, MissingIntensityFileStopsAndKeepsEarlierFiles) {
    Testing::Temp_Folder dir{"sx_missing"};
    Write_Sx_Job(true);
    // Only the intensities go; the control file stays, so the stop must name sx.int.
    std::remove("sx.int");
    // Recognisable contents show whether the failed run replaced or emptied any of these files.
    for (const char* name : {"sx.prf", "sx_bad_refl.hkl", "sx.kvc.old"}) std::ofstream(name) << "earlier " << name << "\n";
    const std::string kvc_before = Slurp("sx.kvc");
    auto job = std::make_unique<Job_State>();
    Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::failed);
    EXPECT_NE(job->run.stop_text.find("sx.int"), std::string::npos) << job->run.stop_text;
    EXPECT_EQ(Slurp("sx.kvc"), kvc_before);
    for (const char* name : {"sx.prf", "sx_bad_refl.hkl", "sx.kvc.old"})
        EXPECT_EQ(Slurp(name), std::string("earlier ") + name + "\n");
}


TEST(Single_Crystal_Run, TwinnedJobRefinesTheDomainFraction) {
    Testing::Temp_Folder dir{"sx_twin"};
    const Sx_Fixture fx = Write_Sx_Job(true, true);
    const auto job = Run_Sx();
    ASSERT_EQ(job->run.stop_text, "");
    EXPECT_EQ(job->int_data.At(1, 1).Nref, fx.nobs);
    auto value = [&](int q) { return job->phase_params.value[Phase_Params::Index(1, q, 1)]; };
    // The parameter number links a value to its deviation, as for the atoms.
    auto sd = [&](int q) { return job->work.param.SVALX(std::size_t(job->phase_params.number[Phase_Params::Index(1, q, 1)])); };
    // A deviation of 0.001 allows about 0.0043 here: 3 * 1.414 * 0.001 + 0.0001.
    EXPECT_NEAR(value(Phase_Slot::Bover), 0.7, 3 * std::sqrt(2.0) * sd(Phase_Slot::Bover) + 1e-4);
    EXPECT_NEAR(value(Phase_Slot::Scale), 1.0, 3 * std::sqrt(2.0) * sd(Phase_Slot::Scale) + 1e-4);
    // Both domains carry the same noisy observation, which the weights count
    // twice: the true scatter is sqrt(2) times the sigma the cycles report.
    const double wide = 3.0 * std::sqrt(2.0);
    for (std::size_t j = 0; j < fx.atoms.size(); ++j) {
        const double want[4] = {fx.atoms[j].x, fx.atoms[j].y, fx.atoms[j].z, fx.atoms[j].b};
        for (int q = 1; q <= 4; ++q) {
            const std::size_t i = Atom_Tables::Index(int(j) + 1, q);
            EXPECT_NEAR(job->atoms.value[i], want[q - 1], wide * job->work.param.SVALX(std::size_t(job->atoms.number[i])) + 1e-6)
                << fx.atoms[j].label << " " << q;
        }
    }
    EXPECT_NE(Slurp("sx.prf").find(" Sinthet/lamb"), std::string::npos);
    EXPECT_NE(Slurp("sx_bad_refl.hkl").find("  => KVC-file:sx.kvc"), std::string::npos);
    // The .old file stands for the starting control file, so a difference shows that new values
    // were written back.
    EXPECT_NE(Slurp("sx.kvc"), Slurp("sx.kvc.old"));
}

}  // namespace
}  // namespace Korvel
