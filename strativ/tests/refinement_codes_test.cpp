// Refinement codes turned into numbers and multipliers, the list of refined
// items, and refined values put into the model by name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "strativ_test_support.hpp"

using namespace Strativ_Test;

namespace {

// Follows a refinement code from the input to its effect on the model. A code becomes a number,
// shared by items that move together, and a multiplier, the pair held in Numbered; the numbered
// items then form a list of names, numbers and values, through which refined values reach the
// model. Some tests fill the job's tables by hand, others read an edited copy of the Clay() text.
// Numbering comes before the list is built, and the input is transferred to the model before
// values are applied. Later tests write a model out and read it back, and check the residuals of a
// small pattern.
struct Numbered {
    int number;
    float multiplier;
};

// Codes on the globals 1.. of a fresh job, numbered; the numbers and
// multipliers they get and the number of free parameters.
std::vector<Numbered> Number(std::vector<float> codes, int& n_free) {
    auto job = std::make_unique<Strativ::Strativ_Job>();
    job->tables.n_global_par = int(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) job->tables.global_par_code[i] = codes[i];
    // EXPECT, not ASSERT: gtest's fatal checks return without a value and so do not compile in a
    // function that returns a vector.
    EXPECT_TRUE(Strativ::Number_Refinement_Codes(*job));
    n_free = job->tables.n_free;
    // Numbering overwrites each code with its multiplier, so global_par_code now holds the second
    // result: 12.00 goes in and 2.0 comes out.
    std::vector<Numbered> out;
    for (std::size_t i = 0; i < codes.size(); ++i)
        out.push_back({job->tables.global_par_number[i], job->tables.global_par_code[i]});
    return out;
}

}  // namespace

TEST(RefinementCodes, NumbersMultipliersGapsAndAutomaticNumbers) {
    struct Case {
        std::vector<float> codes;
        std::vector<Numbered> expected;
        int n_free;
    };
    // Explicit numbers are taken first, automatic ones fill the lowest free numbers, and a gap
    // that remains is closed by moving the highest number down. So 51, 11, 1 starts with numbers 5
    // and 1, gives the automatic code 2 and moves 5 to 3, which leaves 1 to 3 without a hole and
    // n_free at 3.
    const Case cases[] = {
        {{21.0f}, {{1, 1.0f}}, 1},  // 2 moves into the gap 1
        {{11.0f, 21.0f, 12.0f}, {{1, 1.0f}, {2, 1.0f}, {1, 2.0f}}, 2},
        {{21.0f, -30.5f, 11.0f}, {{2, 1.0f}, {3, -0.5f}, {1, 1.0f}}, 3},
        {{21.0f, -30.5f}, {{2, 1.0f}, {1, -0.5f}}, 2},  // 3 closes the gap 1
        {{31.0f, 1.0f}, {{2, 1.0f}, {1, 1.0f}}, 2},     // 1 takes gap 1, 3 moves to 2
        {{1.0f, 1.0f}, {{1, 1.0f}, {2, 1.0f}}, 2},      // as if 11.00 and 21.00
        {{0.0005f, -1.0f, 1.5f, 2.0f}, {{0, 0.0005f}, {1, -1.0f}, {2, 0.5f}, {3, 1.0f}}, 3},
        {{10.0f}, {{1, 0.0f}}, 1},  // number 1, multiplier 0
        {{0.0f, 0.0f}, {{0, 0.0f}, {0, 0.0f}}, 0},
        {{51.0f, 11.0f, 1.0f}, {{3, 1.0f}, {1, 1.0f}, {2, 1.0f}}, 3},
    };
    for (const Case& c : cases) {
        int n_free = -1;
        const std::vector<Numbered> got = Number(c.codes, n_free);
        EXPECT_EQ(n_free, c.n_free) << c.codes[0];
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].number, c.expected[i].number) << "case " << c.codes[0] << " item " << i;
            EXPECT_NEAR(got[i].multiplier, c.expected[i].multiplier, 1e-6)
                << "case " << c.codes[0] << " item " << i;
        }
    }
}

TEST(RefinementCodes, ListByNumberThenGroupWithNames) {
    auto job = std::make_unique<Strativ::Strativ_Job>();
    Strativ::Strativ_Job& j = *job;
    // The globals are 17 fixed ones, then the Chebyshev coefficients, then the background scales,
    // so index 18 is the second coefficient and 19 the first scale.
    j.tables.n_global_par = 17 + 2 + 1;
    j.input.n_cheb = 2, j.input.n_bgr_patterns = 1;
    auto& v = j.tables.global_par_value;
    auto& c = j.tables.global_par_code;
    v[0] = 1.5f, c[0] = 11.0f;     // Scale_Factor
    v[10] = 2.46f, c[10] = 21.0f;  // cell_a
    v[11] = 2.47f, c[11] = 21.0f;  // cell_b
    v[18] = 7.0f, c[18] = 41.0f;   // ChebCoeff_02
    v[19] = 0.5f, c[19] = 51.0f;   // Bkg_Scale_01
    j.input.n_fund_layers = 1, j.input.layer_n_atoms[0] = 3;
    // The indices run layer, atom, quantity, but the name puts the atom first: [0][2][0] is
    // pos_x0301, atom 3 of layer 1. Transition names keep the index order, so [0][1][0] is
    // alpha0102.
    j.tables.atom_par_value[0][2][0] = 0.25f, j.tables.atom_par_code[0][2][0] = 31.0f;  // pos_x0301
    j.input.n_layers = 2;
    j.tables.trans_par_value[0][1][0] = 0.3f, j.tables.trans_par_code[0][1][0] = 31.0f;  // alpha0102
    ASSERT_TRUE(Strativ::Number_Refinement_Codes(j));
    ASSERT_EQ(j.tables.n_free, 5);
    ASSERT_TRUE(Strativ::BUILD_REFINED_LIST(j, j.tables.n_free));
    // Sorted by number, and within number 3 the atom comes before the transition. ChebCoeff_02 is
    // a global but stands after both, since its number is 4.
    const char* names[] = {"Scale_Factor", "cell_a",       "cell_b",      "pos_x0301",
                           "alpha0102",    "ChebCoeff_02", "Bkg_Scale_01"};
    const int numbers[] = {1, 2, 2, 3, 3, 4, 5};
    ASSERT_EQ(j.input.n_refined, 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(j.tables.ref_name[std::size_t(k)], names[k]);
        EXPECT_EQ(j.input.ref_number[std::size_t(k)], numbers[k]) << names[k];
    }
    // A free parameter has one starting value even when several items share it, so cell_b's 2.47
    // replaces cell_a's 2.46. The name kept for the parameter follows the same item, in a field of
    // 40 characters.
    EXPECT_EQ(j.input.free_value[1], 2.47f);  // the last item of number 2
    EXPECT_EQ(j.calc.lsq_state.nampar[1].substr(0, 6), "cell_b");
    EXPECT_EQ(j.calc.lsq_state.nampar[1].size(), 40u);
    EXPECT_EQ(j.input.free_value[2], 0.3f);  // the transition comes after the atom
}

TEST(RefinementCodes, MoreItemsThanTheListHoldsAreRefused) {
    auto job = std::make_unique<Strativ::Strativ_Job>();
    job->input.n_fund_layers = 1, job->input.layer_n_atoms[0] = 70;
    // Code 1.0 asks for an automatic number, so the 70 x 5 quantities get one each, 350 free
    // parameters. Numbering accepts them; it is the list that enforces the limit of 300.
    for (int a = 0; a < 70; ++a)
        for (int k = 0; k < 5; ++k) job->tables.atom_par_code[0][std::size_t(a)][std::size_t(k)] = 1.0f;
    ASSERT_TRUE(Strativ::Number_Refinement_Codes(*job));
    EXPECT_EQ(job->tables.n_free, 350);
    EXPECT_FALSE(Strativ::BUILD_REFINED_LIST(*job, job->tables.n_free));
    EXPECT_EQ(job->error_message, "ERROR: 350 refined items; at most 300 can be refined");
}

TEST(RefinementCodes, ASimulationNumbersAtomsButNoGlobals) {
    // Two codes are set, one on z of atom 2 and one on cell_a. Clay() describes a simulation, so
    // the cell's code is passed over and one item is left.
    Read_Job r(Edit(Edit(Clay(), "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n   0.00 0.00 0.00 0.00 0.00",
                         "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n   0.00 0.00 1.00 0.00 0.00"),
                    "   0.00 0.00 0.00 0.00\nSYMM", "   1.0 0.00 0.00 0.00\nSYMM"));
    ASSERT_TRUE(r.ok) << r->error_message;
    ASSERT_EQ(r->input.n_refined, 1);
    EXPECT_EQ(r->tables.ref_name[0], "pos_z0201");
    EXPECT_EQ(r->calc.lsq_state.np, 0);  // no least-squares state in a simulation
}

TEST(RefinedValues, TransferKeepsUnitsAndApplyReachesEveryName) {
    Read_Job r(Clay());
    ASSERT_TRUE(r.ok);
    Strativ::Strativ_Job& j = *r;
    Strativ::TRANSFER_INPUT_TO_MODEL(j);
    EXPECT_NEAR(j.model.cell_gamma, 2.0943951, 1e-6);
    EXPECT_EQ(j.model.atom_pos[0][1][0], double(1.0f / 3.0f));  // fractions until the engine scales them
    EXPECT_EQ(j.model.C11[1][0], double(0.01f));
    EXPECT_EQ(j.model.point_group, "6/MMM");
    j.sfc.n_atom_types = 1;  // a model that reached the refinement has atom types
    // Clay() has two layers, but the atom names below reach layer 3, so both layer counts are
    // raised.
    j.input.n_fund_layers = 3, j.model.n_layers = 3;
    // Each reader returns its quantity in the unit of the input: degrees for the angle, and
    // fractions for the positions, which APPLY_REFINED_VALUES stores multiplied by 2 pi. The
    // digits of a name are not always those of the field: FW_31 is read from C13.
    const std::vector<std::pair<std::string, std::function<double(const Strativ::Strativ_Job&)>>> targets = {
        {"Scale_Factor", [](auto& s) { return s.input.Scale_Factor; }},
        {"U", [](auto& s) { return s.model.u; }},
        {"V", [](auto& s) { return s.model.v; }},
        {"W", [](auto& s) { return s.model.w; }},
        {"x", [](auto& s) { return s.model.x; }},
        {"Dg", [](auto& s) { return s.model.Dg; }},
        {"Dl", [](auto& s) { return s.model.Dl; }},
        {"zero_shift", [](auto& s) { return s.input.zero_shift; }},
        {"sycos", [](auto& s) { return s.input.sycos; }},
        {"sysin", [](auto& s) { return s.input.sysin; }},
        {"cell_a", [](auto& s) { return s.model.cell_a; }},
        {"cell_b", [](auto& s) { return s.model.cell_b; }},
        {"cell_c", [](auto& s) { return s.model.cell_c; }},
        {"cell_gamma", [](auto& s) { return s.model.cell_gamma * 180.0 / s.model.pi; }},
        {"num_layers", [](auto& s) { return s.model.l_cnt; }},
        {"diameter_a", [](auto& s) { return s.model.diameter_a; }},
        {"diameter_b", [](auto& s) { return s.model.diameter_b; }},
        {"ChebCoeff_07", [](auto& s) { return s.input.cheb_coeff[6]; }},
        {"Bkg_Scale_02", [](auto& s) { return s.input.bgr_scale[1]; }},
        {"pos_x0203", [](auto& s) { return s.model.atom_pos[2][1][0] / s.model.pi2; }},
        {"pos_y0203", [](auto& s) { return s.model.atom_pos[2][1][1] / s.model.pi2; }},
        {"pos_z0203", [](auto& s) { return s.model.atom_pos[2][1][2] / s.model.pi2; }},
        {"Biso0203", [](auto& s) { return s.model.atom_Biso[2][1]; }},
        {"Occ0203", [](auto& s) { return s.model.atom_occ[2][1]; }},
        {"alpha0102", [](auto& s) { return s.model.alpha_ij[0][1]; }},
        {"tx0102", [](auto& s) { return s.model.R_ij[0][1][0]; }},
        {"ty0102", [](auto& s) { return s.model.R_ij[0][1][1]; }},
        {"tz0102", [](auto& s) { return s.model.R_ij[0][1][2]; }},
        {"FW_110102", [](auto& s) { return s.model.C11[0][1]; }},
        {"FW_220102", [](auto& s) { return s.model.C22[0][1]; }},
        {"FW_330102", [](auto& s) { return s.model.C33[0][1]; }},
        {"FW_120102", [](auto& s) { return s.model.C12[0][1]; }},
        {"FW_310102", [](auto& s) { return s.model.C13[0][1]; }},
        {"FW_230102", [](auto& s) { return s.model.C23[0][1]; }},
    };
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // APPLY_REFINED_VALUES changes the job in place, so every target starts from a new copy
        // and j stays the reference for the comparison below.
        auto copy = std::make_unique<Strativ::Strativ_Job>(j);
        copy->input.n_refined = 1;
        copy->tables.ref_name[0] = targets[k].first;
        // Each target gets a different value, exact in float: cell_gamma, at k = 13, gets 13.125
        // degrees, held in the model as about 0.22907 radians.
        const float value = 0.125f + float(k);
        const float values[1] = {value};
        Strativ::APPLY_REFINED_VALUES(*copy, values);
        EXPECT_NEAR(targets[k].second(*copy), value, 1e-5 * value) << targets[k].first;
        // Only that quantity changed: every other target keeps its value.
        for (std::size_t q = 0; q < targets.size(); ++q)
            if (q != k) {
                EXPECT_EQ(targets[q].second(*copy), targets[q].second(j))
                    << targets[k].first << " moved " << targets[q].first;
            }
    }
    // pos_z0203 leaves the same atom of another layer and the next atom alone.
    auto copy = std::make_unique<Strativ::Strativ_Job>(j);
    copy->input.n_refined = 1, copy->tables.ref_name[0] = "pos_z0203";
    const float half[1] = {0.5f};
    Strativ::APPLY_REFINED_VALUES(*copy, half);
    EXPECT_NEAR(copy->model.atom_pos[2][1][2], 0.5 * 6.283185307179586, 1e-12);
    EXPECT_EQ(copy->model.atom_pos[0][1][2], j.model.atom_pos[0][1][2]);
    EXPECT_EQ(copy->model.atom_pos[2][2][2], j.model.atom_pos[2][2][2]);
    // An unknown name and an empty list change nothing.
    copy->tables.ref_name[0] = "nothing_here";
    Strativ::APPLY_REFINED_VALUES(*copy, half);
    copy->input.n_refined = 0;
    Strativ::APPLY_REFINED_VALUES(*copy, half);
}

TEST(RefinedValues, ConstraintGroupsFollowTheirMultipliers) {
    // Two occupancies on one number with 1 and -1 keep their sum; a multiplier
    // 0 keeps its value: the final application after a fit.
    Read_Job r(Edit(Edit(Clay(), "ATOM C 1 0.0 0.0 0.0 1.0 1.0\n   0.00 0.00 0.00 0.00 0.00",
                         "ATOM C 1 0.0 0.0 0.0 1.0 0.6\n   0.00 0.00 0.00 20.00 11.00"),
                    "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n   0.00 0.00 0.00 0.00 0.00",
                    "ATOM C 2 1/3 2/3 0.0 1.0 0.4\n   0.00 0.00 0.00 0.00 -11.00"));
    ASSERT_TRUE(r.ok) << r->error_message;
    Strativ::Strativ_Job& j = *r;
    Strativ::TRANSFER_INPUT_TO_MODEL(j);
    j.sfc.n_atom_types = 1;
    ASSERT_EQ(j.input.n_refined, 3);  // Occ0101, Occ0201 (number 1), Biso0101 (number 2, multiplier 0)
    const float shift[2] = {0.15f, 3.0f};
    // A shift belongs to a number, not to an item, and numbers count from 1, hence the - 1. Number
    // 1 moves by 0.15: 0.6 + 0.15 = 0.75 and 0.4 - 0.15 = 0.25. Number 2 moves by 3, but its
    // multiplier 0 leaves Biso0101 at 1.
    for (int k = 0; k < j.input.n_refined; ++k)
        j.input.ref_value[std::size_t(k)] +=
            j.input.ref_multiplier[std::size_t(k)] * shift[j.input.ref_number[std::size_t(k)] - 1];
    Strativ::APPLY_REFINED_VALUES(j, j.input.ref_value);
    EXPECT_NEAR(j.model.atom_occ[0][0], 0.75, 1e-6);
    EXPECT_NEAR(j.model.atom_occ[0][1], 0.25, 1e-6);
    EXPECT_NEAR(j.model.atom_occ[0][0] + j.model.atom_occ[0][1], 1.0, 1e-6);
    EXPECT_EQ(j.model.atom_Biso[0][0], 1.0);
}

namespace {

// The model of a job as the run leaves it (positions carrying 2 pi),
// written as a new input file.
std::string Written_Back(Read_Job& job) {
    // The transfer leaves positions as fractions and the prescaling then multiplies them by 2 pi,
    // so the order matters. The writer has to divide that factor out again, and the caller's job
    // keeps the scaled positions.
    Strativ::TRANSFER_INPUT_TO_MODEL(*job);
    Strativ::PRESCALE_POSITIONS(*job);
    std::ostringstream file;
    Strativ::WRITE_INPUT_FILE(*job, file);
    return file.str();
}

}  // namespace

TEST(NewInputFile, WritesExplicitCodesAndReadsBackToTheSameModel) {
    // Cell a and b on number 2 and on number 3 with -0.5, automatic numbers
    // on two transition values, a refinement run.
    std::string text = Edit(Clay(), "CELL 2.46 2.46 6.70 120.0\n   0.00 0.00 0.00 0.00\n",
                            "CELL 2.46 2.46 6.70 120.0\n   21.00 -30.50 0.00 0.00\n");
    text = Edit(text, "LT 0.7 0 0 1\n   0.00 0.00 0.00 0.00\n", "LT 0.7 0 0 1\n   1.0 0.00 0.00 1.0\n");
    text = Edit(text, "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n", "ATOM C 2 1/3 2/3 0.25 1.0 1.0\n");
    text = Edit(text, "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE obs.dat 2.0 11.0\n"
                "FFORMAT XYSIGMA\nBGRCHEB 2\n10 3\n0 0\n");
    Read_Job first(text);
    ASSERT_TRUE(first.ok) << first.console.str() << first->error_message;
    const std::string written = Written_Back(first);
    // A written code is 10 times the number plus the size of the multiplier, with the multiplier's
    // sign: 3 and -0.5 give -30.50, and further down 4 and 1.0 give 41.00.
    EXPECT_NE(written.find("\n Cell      2.460000    2.460000    6.700000      120.00\n"
                           "              21.00      -30.50        0.00        0.00\n"),
              std::string::npos)
        << written;
    // The automatic codes carry the numbers they were given: 11 is the
    // scale, so the two transition values follow after the cell's 2 and 3.
    EXPECT_NE(written.find("\nLT     0.700000    0.000000    0.000000    1.000000\n          41.00        0.00        0.00       51.00\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(" Atom C           2   0.33333   0.66667   0.25000   1.00000   1.00000\n"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("POWDER"), std::string::npos);

    Read_Job again(written);
    ASSERT_TRUE(again.ok) << again.console.str() << again->error_message;
    Strativ::TRANSFER_INPUT_TO_MODEL(*again);
    const Strativ::STACK_MODEL &a = first->model, &b = again->model;
    EXPECT_NEAR(b.cell_gamma, a.cell_gamma, 1e-6);
    EXPECT_EQ(b.n_layers, a.n_layers);
    EXPECT_EQ(again->input.n_refined, first->input.n_refined);
    EXPECT_EQ(again->tables.n_free, first->tables.n_free);
    for (int k = 0; k < first->input.n_refined; ++k) {
        EXPECT_EQ(again->tables.ref_name[std::size_t(k)], first->tables.ref_name[std::size_t(k)]);
        EXPECT_EQ(again->input.ref_number[std::size_t(k)], first->input.ref_number[std::size_t(k)]);
        EXPECT_FLOAT_EQ(again->input.ref_multiplier[std::size_t(k)], first->input.ref_multiplier[std::size_t(k)]);
    }
    for (int i = 0; i < a.n_layers; ++i)
        for (int j = 0; j < a.n_layers; ++j) {
            EXPECT_NEAR(b.alpha_ij[std::size_t(i)][std::size_t(j)], a.alpha_ij[std::size_t(i)][std::size_t(j)], 1e-6);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(b.R_ij[std::size_t(i)][std::size_t(j)][std::size_t(c)],
                            a.R_ij[std::size_t(i)][std::size_t(j)][std::size_t(c)], 1e-6);
        }
    // Compared with a literal, because the positions in a still carry 2 pi while those in b were
    // only transferred. Positions have five decimals in the file: 0.25 survives them, but 1/3
    // becomes 0.33333, off by 3.3e-6 and outside this tolerance.
    EXPECT_NEAR(b.atom_pos[0][1][2], 0.25, 1e-6);
    EXPECT_NEAR(again->input.cheb_coeff[1], 3.0f, 1e-6);
}

TEST(Residuals, ChebyshevOverTheWholeRangeExcludedPointsAndAgreement) {
    auto job = std::make_unique<Strativ::Strativ_Job>();
    Strativ::Strativ_Job& j = *job;
    auto& pat = j.data.observed_pattern;
    pat.npts = 5;
    pat.x = {10, 20, 30, 40, 50};
    pat.y = {12, 14, 16, 18, 20};
    // These values act as variances: a residual is the difference divided by their square root,
    // here 2.
    pat.sigma = {4, 4, 4, 4, 4};
    j.engine.broad_spectrum.assign(std::size_t(Strativ::Max_Spectrum), 0.0);
    for (int i = 0; i < 5; ++i) j.engine.broad_spectrum[std::size_t(i)] = 1.0 + i;
    j.input.Scale_Factor = 2.0f;
    j.input.cheb_given = true, j.input.n_cheb = 3;
    j.input.cheb_coeff[0] = 10, j.input.cheb_coeff[1] = 1, j.input.cheb_coeff[2] = 0.5f;
    // The region begins exactly at the fourth point's x of 40, and that point is left out, so the
    // lower bound is inclusive.
    j.data.n_excluded = 1, j.data.excluded_low[0] = 40, j.data.excluded_high[0] = 45;
    j.tables.n_free = 1;
    std::vector<float> fvec(5, 0.0f);
    float chi2 = 0, R = 0;
    Strativ::CALC_RESIDUALS(j, pat, fvec, chi2, R);
    // u = 2 (x - 30)/(50 - 10); b = c1 + c2 cos 2t + c3 cos 3t with t = acos u.
    std::vector<double> want;
    for (int i = 0; i < 5; ++i) {
        const double t = std::acos((pat.x[std::size_t(i)] - 30.0) / 20.0);
        want.push_back(2.0 * (1.0 + i) + 10 + std::cos(2 * t) + 0.5 * std::cos(3 * t));
        // ycalc is filled at the excluded point too: there t = pi/3, the background is 10 - 0.5 -
        // 0.5 = 9 and the total 2 x 4 + 9 = 17.
        EXPECT_NEAR(pat.ycalc[std::size_t(i)], want.back(), 1e-5) << i;
    }
    double sy = 0, sd = 0, s2 = 0;
    for (int i : {0, 1, 2, 4}) {
        const double d = pat.y[std::size_t(i)] - want[std::size_t(i)];
        sy += pat.y[std::size_t(i)], sd += std::fabs(d), s2 += d * d / 4;
        EXPECT_NEAR(fvec[std::size_t(i)], d / 2, 1e-5);
    }
    EXPECT_EQ(fvec[3], 0.0f);  // inside the excluded region
    // Over the four kept points the differences are -0.5, 0, 1 and -1.5 and the observed sum is
    // 62, so R = 100 x 3 / 62, about 4.84.
    EXPECT_NEAR(R, 100 * sd / sy, 1e-4);
    // The divisor counts all five points, the excluded one too, less the one free parameter: 0.875
    // / 4 = 0.21875.
    EXPECT_NEAR(chi2, s2 / (5 - 1), 1e-5);
    EXPECT_FLOAT_EQ(j.refine.main_area_pct, 100.0f);
}

TEST(NewInputFile, EighteenLayerTypesReadBack) {
    // Layer 1 and 17 copies of it; from every layer to the next one with
    // probability 1, the last back to the first.
    std::string text = Clay();
    text = Edit(text, "NLAYERS 2\n", "NLAYERS 18\n");
    std::string layers = "LAYER 2 = 1\n";
    for (int i = 3; i <= 18; ++i) layers += "LAYER " + std::to_string(i) + " = 1\n";
    text = Edit(text, "LAYER 2 = 1\n", layers);
    // 12 is the length of the heading with its line end, so t0 lies just past it; the text from
    // there up to CALCULATION is replaced below.
    const std::size_t t0 = text.find("TRANSITIONS\n") + 12, t1 = text.find("CALCULATION\n");
    std::string transitions;
    for (int i = 1; i <= 18; ++i)
        for (int j = 1; j <= 18; ++j) {
            // The successor counted from 1: layer 3 gives 4, and 18 wraps round to 1.
            const bool next = j == i % 18 + 1;
            transitions += std::string("LT ") + (next ? "1.0" : "0.0") + " 0.01 0.02 1.0\n" +
                           (i == 3 && j == 4 ? "   21.00 0.00 -30.50 0.00\n" : "   0.00 0.00 0.00 0.00\n");
        }
    text = text.substr(0, t0) + transitions + text.substr(t1);
    Read_Job first(text);
    ASSERT_TRUE(first.ok) << first.console.str() << first->error_message;
    std::ostringstream file(Written_Back(first));
    EXPECT_NE(file.str().find(" NLAYERS   18\n"), std::string::npos);
    EXPECT_NE(file.str().find(" LAYER 18 =  1\n"), std::string::npos);  // I3 fields above 9
    EXPECT_NE(file.str().find(" LAYER 2 = 1\n"), std::string::npos);    // I2 fields up to 9
    Read_Job again(file.str());
    ASSERT_TRUE(again.ok) << again.console.str() << again->error_message;
    Strativ::TRANSFER_INPUT_TO_MODEL(*again);
    EXPECT_EQ(again->model.n_layers, 18);
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j)
            EXPECT_NEAR(again->model.alpha_ij[std::size_t(i)][std::size_t(j)], j == (i + 1) % 18 ? 1.0 : 0.0, 1e-6);
    EXPECT_EQ(again->input.n_refined, first->input.n_refined);
    // Numbers 2 and 3 leave 1 free, so 3 moves down to 1 and two parameters remain, also when the
    // written codes are read.
    EXPECT_EQ(again->tables.n_free, 2);
}
