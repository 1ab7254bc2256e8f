// The refinement on LM_DERV: a synthetic pattern of a known structure with
// fixed-seed noise refined from shifted values back to the truth; the cell
// forced by each crystal system; restraint rows against their own geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "optimization/lsq.hpp"
#include "pairwell/pairwell_job.hpp"
#include "pairwell/tests/test_jobs.hpp"

namespace Pairwell {
namespace {

namespace SF = LTCX_Structure_Files;
namespace RC = LTCX_Refcodes;

Job Read(const std::string& text) { return Read_Test_Job(text, "fit.lcf"); }

const std::string Rutile_Like =
    "PATTERN_1\nRADIATION X\nPDF_RANGE 1.0 0.02 12.0\nSCALE_FACTOR 1.0\nDAMP 0.02\n"
    "PHASE_1 1.0\nCell 3.9 3.9 4.4 90 90 90\nSpgr P 4/m m m\nDELTAS 0.0 0.5\n"
    "Atom Ti1 Ti 0 0 0 0.4 1.0\nAtom O1 O 0.3 0.3 0 0.7 1.0\nEND\n";

// The job's own G(r) as its observed pattern, sigma 0.01 a point.
void Observe_Its_Own_G(Job& job) {
    auto& pat = job.Patterns[0];
    Compute_PDF_Derivatives(job);
    pat.G_Obs = pat.G_Calc;
    pat.Sum_Abs_G = 0.0f;
    for (const float g : pat.G_Obs) pat.Sum_Abs_G += std::fabs(g);
    pat.Sigma.assign(pat.G_Obs.size(), 0.01f);
    job.Pattern_Active.assign(1, true);
}

// A refined parameter for the field: a new code with multiplier 1.
int Code_For(float value, const char* name) {
    return RC::Append_Refined_Param(value, name, {-1e30f, 1e30f, 0.01f, 0}, 0);
}

// The values of LSQ_CONDITIONS read as list items: a Fortran d exponent
// is an exponent (10.d-7 is 1E-6, not 10); a word that starts with a
// number, a count that is no whole number, NaN are refused at their line.
TEST(Fit, ConditionsReadTheirValuesAsListItems) {
    const auto job_with = [](const std::string& conditions) {
        return "LSQ_CONDITIONS\n" + conditions + "\nEND\n" + Rutile_Like;
    };
    {
        Job job = Read(job_with("MAXCYC 12\nTOL 10.d-7"));
        LTCX_Optimization_LSQ::LSQ_Conditions c;
        std::string message;
        ASSERT_TRUE(Read_Refinement_Instructions(job, c, message, nullptr)) << message;
        EXPECT_EQ(c.max_cycles, 12);
        EXPECT_FLOAT_EQ(c.tol, 1.0e-6f);
    }
    struct Case {
        const char* line;
        const char* message;
    };
    for (const Case& k : {Case{"MAXCYC 12x5", "Unreadable value after maxcyc (fit.lcf, line 2)"},
                          Case{"MAXCYC 12.5", "The value after maxcyc must be a whole number: 12.5 (fit.lcf, line 2)"},
                          Case{"TOL nan", "Unreadable value after tol (fit.lcf, line 2)"},
                          Case{"TOL 1e-5x", "Unreadable value after tol (fit.lcf, line 2)"},
                          Case{"CORRMAX inf", "Unreadable value after corrmax (fit.lcf, line 2)"}}) {
        Job job = Read(job_with(k.line));
        LTCX_Optimization_LSQ::LSQ_Conditions c;
        std::string message;
        EXPECT_FALSE(Read_Refinement_Instructions(job, c, message, nullptr)) << k.line;
        EXPECT_EQ(message, k.message);
    }
}

TEST(Fit, SyntheticPatternRefinesBackToTheTruth) {
    Job job = Read(Rutile_Like);
    auto& pat = job.Patterns[0];
    Compute_PDF_Derivatives(job);
    const float sigma = 0.01f;
    std::mt19937 gen(20261220);
    std::normal_distribution<float> noise(0.0f, sigma);
    pat.G_Obs = pat.G_Calc;
    pat.Sum_Abs_G = 0.0f;
    for (float& g : pat.G_Obs) g += noise(gen), pat.Sum_Abs_G += std::fabs(g);
    pat.Sigma.assign(pat.G_Obs.size(), sigma);
    job.Pattern_Active.assign(1, true);
    // Shifted start: scale, cell a (b follows), Biso of Ti1, delta2, x = y of O1.
    const float truth[5] = {1.0f, 3.9f, 0.4f, 0.5f, 0.3f};
    const float start[5] = {0.9f, 3.93f, 0.6f, 0.3f, 0.305f};
    RC::Allocate_RefCodes_Vectors(5);
    auto& na = job.NA_Params.Par;
    auto code_na = [&](int e, float v, const char* name) {
        na[std::size_t(e)].Value = v;
        na[std::size_t(e)].Code = Code_For(v, name);
        na[std::size_t(e)].Multiplier = 1.0f;
    };
    code_na(NA_Pattern_Entry(job, 0, NA_Scalef), start[0], "Scalef_01");
    code_na(NA_Phase_Entry(job, 0, NA_Cell), start[1], "Cell-a_01");
    auto& ti = job.Asym_Atoms[0].Atom[0];
    ti.Biso_Code = Code_For(start[2], "Biso_Ti1");
    ti.Biso_Mult = 1.0f;
    code_na(NA_Phase_Entry(job, 0, NA_delta2), start[3], "delta2_01");
    auto& o = job.Asym_Atoms[0].Atom[1];
    o.X_Code = {Code_For(start[4], "X_O1"), 0, 0};
    o.X_Code[1] = o.X_Code[0];
    o.X_Mult = {1.0f, 1.0f, 0.0f};
    Apply_Cell_Constraints(job, "v");
    EXPECT_FLOAT_EQ(pat.Scalef, start[0]);
    EXPECT_FLOAT_EQ(job.Cells[0].lengths[1], start[1]);
    EXPECT_FLOAT_EQ(o.X[1], start[4]);
    job.N_Refined = 5;

    const int m = Observation_Count(job), n = 5;
    std::vector<float> v(RC::Vectors.Refined_Value.begin(), RC::Vectors.Refined_Value.begin() + n), sv(static_cast<std::size_t>(n));
    LTCX_Optimization_LSQ::LSQ_Module_State st;
    LTCX_Optimization_LSQ::LSQ_Conditions c;
    c.maxfun = 200;
    c.tol = 1.0e-6f;
    c.nfree = n;
    float chi2 = 0.0f;
    std::string info;
    LTCX_Optimization_LSQ::LM_DERV(
        st,
        [&](int mm, int nn, std::span<const float> x, std::span<float> f, LTCX_Math::Matrix<float>& J, int& iflag) {
            PDF_Model_Function(job, mm, nn, x, f, J, iflag);
        },
        m, c, v, sv, {chi2, info});
    // As the run does: the fit's values and deviations into the model.
    for (int k = 0; k < n; ++k) RC::Vectors.Refined_Value[std::size_t(k)] = v[std::size_t(k)], RC::Vectors.Refined_Sigma[std::size_t(k)] = sv[std::size_t(k)];
    Apply_Cell_Constraints(job, "v");
    const float got[5] = {pat.Scalef, job.Cells[0].lengths[0], ti.Biso, job.Phases[0].delta2, o.X[0]};
    const char* names[5] = {"Scalef", "a", "Biso", "delta2", "x"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(got[k], v[std::size_t(k)], 1e-6f * std::max(1.0f, std::fabs(v[std::size_t(k)]))) << names[k];
        EXPECT_GT(sv[std::size_t(k)], 0.0f) << names[k];
        EXPECT_LT(std::fabs(got[k] - truth[k]), 3.0f * sv[std::size_t(k)] + 1e-6f) << names[k] << " " << got[k]
                                                                                  << " +- " << sv[std::size_t(k)];
    }
    EXPECT_FLOAT_EQ(job.Cells[0].lengths[1], job.Cells[0].lengths[0]);  // tetragonal: b follows a
    EXPECT_NEAR(chi2, 1.0f, 0.1f) << info;
    EXPECT_GT(job.Fit.Iteration_Count, 1);
}

TEST(Fit, EachCrystalSystemForcesItsCell) {
    struct Case {
        const char* group;
        float in[6], out[6];
    } cases[] = {
        {"P 1", {4, 5, 6, 80, 85, 95}, {4, 5, 6, 80, 85, 95}},
        {"P 1 21/c 1", {4, 5, 6, 80, 100, 95}, {4, 5, 6, 90, 100, 90}},
        {"P b c a", {4, 5, 6, 80, 100, 95}, {4, 5, 6, 90, 90, 90}},
        {"P 4/m m m", {4, 5, 6, 80, 100, 95}, {4, 4, 6, 90, 90, 90}},
        {"P 63/m m c", {4, 5, 6, 80, 100, 95}, {4, 4, 6, 90, 90, 120}},
        {"R -3 m", {4, 5, 6, 80, 100, 95}, {4, 4, 6, 90, 90, 120}},
        {"F m -3 m", {4, 5, 6, 80, 100, 95}, {4, 4, 4, 90, 90, 90}},
    };
    for (const auto& cs : cases) {
        // Read on a cell of its group (a reader refuses one the group
        // forbids), then given a cell of no system to force.
        char cell[96];
        std::snprintf(cell, sizeof cell, "Cell %g %g %g %g %g %g", cs.out[0], cs.out[1], cs.out[2], cs.out[3], cs.out[4],
                      cs.out[5]);
        Job job = Read(std::string("PHASE_1 1.0\n") + cell + "\nSpgr " + cs.group +
                       "\nAtom Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nEND\n");
        for (int q = 0; q < 6; ++q) job.NA_Params.Par[std::size_t(NA_Phase_Entry(job, 0, NA_Cell + q))].Value = cs.in[q];
        Apply_Phase_Cell_Constraint(job, 0);
        const auto& c = job.Cells[0];
        for (int q = 0; q < 3; ++q) {
            EXPECT_NEAR(c.lengths[std::size_t(q)], cs.out[q], 1e-5) << cs.group << " length " << q;
            EXPECT_NEAR(c.angles[std::size_t(q)], cs.out[3 + q], 1e-4) << cs.group << " angle " << q;
        }
        EXPECT_NEAR(job.Super_Cells[0].volume, c.volume, 1e-2) << cs.group;
    }
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

// Distance, angle and torsion rows with symmetry codes: values against the metric by
// hand, Jacobian rows against central differences of the residuals.
TEST(Fit, RestraintRowsAndTheirDerivatives) {
    Job job = Read("PHASE_1 1.0\nCell 5 6 7 90 100 90\nSpgr P 1 21/c 1\n"
                   "Atom C1 C 0.10 0.20 0.30 0.5 1.0\nAtom O1 O 0.25 0.15 0.35 0.5 1.0\nAtom N1 N 0.30 0.40 0.20 0.5 1.0\nEND\n");
    auto& atoms = job.Asym_Atoms[0].Atom;
    for (int i = 0; i < 3; ++i) {
        atoms[std::size_t(i)].X_Code = {3 * i + 1, 3 * i + 2, 3 * i + 3};
        atoms[std::size_t(i)].X_Mult = {1, 1, 1};
    }
    // The code of the screw axis (-x, y + 1/2, -z + 1/2), moved by (1, 0, 1).
    int screw = 0;
    for (std::size_t k = 0; k < job.SpGs[0].SymOp.size(); ++k) {
        const auto& Rk = job.SpGs[0].SymOp[k].Rotation;
        if (Rk[0][0] == -1 && Rk[1][1] == 1 && Rk[2][2] == -1 && Rk[0][1] == 0 && Rk[1][0] == 0) screw = int(k) + 1;
    }
    ASSERT_GT(screw, 0);
    const std::string code = std::to_string(screw) + "_656";
    auto& R = RC::Restraints;
    R.DFIX_Restraints.assign(2, {});
    R.DFIX_Restraints[0] = {1.3f, 0.0f, 0.01f, {1, 2}, {""}};
    R.DFIX_Restraints[1] = {2.9f, 0.0f, 0.02f, {1, 3}, {code}};
    R.AFIX_Restraints.assign(1, {});
    R.AFIX_Restraints[0] = {110.0f, 0.0f, 1.0f, {2, 1, 3}, {"", code}};
    R.TFIX_Restraints.assign(1, {});
    R.TFIX_Restraints[0] = {60.0f, 0.0f, 2.0f, {2, 1, 3, 1}, {"", code, "1_655"}};
    R.Num_TFIX = 1;
    const Cell_Type& c = job.Cells[0];
    auto dist = [&](std::array<double, 3> u) {
        double s = 0.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) s += u[std::size_t(a)] * double(c.GD[std::size_t(a)][std::size_t(b)]) * u[std::size_t(b)];
        return std::sqrt(s);
    };
    auto image = [&](const LTCX_Math::Vec3<float>& x) {
        return std::array<double, 3>{1.0 - x[0], x[1] + 0.5, 1.5 - x[2]};
    };
    std::vector<float> f(4);
    std::span<float> fs(f);
    float cost = 0.0f;
    Distance_Restraint_Terms(job, 0, 0, 1, 0, &fs, &cost, nullptr);
    Angle_Restraint_Terms(job, 0, 0, 0, 2, &fs, nullptr, nullptr);
    Torsion_Restraint_Terms(job, 0, 0, 0, 3, &fs, nullptr, nullptr);
    const auto& x1 = atoms[0].X;
    const auto& x2 = atoms[1].X;
    const auto i3 = image(atoms[2].X);
    const double d12 = dist({double(x2[0]) - x1[0], double(x2[1]) - x1[1], double(x2[2]) - x1[2]});
    const double d13 = dist({i3[0] - x1[0], i3[1] - x1[1], i3[2] - x1[2]});
    EXPECT_NEAR(R.DFIX_Restraints[0].Calc_Value, d12, 1e-4);
    EXPECT_NEAR(R.DFIX_Restraints[1].Calc_Value, d13, 1e-4);
    EXPECT_NEAR(cost, std::pow((1.3 - d12) / 0.01, 2) + std::pow((2.9 - d13) / 0.02, 2), 1e-2 * cost);
    // The angle at C1 by the law of cosines.
    const double d23 = dist({i3[0] - x2[0], i3[1] - x2[1], i3[2] - x2[2]});
    const double ang = std::acos((d12 * d12 + d13 * d13 - d23 * d23) / (2.0 * d12 * d13)) * 180.0 / M_PI;
    EXPECT_NEAR(R.AFIX_Restraints[0].Calc_Value, ang, 1e-2);
    {
        // The torsion O1-C1-N1'-C1(+a) by the normals of its two planes.
        auto cart = [&](std::array<double, 3> x) {
            std::array<double, 3> o{};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) o[std::size_t(a)] += double(c.Cr_Orth_cel[std::size_t(a)][std::size_t(b)]) * x[std::size_t(b)];
            return o;
        };
        const auto p0 = cart({x2[0], x2[1], x2[2]}), p1 = cart({x1[0], x1[1], x1[2]}), p2 = cart(i3),
                   p3 = cart({x1[0] + 1.0, x1[1], x1[2]});
        auto sub = [](auto u, auto v) { return std::array<double, 3>{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; };
        auto cross = [](auto u, auto v) {
            return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        };
        auto dot = [](auto u, auto v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
        const auto n1 = cross(sub(p1, p0), sub(p2, p1)), n2 = cross(sub(p2, p1), sub(p3, p2));
        const double t = std::acos(dot(n1, n2) / std::sqrt(dot(n1, n1) * dot(n2, n2))) * 180.0 / M_PI;
        EXPECT_NEAR(std::fabs(R.TFIX_Restraints[0].Calc_Value), t, 1e-2);
    }
    LTCX_Math::Matrix<float> J(4, 9);
    Distance_Restraint_Terms(job, 0, 0, 1, 0, nullptr, nullptr, &J);
    Angle_Restraint_Terms(job, 0, 0, 0, 2, nullptr, nullptr, &J);
    Torsion_Restraint_Terms(job, 0, 0, 0, 3, nullptr, nullptr, &J);
    const double h = 1e-4;
    for (int k = 0; k < 9; ++k) {
        Job p = job, m = job;
        p.Asym_Atoms[0].Atom[std::size_t(k / 3)].X[std::size_t(k % 3)] += float(h);
        m.Asym_Atoms[0].Atom[std::size_t(k / 3)].X[std::size_t(k % 3)] -= float(h);
        std::vector<float> fp(4), fm(4);
        std::span<float> sp(fp), sm(fm);
        Distance_Restraint_Terms(p, 0, 0, 1, 0, &sp, nullptr, nullptr);
        Angle_Restraint_Terms(p, 0, 0, 0, 2, &sp, nullptr, nullptr);
        Torsion_Restraint_Terms(p, 0, 0, 0, 3, &sp, nullptr, nullptr);
        Distance_Restraint_Terms(m, 0, 0, 1, 0, &sm, nullptr, nullptr);
        Angle_Restraint_Terms(m, 0, 0, 0, 2, &sm, nullptr, nullptr);
        Torsion_Restraint_Terms(m, 0, 0, 0, 3, &sm, nullptr, nullptr);
        for (int r = 0; r < 4; ++r) {
            const double fd = (double(fp[std::size_t(r)]) - fm[std::size_t(r)]) / (2.0 * h);
            EXPECT_NEAR(J(std::size_t(r), std::size_t(k)), fd, 2e-2 * std::max(1.0, std::fabs(fd))) << "row " << r << " column " << k;
        }
    }
    R = RC::Restraint_Sets{};
}

TEST(Fit, FreeFlagsFollowTheFirstHolderOfACode) {
    Job job = Read(Rutile_Like);
    auto& na = job.NA_Params.Par;
    const int codes[4] = {5, 5, 0, 7};  // Scalef, Qdamp, Qbroad, xfract
    for (int k = 0; k < 4; ++k) na[std::size_t(k)].Code = codes[k];
    auto& o = job.Asym_Atoms[0].Atom[1];
    o.X_Code = {9, 9, 0};
    job.Asym_Atoms[0].Atom[0].Biso_Code = 4;
    o.Biso_Code = 4;
    std::ostringstream out;
    Write_Model_Parameters(job, &out);
    EXPECT_EQ(std::string(job.NA_Free.begin(), job.NA_Free.begin() + 4), std::string("\1\0\0\1", 4));
    EXPECT_TRUE(job.Atom_Free[0][1][2] && !job.Atom_Free[0][1][3] && !job.Atom_Free[0][1][4]);  // x, y, z
    EXPECT_TRUE(job.Atom_Free[0][0][1] && !job.Atom_Free[0][1][1]);                            // Biso
    EXPECT_NE(out.str().find("LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS"), std::string::npos);
    EXPECT_NE(out.str().find("Scalef_01"), std::string::npos);
}

// A MAXCYC below 5 is raised by the fit to 5: said in the conditions of the
// listing with the count used; one above it is used as given, nothing said.
// MAXCYC is the user's count of cycles, each the derivatives at the best
// point and the steps tried from them: a fit of the scale and the cell
// from far off runs exactly that many (the derivatives it takes then, for
// the standard deviations, are one more calculation) and says so; given
// more than it needs, or without MAXCYC, it runs to convergence.
TEST(Fit, MaxcycIsTheCountOfCycles) {
    for (const int maxcyc : {1, 2, 50, -1}) {
        SCOPED_TRACE(maxcyc);
        std::string text = Rutile_Like;
        text.replace(text.find("SCALE_FACTOR 1.0\n"), 17, "SCALE_FACTOR 1.0\nGVARY scalef Cell-a_01\n");
        if (maxcyc >= 0)
            text.replace(text.rfind("END\n"), 4, "LSQ_CONDITIONS\nMAXCYC " + std::to_string(maxcyc) + "\nEND\n");
        Job job = Read(text);
        SF::Get_Text_Lines(text, job.Job_Lines, "fit.lcf");
        Observe_Its_Own_G(job);
        LTCX_Optimization_LSQ::LSQ_Conditions c;
        std::string message;
        std::ostringstream out;
        ASSERT_TRUE(Read_Refinement_Instructions(job, c, message, &out)) << message;
        ASSERT_EQ(c.nfree, 2);
        EXPECT_EQ(c.max_cycles, maxcyc);
        if (maxcyc >= 0) {
            char line[80];
            std::snprintf(line, sizeof line, "Number of cycles/function evaluations: %6d\n", maxcyc);
            EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
            EXPECT_NE(out.str().find("(cycles: each the derivatives at the best point and the steps tried from them)"),
                      std::string::npos);
        }
        // The start off the truth: the scale 10 % low, the cell 1 % long.
        auto& V = RC::Vectors;
        V.Refined_Value[0] = 0.9f, V.Refined_Value[1] = 3.9f * 1.01f;
        Apply_Cell_Constraints(job, "v");
        std::vector<float> v(V.Refined_Value.begin(), V.Refined_Value.begin() + 2), sv(2);
        LTCX_Optimization_LSQ::LSQ_Module_State st;
        float chi2 = 0.0f;
        std::string info;
        int derivatives = 0;
        LTCX_Optimization_LSQ::LM_DERV(
            st,
            [&](int mm, int nn, std::span<const float> x, std::span<float> f, LTCX_Math::Matrix<float>& J, int& iflag) {
                derivatives += iflag == 2;
                PDF_Model_Function(job, mm, nn, x, f, J, iflag);
            },
            Observation_Count(job), c, v, sv, {chi2, info});
        if (maxcyc >= 0 && maxcyc < 50) {
            EXPECT_EQ(derivatives, maxcyc + 1);
            EXPECT_EQ(info, "Convergence NOT reached: the fit ran its " + std::to_string(maxcyc) + " cycles");
            EXPECT_FALSE(c.reached);
            EXPECT_FALSE(c.failed);
        } else {
            EXPECT_TRUE(c.reached) << info;
            EXPECT_LT(derivatives, 50);
            EXPECT_NEAR(v[0], 1.0f, 1e-3f);
            EXPECT_NEAR(v[1], 3.9f, 1e-3f);
        }
    }
}

// A refinement whose cell moves beyond the pairs' strain margin during the
// run (a 3 % longer and c 2.5 % shorter than the truth it reaches) makes
// its pairs again, keeps them between, and ends with the G(r) of a fresh
// calculation at its final values, to the bit.
TEST(Fit, ACellStrainedBeyondTheMarginEndsWithTheFreshCalculationsG) {
    const std::string text =
        "PATTERN_1\nRADIATION X\nPDF_RANGE 1.0 0.02 8.0\nSCALE_FACTOR 1.0\nDAMP 0.02\n"
        "PHASE_1 1.0\nSUPCEL 2 2 1 N\nCell 3.9 3.9 4.4 90 90 90\nSpgr P 4/m m m\nDELTAS 0.0 0.5\n"
        "Atom Ti1 Ti 0 0 0 0.4 1.0\nAtom O1 O 0.3 0.3 0 0.7 1.0\nEND\n";
    Job job = Read(text);
    auto& pat = job.Patterns[0];
    Observe_Its_Own_G(job);
    const float start[4] = {0.9f, 3.9f * 1.03f, 4.4f * 0.975f, 0.6f};
    RC::Allocate_RefCodes_Vectors(4);
    auto& na = job.NA_Params.Par;
    const auto code_na = [&](int e, float v, const char* name) {
        na[std::size_t(e)].Value = v;
        na[std::size_t(e)].Code = Code_For(v, name);
        na[std::size_t(e)].Multiplier = 1.0f;
    };
    code_na(NA_Pattern_Entry(job, 0, NA_Scalef), start[0], "Scalef_01");
    code_na(NA_Phase_Entry(job, 0, NA_Cell), start[1], "Cell-a_01");
    code_na(NA_Phase_Entry(job, 0, NA_Cell + 2), start[2], "Cell-c_01");
    auto& ti = job.Asym_Atoms[0].Atom[0];
    ti.Biso_Code = Code_For(start[3], "Biso_Ti1");
    ti.Biso_Mult = 1.0f;
    Apply_Cell_Constraints(job, "v");
    job.N_Refined = 4;
    Compute_PDF_Derivatives(job);
    const Pairs_Made at_start = job.Deriv_Pairs[0].Made;
    const long made_before = job.Deriv_Pairs_Made;

    const int m = Observation_Count(job), n = 4;
    std::vector<float> v(RC::Vectors.Refined_Value.begin(), RC::Vectors.Refined_Value.begin() + n), sv(static_cast<std::size_t>(n));
    LTCX_Optimization_LSQ::LSQ_Module_State st;
    LTCX_Optimization_LSQ::LSQ_Conditions c;
    c.maxfun = 200;
    c.tol = 1.0e-6f;
    c.nfree = n;
    float chi2 = 0.0f;
    std::string info;
    long calls = 0;
    LTCX_Optimization_LSQ::LM_DERV(
        st,
        [&](int mm, int nn, std::span<const float> x, std::span<float> f, LTCX_Math::Matrix<float>& J, int& iflag) {
            ++calls;
            PDF_Model_Function(job, mm, nn, x, f, J, iflag);
        },
        m, c, v, sv, {chi2, info});
    for (int k = 0; k < n; ++k) RC::Vectors.Refined_Value[std::size_t(k)] = v[std::size_t(k)];
    Apply_Cell_Constraints(job, "v");
    // As the run ends: the final model's G(r).
    Compute_PDF_Derivatives(job);
    EXPECT_NEAR(job.Cells[0].lengths[0], 3.9f, 1e-3f) << info;
    EXPECT_NEAR(job.Cells[0].lengths[2], 4.4f, 1e-3f) << info;
    EXPECT_FALSE(Pairs_Cover_Moves(job, at_start, 0)) << "the cell moved beyond the margin";
    const long made = job.Deriv_Pairs_Made - made_before;
    EXPECT_GE(made, 1) << "the pairs were made again";
    EXPECT_LT(made, calls) << "and kept between";

    Job fresh = Read(text);
    fresh.Cells = job.Cells, fresh.Super_Cells = job.Super_Cells;
    fresh.Asym_Atoms = job.Asym_Atoms;
    fresh.Phases = job.Phases;
    fresh.Patterns[0].Scalef = pat.Scalef;
    Expand_Supercell(fresh, 0);
    Compute_PDF_Derivatives(fresh);
    EXPECT_EQ(fresh.Deriv_Pairs_Made, 1);
    EXPECT_EQ(fresh.Patterns[0].G_Calc, pat.G_Calc);
}

}  // namespace
}  // namespace Pairwell
