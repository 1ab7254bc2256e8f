/*
 * Checks the single-crystal agreement factors in two ways: number by number, and as printed text.
 * A keyword file supplies reflections, reader statistics and expected factors; Load puts one such
 * table into a fresh job, and Intint_Agreement must then reproduce the factors for every weighting
 * scheme listed. A small hand-made job covers zero denominators and missing degrees of freedom.
 * The last test runs RFACT_INTINT with listing and summary open and compares all the text with a
 * stored golden file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "single_crystal/intint.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Intint_Job;

// One named table of the data file. The expected values are keyed first by the weighting scheme
// Iwg and then by the factor's name, so one set of reflections serves several schemes.
struct Reference_Table {
    struct Row {
        int h, k, l, ivk, cod;
        double fo, sigma, ff, t;
    };
    std::vector<Row> rows;
    std::map<std::string, double> stat;
    std::map<int, std::map<std::string, double>> expect;
};

// Each line is dispatched on its first word, and lines with other keywords are passed over. A
// table line only sets the name under which the following refl, stat and expect lines are filed,
// so it must come before them. A file that cannot be opened gives an empty map.
std::map<std::string, Reference_Table> Read_Tables() {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/intint_agreement.txt");
    std::map<std::string, Reference_Table> all;
    std::string line, name;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "table") s >> name;
        if (key == "refl") {
            Reference_Table::Row r{};
            s >> r.h >> r.k >> r.l >> r.ivk >> r.fo >> r.sigma >> r.ff >> r.cod >> r.t;
            all[name].rows.push_back(r);
        }
        if (key == "stat") {
            std::string k;
            double v;
            s >> k >> v;
            all[name].stat[k] = v;
        }
        if (key == "expect") {
            int iwg;
            std::string k;
            double v;
            s >> iwg >> k >> v;
            all[name].expect[iwg][k] = v;
        }
    }
    return all;
}

const std::array<double, 6> Cell{5.0, 6.0, 7.0, 90, 90, 90};

// The table's reflections with their calculated values as the cycle leaves
// them (FF, CORR 1); the reader's statistics; the scale refined.
void Load(Intint_Job& t, const Reference_Table& tab, bool flipping) {
    Job_State& job = t.job;
    // Jbt and Itypdata are set as a pair: 10 with 2 for flipping ratios, 2 with 0 for the f2
    // table.
    job.stfac.phase[0].Jbt = flipping ? 10 : 2;
    Int_Phase_Data& d = job.int_data.At(1, 1);
    d.Itypdata = flipping ? 2 : 0;
    job.phase.In_Pattern(1, 1).RMub = 2.0f;
    // Only the f2 table is compared for main and satellite reflections separately, so only this
    // case gets a propagation vector, to which the ivk of a row refers.
    if (!flipping) {
        job.phase.phase[0].Nvk = 1;
        job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}};
    }
    t.Param(Phase_Slot::Scale) = 0.8f;
    // Makes one parameter refined, which counts against Nobs in the degrees of freedom of Chi2.
    t.Refine_Param(1, 1);
    job.patt.pattern[0].Wght = {0.1f, 0.5f, 2.0f, 3.0f, 4.0f, 0.4f};
    for (const auto& r : tab.rows) {
        // Add returns the reflection's own index; Row turns it into the row of the shared
        // reflection arrays, whose pattern column is 0 here.
        const int j = t.Add(r.h, r.k, r.l, float(r.fo), float(r.sigma), r.cod);
        t.FF(j) = float(r.ff);
        job.work.refl.CORR(t.Row(j), 0) = 1.0f;
        job.work.refl.IHKL(t.Row(j), 0) = r.ivk;
        job.work.refl.REFS(t.Row(j), 3, 0) = float(r.t);
    }
    // A statistic that the table does not list counts as 0, so each table needs to name only those
    // that apply to it.
    auto st = [&](const char* k) { return tab.stat.count(k) ? float(tab.stat.at(k)) : 0.0f; };
    d.Nobs = int(st("Nobs"));
    d.SumF2 = st("SumF2"), d.SumF = st("SumF"), d.SumF2main = st("SumF2main"), d.SumFmain = st("SumFmain");
    d.SumF2sat = st("SumF2sat"), d.SumFsat = st("SumFsat"), d.SumFR = st("SumFR"), d.SumFRw = st("SumFRw");
}

TEST(Rfact_Intint, FactorsOfFiftyReflectionsAgainstNumpy) {
    const auto tables = Read_Tables();
    // Stops the test here when the file was not found or is incomplete; the lookups by name below
    // would otherwise throw.
    ASSERT_EQ(tables.size(), 2u);
    for (const bool flipping : {false, true}) {
        const Reference_Table& tab = tables.at(flipping ? "flip" : "f2");
        for (const auto& entry : tab.expect) {
            // Named copies, not a structured binding: the lambda below takes `want`.
            const int iwg = entry.first;
            const auto& want = entry.second;
            SCOPED_TRACE(std::string(flipping ? "flip " : "f2 ") + std::to_string(iwg));
            // A new job for each scheme, so that nothing stored by one evaluation can influence
            // the next.
            Intint_Job t{"P 1", Cell, {}};
            Load(t, tab, flipping);
            t.job.patt.pattern[0].Iwg = iwg;
            const Intint_Factors f = Intint_Agreement(t.job, 1, 1, 2, 1);
            // The tolerance is relative above 1 and absolute below: an expected 50 allows 0.001,
            // an expected 0.2 allows 0.00002. A key absent from the table throws and so fails the
            // test.
            auto near = [&](const char* key, double got) {
                const double w = want.at(key);
                EXPECT_NEAR(got, w, 2e-5 * std::max(1.0, std::abs(w))) << key;
            };
            near("RF2", f.RF2);
            near("RF2w", f.RF2w);
            near("Chi2", f.Chi2);
            EXPECT_EQ(f.neff, int(want.at("Neff")));
            if (flipping) {
                near("RFlip", f.RFlip);
                near("RFlipW", f.RFlipW);
                continue;
            }
            near("RF", f.RF);
            // The third and fourth characters choose the member: RF2w_main has '2' and 'w',
            // RF2_main has '2' without 'w', and RF_main has no '2'. The satellite names on the
            // next line follow the same pattern.
            for (const char* k : {"RF2_main", "RF_main", "RF2w_main"}) near(k, k[2] == '2' && k[3] == 'w' ? f.RF2w_main : k[2] == '2' ? f.RF2_main : f.RF_main);
            for (const char* k : {"RF2_sat", "RF_sat", "RF2w_sat"}) near(k, k[2] == '2' && k[3] == 'w' ? f.RF2w_sat : k[2] == '2' ? f.RF2_sat : f.RF_sat);
            // Stored for the cycle and the control-file writer.
            EXPECT_FLOAT_EQ(t.job.cycle.Phase_Chi2(1, 1), float(f.Chi2));
            EXPECT_FLOAT_EQ(t.job.cycle.phase_r.RBRAGG[0], float(f.RF2));
        }
    }
}

// Empty denominators give 0 and Chi2 divides by at least 1, with one warning.
TEST(Rfact_Intint, ZeroDenominatorsAndNoDegreeOfFreedom) {
    Intint_Job t{"P 1", Cell, {}};
    // The recorder must be in place before the first evaluation, or the warning counted at the end
    // would be missed.
    auto* hooks = Testing::Record_Messages(t.job);
    t.job.stfac.phase[0].Jbt = 2;
    t.Refine_Param(1, 1);
    const int j = t.Add(1, 0, 0, 10.0f, 1.0f);
    t.FF(j) = 12.0f;
    t.job.work.refl.CORR(t.Row(j), 0) = 1.0f;
    t.job.int_data.At(1, 1).Nobs = 1;   // one observation, one parameter
    // The second pass repeats the evaluation on the same job, to show that the factors stay the
    // same and the warning is not given again.
    for (int c = 0; c < 2; ++c) {
        const Intint_Factors f = Intint_Agreement(t.job, 1, 1, 2, 1);
        EXPECT_EQ(f.RF2, 0.0);
        EXPECT_EQ(f.RF, 0.0);
        EXPECT_FLOAT_EQ(float(f.Chi2), 4.0f);   // (10 - 12)^2 / max(1, 0)
        // The weighted factor is positive although SumF2 and SumF were left unset, so it does not
        // take the zero-denominator branch.
        EXPECT_GT(f.RF2w, 0.0);
    }
    int warnings = 0;
    for (const auto& l : hooks->lines) warnings += l.find("Chi2 divided by 1") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// The report blocks of the per-cycle and the final call, as the listing,
// the summary and the screen receive them.
TEST(Rfact_Intint, ReportBlocks) {
    // Declared ahead of the jobs, so it is destroyed after them and their files.
    Testing::Temp_Folder dir{"rfact"};
    struct Case {
        const char* name;
        int itypdata, ipow;
    } cases[] = {{"f2", 0, 0}, {"powder", 0, 2}, {"flip", 2, 0}};
    std::string all;
    for (const Case& c : cases) {
        Intint_Job t{"P 1", Cell, {}};
        // Listing and summary are both opened before the report calls, which write to them.
        auto* hooks = t.cj->Open_Listing();
        OPEN_RUN_FILE(t.job, 3, 0, 1);   // the summary
        t.job.stfac.phase[0].Jbt = c.itypdata == 2 ? 10 : 2;
        Int_Phase_Data& d = t.job.int_data.At(1, 1);
        d.Itypdata = c.itypdata;
        d.iPow = c.ipow;
        t.job.phase.In_Pattern(1, 1).RMub = 3.0f;
        const float fo[3] = {100.0f, 50.0f, 1.5f}, fc[3] = {90.0f, 55.0f, 1.4f};
        for (int i = 0; i < 3; ++i) {
            // The flipping case replaces the intensities by ratios: observed 1.1, 1.2, 1.3 against
            // calculated 1.11, 1.22, 1.33.
            const int j = t.Add(1, i, 0, c.itypdata == 2 ? 1.0f + 0.1f * float(i + 1) : fo[i], c.itypdata == 2 ? 0.01f : 2.0f);
            t.FF(j) = c.itypdata == 2 ? 1.0f + 0.11f * float(i + 1) : fc[i];
            t.job.work.refl.CORR(t.Row(j), 0) = 1.0f;
        }
        // The sums are set by hand to match the rows. For intensities the weak third one (1.5 with
        // sigma 2) is left out: 100 + 50 = 150, and 10 + sqrt(50) for the square roots. For ratios
        // all three count: 0.1 + 0.2 + 0.3 = 0.6 for the departures from 1, and 1.1 + 1.2 + 1.3 =
        // 3.6 for SumFR.
        d.Nobs = c.itypdata == 2 ? 3 : 2;
        d.SumF2 = c.itypdata == 2 ? 0.6f : 150.0f;
        d.SumF = c.itypdata == 2 ? 0.6f : 10.0f + std::sqrt(50.0f);
        d.SumFR = 3.6f;
        d.SumFRw = 0.0f;
        // The two calls differ only in the fourth argument and append to the same outputs, so
        // their order is part of the golden text.
        RFACT_INTINT(t.job, 1, 1, 0, 1);
        RFACT_INTINT(t.job, 1, 1, 1, 1);
        // The files must be closed before they are read back, or buffered text could be missing.
        t.job.run.files.Close_All(true);
        all += std::string("=== ") + c.name + " listing\n" + Testing::Read_File("job.out") + "=== summary\n" +
               Testing::Read_File("job.sum") + "=== screen\n";
        for (const auto& l : hooks->lines) all += l + "\n";
    }
    const std::string golden = std::string(KORVEL_TEST_DATA) + "/rfact_intint_blocks.txt";
    // With the variable set, the golden file is rewritten first, so the comparison below then
    // checks the new text against itself. The temporary stream closes at the end of this
    // statement, before the file is read.
    if (std::getenv("KORVEL_WRITE_GOLDEN")) std::ofstream(golden) << all;
    EXPECT_EQ(all, Testing::Read_File(golden));
}

}  // namespace
}  // namespace Korvel
