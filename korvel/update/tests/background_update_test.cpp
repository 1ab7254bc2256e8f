// The background lines of the global block by background kind, the keyword
// lines of every series coefficient, the additional profiles, and the
// transforming coefficients reset with a warning.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "math/fixed_format.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/global_job.hpp"

namespace Korvel {
namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;

// Runs the global update of one pattern for different background kinds and compares the listing,
// the summary and the keyword file with text rebuilt from the slot values. A test first picks the
// kind and fills slots, then updates, and then searches the texts. Finish does the update, closes
// the keyword file and loads the three texts in that order, so expectations on out, sum and rpa
// hold only after it. The transforming-coefficient test calls Update itself, because it runs
// several cases on one job.
struct Background_Job : Testing::Global_Slots {
    std::string out, sum, rpa;
    Background_Job() {
        job.kvc.Rpa = 1;
        OPEN_RUN_FILE(job, 4, 0, 1);
    }
    // Splits the signed kind into magnitude and sign: -5 gives Nba 5 with Nba_Sign -1, and 0 gets
    // sign +1.
    void Kind(int nba) {
        P().Nba = nba < 0 ? -nba : nba;
        P().Nba_Sign = nba < 0 ? -1 : 1;
    }
    void Finish() {
        Update();
        // Closed before job.rpa is read back from disk, so the text holds what the update wrote.
        CLOSE_RUN_FILE(job, 2);
        out = Out();
        sum = Sum();
        rpa = Testing::Read_File("job.rpa");
    }
    // The rows of slots first .. last as the listing and the summary give them.
    std::string Out_Rows(int first, int last, int w, int d) {
        std::string s;
        // Value, shift and deviation. The last two are fixed at zero, so these rows fit only slots
        // that were not refined. V(k) is read after the update.
        for (int k = first; k <= last; ++k) s += "     " + Fmt_G(V(k), w, d) + Fmt_G(0.0f, w, d) + Fmt_G(0.0f, w, d) + '\n';
        return s;
    }
    std::string Sum_Rows(int first, int last, int w, int d) {
        std::string s;
        // The summary row has no shift column and is indented by 29 blanks.
        for (int k = first; k <= last; ++k) s += std::string(29, ' ') + Fmt_G(V(k), w, d) + Fmt_G(0.0f, w, d) + '\n';
        return s;
    }
};

struct Background_Update_Test : ::testing::Test, Background_Job {};

TEST_F(Background_Update_Test, LinesByKind) {
    struct Case {
        int nba;
        bool points_refined;
        const char *out_head, *sum_head;
        int last_slot;                 // rows from slot 14 to this one (13: none)
        // One BACK and SIGM pair stands for six coefficients: the 24 slots of kind -5 (14 to 37)
        // make four pairs.
        const char* keywords;          // the keyword lines, in order
    };
    const char* poly = " => Background Polynomial Parameters ==>";
    const char* points = " => Background Parameters (linear interpolation)  ==>";
    // Polynomial kinds list their slots in blocks of six, while background points list Nba of
    // them: 3 ends at slot 16 and -8 at 13 + 8 = 21. A null heading means that nothing about the
    // background is listed, as for points that are not refined. Some listing and summary headings
    // differ by one blank, hence two texts per case.
    for (const Case c : {
             Case{0, false, poly, poly, 19, "BACK SIGM "},
             Case{-3, false, poly, poly, 25, "BACK SIGM BACK SIGM "},
             Case{-4, false, " =>  Cosine Fourier Background Parameters ==>",
                  " => Cosine Fourier Background Parameters ==>", 31, "BACK SIGM BACK SIGM BACK SIGM "},
             Case{-5, false, " =>  Chebychev Polynomials Background Parameters ==>",
                  " => Chebychev Polynomials Background Parameters ==>", 37,
                  "BACK SIGM BACK SIGM BACK SIGM BACK SIGM "},
             Case{3, false, nullptr, nullptr, 13, ""},
             Case{3, true, points, points, 16, ""},
             Case{-8, true, points, points, 21, ""},
             Case{-2, false, nullptr, nullptr, 13, ""},
         }) {
        SCOPED_TRACE(c.nba);
        // A fresh job per case keeps rows and slot values of an earlier kind out of the searches.
        auto b = std::make_unique<Background_Job>();
        b->Kind(c.nba);
        b->P().Bkg_Refined = c.points_refined;
        // Each slot gets its own value, 140.125 in slot 14 up to 400.125 in slot 40, so a row can
        // be told by its number. The filling goes past slot 37, the highest last_slot, so that the
        // slot after the last row also has a value that would be noticed.
        for (int k = 14; k <= 40; ++k) b->V(k) = 10.0f * float(k) + 0.125f;
        b->Finish();
        // Background points have their own columns.
        const bool points_kind = c.nba > 0 || c.nba < -5;
        const int w = points_kind ? 15 : 12, d = points_kind ? 6 : 5;
        if (c.out_head) {
            EXPECT_NE(b->out.find(c.out_head + ("\n" + b->Out_Rows(14, c.last_slot, w, d))), std::string::npos)
                << b->out;
            EXPECT_NE(b->sum.find(c.sum_head + ("\n" + b->Sum_Rows(14, c.last_slot, w, d))), std::string::npos)
                << b->sum;
            // No row beyond the last slot.
            EXPECT_EQ(b->out.find(Fmt_G(b->V(c.last_slot + 1), w, d)), std::string::npos);
        } else {
            EXPECT_EQ(b->out.find("Background"), std::string::npos) << b->out;
        }
        std::string keys;
        std::istringstream lines(b->rpa);
        for (std::string line; std::getline(lines, line);) {
            // The first five characters, blank included, identify a keyword line. Other keywords
            // are skipped, so the collected string shows the order of the background lines alone.
            const std::string key = line.substr(0, 5);
            if (key == "BACK " || key == "SIGM ") keys += key;
        }
        EXPECT_EQ(keys, c.keywords) << b->rpa;
    }
}

TEST_F(Background_Update_Test, ChebyshevKeywordLinesHoldEveryCoefficient) {
    Kind(-5);
    // Slots 14 to 37 become parameters 1 to 24 with zero shift, so the values stay as set. Slot
    // 16, for example, holds 8.0 with variance 0.0016, and its SIGM entry is the root, 0.04.
    for (int k = 14; k <= 37; ++k) Refine(k, k - 13, 0.5f * float(k), 0.0f, 0.0001f * float(k));
    Finish();
    for (int r = 0; r < 4; ++r) {
        std::string back = "BACK ", sigm = "SIGM ";
        for (int k = 14 + 6 * r; k < 20 + 6 * r; ++k) {
            back += Fmt_G(0.5f * float(k), 12, 4);
            sigm += Fmt_G(std::sqrt(0.0001f * float(k)), 12, 4);
        }
        // Searched as one string: the SIGM line has to follow its own BACK line directly.
        EXPECT_NE(rpa.find(back + '\n' + sigm + '\n'), std::string::npos) << r << '\n' << rpa;
    }
}

TEST_F(Background_Update_Test, DebyeTableAfterThePolynomial) {
    Kind(-1);
    // The table pairs slot 26 + i with slot 32 + i, so its first row shows 1.0 beside 2.5.
    for (int i = 0; i < 6; ++i) {
        V(26 + i) = 1.0f + float(i);
        V(32 + i) = 2.5f + float(i);
    }
    Finish();
    const auto p = out.find(" => Background Polynomial Parameters ==>");
    const auto d = out.find("\n => Background Debye-Parameters ==>\n\n"
                            "     Bc       DBc       SBc           d       Dd        Sd\n\n"
                            "    1.0000    0.0000    0.0000      2.5000    0.0000    0.0000\n");
    ASSERT_NE(p, std::string::npos);
    ASSERT_NE(d, std::string::npos) << out;
    EXPECT_LT(p, d);
    EXPECT_NE(sum.find("      Bc        SBc            d       Sd\n\n"
                       "    1.0000    0.0000      2.5000    0.0000\n"),
              std::string::npos)
        << sum;
    EXPECT_NE(rpa.find("BACQ "), std::string::npos);
    EXPECT_NE(rpa.find("BACD "), std::string::npos);
}

TEST_F(Background_Update_Test, AdditionalProfilesListedNotKept) {
    Kind(3);
    P().MORE = 2;
    P().Nadd_Back = 3;
    // Four slots are filled but Nadd_Back is 3. Slot 394 holds 1.0, which would show up in the
    // listing if the loop over the profiles ran one too far.
    for (int k = 391; k <= 394; ++k) V(k) = float(k - 390) * 0.25f;
    Finish();
    const char* head = " => Additional background coefficients (linear combination of user-given profiles)\n";
    std::string rows;
    for (int k = 391; k <= 393; ++k) rows += "     " + Fmt_F(V(k), 15, 6) + Fmt_F(0.0f, 15, 6) + Fmt_F(0.0f, 15, 6) + '\n';
    EXPECT_NE(out.find(head + rows + '\n'), std::string::npos) << out;
    // Heading and first row only; the summary drops the shift column here too.
    EXPECT_NE(sum.find(head + std::string(29, ' ') + Fmt_F(0.25f, 15, 6) + Fmt_F(0.0f, 15, 6) + '\n'),
              std::string::npos)
        << sum;
    EXPECT_EQ(out.find(Fmt_F(1.0f, 15, 6)), std::string::npos);   // slot 394 is not a profile of this job
    EXPECT_EQ(rpa.find("BACK"), std::string::npos);
}

TEST_F(Background_Update_Test, TransformingCoefficientRepairs) {
    struct Case {
        const char* what;
        float c, d;
        bool refined;
        float c_after, d_after, c_sigma, d_sigma;
        int warnings;
    };
    // A refined c of 0.15 or d of -3.5 is reset to 0 with deviation 0.9999, while 0.1 and 3.0 are
    // kept with their own deviation, the root of 0.01. The other coefficient of the pair is left
    // alone, and an unrefined one is not reset even at 0.15.
    for (const Case t : {Case{"c runs away", 0.15f, 1.0f, true, 0.0f, 1.0f, 0.9999f, 0.1f, 1},
                         Case{"c not refined stays", 0.15f, 1.0f, false, 0.15f, 1.0f, 0.0f, 0.0f, 0},
                         Case{"d runs away", 0.05f, -3.5f, true, 0.05f, 0.0f, 0.1f, 0.9999f, 1},
                         Case{"both inside", 0.1f, 3.0f, true, 0.1f, 3.0f, 0.1f, 0.1f, 0}}) {
        SCOPED_TRACE(t.what);
        Kind(1);
        hooks->messages.clear();
        // The job is shared by the cases, so the marks and messages of the previous update are
        // cleared first.
        uc.recorded.assign(uc.recorded.size(), 0);
        V(Global_Slot::Bck_0) = 1.0f;
        V(Global_Slot::Bck(1)) = 0.0f;
        if (t.refined) {
            Refine(16, 1, t.c, 0.0f, 0.01f);
            Refine(17, 2, t.d, 0.0f, 0.01f);
        } else {
            V(Global_Slot::Bck(2)) = t.c;
            V(Global_Slot::Bck(3)) = t.d;
            // The previous case left these slots tied to parameters 1 and 2; number 0 makes them
            // unrefined again.
            job.globals.number[Pattern_Globals::Index(Global_Slot::Bck(2), 1)] = 0;
            job.globals.number[Pattern_Globals::Index(Global_Slot::Bck(3), 1)] = 0;
        }
        Update();
        EXPECT_NEAR(V(Global_Slot::Bck(2)), t.c_after, 1e-6f);
        EXPECT_NEAR(V(Global_Slot::Bck(3)), t.d_after, 1e-6f);
        EXPECT_FLOAT_EQ(C(Global_Slot::Bck(2)), 1.0f);  // the multipliers stay
        int warnings = 0;
        for (const auto& m : hooks->messages) warnings += m.find("Background transforming coefficient") != std::string::npos;
        EXPECT_EQ(warnings, t.warnings);
        // The deviations of a, b, c and d in one line. The first two are zero because a and b are
        // not refined here.
        const std::string sigmas = Fmt_F(0.0f, 14, 5) + Fmt_F(0.0f, 14, 5) + Fmt_F(t.c_sigma, 14, 5) +
                                   Fmt_F(t.d_sigma, 14, 5) + "\n \n";
        EXPECT_NE(Sum().rfind(sigmas), std::string::npos) << Sum();
        if (t.refined) {
            // The parameter must record the value after the reset, not the one that ran away. VALX
            // is indexed by the parameter number itself, unlike VX, which starts at 0.
            EXPECT_NEAR(job.work.param.VALX(1), t.c_after, 1e-6f);
            EXPECT_NEAR(job.work.param.VALX(2), t.d_after, 1e-6f);
        }
    }
    const std::string out = Out();
    EXPECT_NE(out.find("\n => Background transforming coefficients ==>\n          " + Fmt_F(1.0f, 16, 6)),
              std::string::npos)
        << out;
    EXPECT_NE(Sum().find("\n => Background transforming coefficients  ==>\n\n"
                         "         a/Sa          b/Sb          c/Sc          d/Sd \n\n"),
              std::string::npos);
    // The listing has gathered the four cases, and two of them reset a coefficient.
    EXPECT_EQ(Count(out, " ----> Warning! Background transforming coefficient "), 2);
    CLOSE_RUN_FILE(job, 2);
    EXPECT_NE(Testing::Read_File("job.rpa").find("BACT " + Fmt_G(1.0f, 12, 4)), std::string::npos);
}

}  // namespace
}  // namespace Korvel
