// G(r) over all phases and patterns, and every Jacobian column against
// central differences of the same calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "pairwell/pairwell_job.hpp"
#include "pairwell/tests/test_jobs.hpp"

namespace Pairwell {
namespace {

namespace SF = LTCX_Structure_Files;

Job Read(const std::string& text) { return Read_Test_Job(text, "deriv.lcf"); }

// Two patterns on different grids; a triclinic isotropic phase with
// correlated motion, factor sharpening and a size envelope; a tetragonal
// anisotropic phase with an atom on (x, x, 0).
const std::string Two_Phase_Job =
    "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.02 8.0\nSCALE_FACTOR 0.9\nDAMP 0.03\nBROAD 0.02\n"
    "PATTERN_2\nRADIATION N\nPDF_RANGE 1.0 0.03 7.0\nSCALE_FACTOR 1.1\nDAMP 0.02\nBROAD 0.015\n"
    "PHASE_1 0.6\nCell 4.1 4.3 4.6 88 95 93\nSpgr P 1\nDELTAS 0.3 0.2\nSHARPF 0.8\nSPHSIZE 5 20.0\n"
    "Atom Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nAtom O1 O 0.45 0.35 0.6 0.8 0.9\n"
    "PHASE_2 0.4\nCell 3.9 3.9 4.4 90 90 90\nSpgr P 4/m m m\n"
    "Atom Ti1 Ti 0 0 0 0.4 1.0\nU_ij 0.005 0.005 0.007 0 0 0\n"
    "Atom O2 O 0.3 0.3 0 0.6 1.0\nU_ij 0.008 0.008 0.011 0.002 0 0\nEND\n";

Job Exponent_Job() {
    return Read("PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.02 8.0\nDAMP 0.02\n"
                "PHASE_1 1.0\nMODEL_SHARPF EXPONENT INTRA_DIST\nSHARPF 0.9\nCell 6 6.5 7 90 90 90\nSpgr P 1\n"
                "Atom C1 C 0.1 0.1 0.1 0.5 1.0\nAtom O1 O 0.28 0.12 0.1 0.6 1.0\nEND\n");
}

// The model moved by h along code c: every parameter holding c moves by its
// multiplier times h, and what depends on it is rebuilt.
void Shift(Job& job, int c, double h) {
    auto& na = job.NA_Params.Par;
    for (int k = 0; k < job.N_Patterns; ++k) {
        auto& pat = job.Patterns[std::size_t(k)];
        float* f[3] = {&pat.Scalef, &pat.Qdamp, &pat.Qbroad};
        for (int w = 0; w < 3; ++w) {
            const auto& q = na[std::size_t(NA_Pattern_Entry(job, k, w))];
            if (q.Code == c) *f[w] += float(q.Multiplier * h);
        }
    }
    for (int p = 0; p < job.N_Phases; ++p) {
        auto& ph = job.Phases[std::size_t(p)];
        auto entry = [&](int w) -> const LTCX_Refcodes::NonAtomic_Parameter_Type& {
            return na[std::size_t(NA_Phase_Entry(job, p, w))];
        };
        if (entry(NA_xfract).Code == c && p + 1 < job.N_Phases) {
            ph.xfract += float(entry(NA_xfract).Multiplier * h);
            job.Phases.back().xfract -= float(entry(NA_xfract).Multiplier * h);
        }
        if (entry(NA_delta1).Code == c) ph.delta1 += float(entry(NA_delta1).Multiplier * h);
        if (entry(NA_delta2).Code == c) ph.delta2 += float(entry(NA_delta2).Multiplier * h);
        if (entry(NA_Size).Code == c) ph.Size += float(entry(NA_Size).Multiplier * h);
        if (entry(NA_Sharpf).Code == c) ph.Sharpf += float(entry(NA_Sharpf).Multiplier * h);
        // The cell moves as the refinement moves it: the records, then the
        // relations the crystal system forces.
        bool moved = false;
        for (int q = 0; q < 6; ++q)
            if (entry(NA_Cell + q).Code == c) {
                na[std::size_t(NA_Phase_Entry(job, p, NA_Cell + q))].Value += float(entry(NA_Cell + q).Multiplier * h);
                moved = true;
            }
        if (moved) Apply_Phase_Cell_Constraint(job, p);
        for (auto& a : job.Asym_Atoms[std::size_t(p)].Atom) {
            for (int m = 0; m < 3; ++m)
                if (a.X_Code[std::size_t(m)] == c) a.X[std::size_t(m)] += float(a.X_Mult[std::size_t(m)] * h);
            for (int m = 0; m < 6; ++m)
                if (a.Aniso_Code[std::size_t(m)] == c) a.Aniso[std::size_t(m)] += float(a.Aniso_Mult[std::size_t(m)] * h);
            if (a.Occ_Code == c) a.Occ += float(a.Occ_Mult * h);
            if (a.Biso_Code == c) a.Biso += float(a.Biso_Mult * h);
        }
        Expand_Supercell(job, p);
        if (Occupancy_Refined(job, p)) Follow_Occupancies(job, p);
    }
}

std::vector<float> All_G(const Job& job) {
    std::vector<float> g;
    for (const auto& p : job.Patterns) g.insert(g.end(), p.G_Calc.begin(), p.G_Calc.end());
    return g;
}

// Largest |J - central difference| over the largest |central difference|,
// per column (steps large enough that the float G's rounding stays below 1e-4).
std::vector<double> Column_Errors(Job job, const std::vector<double>& steps, std::vector<double>* scale = nullptr) {
    Count_Refined(job);
    const int nc = job.N_Refined;
    int T = 0;
    for (const auto& p : job.Patterns) T += p.Npts;
    LTCX_Math::Matrix<float> J(static_cast<std::size_t>(T), static_cast<std::size_t>(nc));
    Compute_PDF_Derivatives(job, &J);
    std::vector<double> err;
    for (int c = 1; c <= nc; ++c) {
        const double h = steps[std::size_t(c - 1)];
        Job plus = job, minus = job;
        Shift(plus, c, h);
        Shift(minus, c, -h);
        Compute_PDF_Derivatives(plus);
        Compute_PDF_Derivatives(minus);
        const auto gp = All_G(plus), gm = All_G(minus);
        double big = 0.0, bad = 0.0;
        for (int i = 0; i < T; ++i) {
            const double fd = (double(gp[std::size_t(i)]) - double(gm[std::size_t(i)])) / (2.0 * h);
            big = std::max(big, std::fabs(fd));
            bad = std::max(bad, std::fabs(fd - double(J(std::size_t(i), std::size_t(c - 1)))));
        }
        err.push_back(big > 0.0 ? bad / big : bad);
        if (scale) scale->push_back(big);
    }
    return err;
}

TEST(Derivatives, OnePhaseEqualsTheSinglePhaseCalculation) {
    Job job = Read(Two_Phase_Job);
    // One phase, one pattern: the phase's fraction times the scale as in Calc_Pairs_PDF.
    Job one = job;
    one.N_Patterns = 1;
    one.Patterns.resize(1);
    one.N_Phases = 1;
    one.Phases.resize(1);
    one.Rmin_Job = one.Patterns[0].Rmin;
    one.Rmax_Job = one.Patterns[0].Rmax;
    Init_NonAtomic_Params(one);
    Compute_PDF_Derivatives(one);
    const auto g = one.Patterns[0].G_Calc;
    const long n_gauss = one.N_Gaussians;
    std::string message;
    ASSERT_TRUE(Calc_Pairs_PDF(one, 0, 0, one.Patterns[0], message)) << message;
    double big = 0.0, bad = 0.0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        big = std::max(big, double(std::fabs(one.Patterns[0].G_Calc[i])));
        bad = std::max(bad, double(std::fabs(one.Patterns[0].G_Calc[i] - g[i])));
    }
    EXPECT_LT(bad, 1e-5 * big);
    // The refinement's pass draws every pair of the widened range; the
    // calculation keeps those that reach its grid, with their margin.
    EXPECT_GT(one.N_Gaussians, 0);
    EXPECT_LE(one.N_Gaussians, n_gauss);
}

TEST(Derivatives, PhasesAddByFraction) {
    Job job = Read(Two_Phase_Job);
    Compute_PDF_Derivatives(job);
    const auto both = All_G(job);
    // Each phase alone at fraction 1 (the other at 0), both patterns.
    std::vector<float> alone[2];
    for (int p = 0; p < 2; ++p) {
        Job j = job;
        j.Phases[0].xfract = p == 0 ? 1.0f : 0.0f;
        j.Phases[1].xfract = p == 1 ? 1.0f : 0.0f;
        Compute_PDF_Derivatives(j);
        alone[p] = All_G(j);
    }
    double big = 0.0, bad = 0.0;
    for (std::size_t i = 0; i < both.size(); ++i) {
        big = std::max(big, double(std::fabs(both[i])));
        bad = std::max(bad, std::fabs(double(both[i]) - 0.6 * alone[0][i] - 0.4 * alone[1][i]));
    }
    EXPECT_LT(bad, 1e-5 * big);
    EXPECT_EQ(both.size(), std::size_t(job.Patterns[0].Npts + job.Patterns[1].Npts));
}

TEST(Derivatives, ColumnsMatchCentralDifferences) {
    Job job = Read(Two_Phase_Job);
    Compute_PDF_Derivatives(job);  // occupancy multipliers
    auto& na = job.NA_Params.Par;
    struct Col {
        const char* what;
        double h;
    };
    std::vector<Col> cols;
    int code = 0;
    auto na_code = [&](int e, const char* what, double h, float mult = 1.0f) {
        na[std::size_t(e)].Code = ++code;
        na[std::size_t(e)].Multiplier = mult;
        cols.push_back({what, h});
    };
    na_code(NA_Pattern_Entry(job, 0, NA_Scalef), "Scalef_01", 1e-3);
    na_code(NA_Pattern_Entry(job, 0, NA_Qdamp), "Qdamp_01", 1e-3);
    na_code(NA_Pattern_Entry(job, 1, NA_Qbroad), "Qbroad_02", 1e-3);
    na_code(NA_Phase_Entry(job, 0, NA_delta1), "delta1_01", 1e-2);
    na_code(NA_Phase_Entry(job, 0, NA_delta2), "delta2_01", 1e-2);
    na_code(NA_Phase_Entry(job, 0, NA_xfract), "xfract_01", 1e-3);
    na_code(NA_Phase_Entry(job, 0, NA_Cell + 0), "Cell-a_01", 1e-3);
    na_code(NA_Phase_Entry(job, 0, NA_Cell + 3), "Cell-alpha_01", 1e-2);
    na_code(NA_Phase_Entry(job, 1, NA_Cell + 0), "Cell-a_02 (anisotropic atoms)", 1e-3);
    na_code(NA_Phase_Entry(job, 1, NA_Cell + 2), "Cell-c_02 (anisotropic atoms)", 1e-3);
    na_code(NA_Phase_Entry(job, 0, NA_Size), "Size_01", 0.3);
    na_code(NA_Phase_Entry(job, 0, NA_Sharpf), "Sharpf_01 (factor)", 1e-3);
    auto& fe = job.Asym_Atoms[0].Atom[0];
    fe.X_Code = {++code, 0, 0};
    fe.X_Mult = {1, 0, 0};
    cols.push_back({"x of Fe1 (general)", 1e-4});
    fe.Biso_Code = ++code;
    fe.Biso_Mult = 1;
    cols.push_back({"Biso of Fe1", 1e-3});
    auto& o1 = job.Asym_Atoms[0].Atom[1];
    o1.Occ_Code = ++code;
    cols.push_back({"occupancy of O1", 3e-3});
    // (x, x, 0): x and y under one code, multiplier 0.5 each.
    auto& o2 = job.Asym_Atoms[1].Atom[1];
    ++code;
    o2.X_Code = {code, code, 0};
    o2.X_Mult = {0.5f, 0.5f, 0};
    cols.push_back({"x = y of O2 (special, 0.5)", 2e-4});
    o2.Aniso_Code[0] = ++code;
    o2.Aniso_Code[1] = code;
    o2.Aniso_Mult[0] = o2.Aniso_Mult[1] = 1;
    cols.push_back({"U11 = U22 of O2", 1e-4});
    o2.Aniso_Code[3] = ++code;
    o2.Aniso_Mult[3] = 1;
    cols.push_back({"U12 of O2", 1e-4});
    auto& ti = job.Asym_Atoms[1].Atom[0];
    ti.Aniso_Code[2] = ++code;
    ti.Aniso_Mult[2] = 1;
    cols.push_back({"U33 of Ti1", 1e-4});
    std::vector<double> steps;
    for (const auto& c : cols) steps.push_back(c.h);
    std::vector<double> scale;
    const auto err = Column_Errors(job, steps, &scale);
    ASSERT_EQ(err.size(), cols.size());
    for (std::size_t c = 0; c < cols.size(); ++c) {
        EXPECT_LT(err[c], 1e-3) << cols[c].what;
        EXPECT_GT(scale[c], 1e-3) << cols[c].what << ": the column must not be empty";
    }
}

TEST(Derivatives, OccupancyColumnsOnSpecialPositions) {
    // Rutile: Ti on 2a and O on 4f, a site multiplicity below the group's
    // 16, for X-rays and neutrons; the number density and the mean
    // scattering power follow the occupancies, unless DNS or CHEM_FORM fix them.
    const std::string rutile =
        "PATTERN_1\nRADIATION X\nPDF_RANGE 1.0 0.02 8.0\nPATTERN_2\nRADIATION N\nPDF_RANGE 1.0 0.03 7.0\n"
        "PHASE_1 1.0\nCell 4.612 4.612 2.97 90 90 90\nSpgr P 42/m n m\n";
    const std::string atoms = "Atom Ti Ti 0 0 0 0.4 1.0\nAtom O O 0.30478 0.30478 0 0.6 2.0\nEND\n";
    for (const std::string extra : {"", "DNS 4.2\n", "CHEM_FORM Ti1O2\n"}) {
        Job job = Read(rutile + extra + atoms);
        job.Asym_Atoms[0].Atom[0].Occ_Code = 1;
        job.Asym_Atoms[0].Atom[1].Occ_Code = 2;
        Compute_PDF_Derivatives(job);  // the occupancy multipliers
        EXPECT_FLOAT_EQ(job.Asym_Atoms[0].Atom[0].Occ_Mult, 2.0f / 16.0f);
        std::vector<double> scale;
        const auto err = Column_Errors(job, {1e-3, 1e-3}, &scale);
        ASSERT_EQ(err.size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_LT(err[c], 1e-3) << "occupancy " << c + 1 << " with '" << extra << "'";
            EXPECT_GT(scale[c], 1e-2) << "occupancy " << c + 1;
        }
    }
}

TEST(Derivatives, ExponentSharpeningAndCellLengthColumns) {
    Job job = Exponent_Job();
    Compute_PDF_Derivatives(job);
    auto& na = job.NA_Params.Par;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_Sharpf))].Code = 1;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_Cell + 1))].Code = 2;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_Cell + 5))].Code = 3;
    job.Asym_Atoms[0].Atom[1].X_Code = {4, 5, 0};
    job.Asym_Atoms[0].Atom[1].X_Mult = {1, 1, 0};
    const auto err = Column_Errors(job, {1e-3, 1e-3, 1e-2, 1e-4, 1e-4});
    for (std::size_t c = 0; c < err.size(); ++c) EXPECT_LT(err[c], 1e-3) << "column " << c + 1;
}

TEST(Derivatives, TheSameBitsForAnyThreadCount) {
    Job job = Read(Two_Phase_Job);
    auto& na = job.NA_Params.Par;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_delta2))].Code = 1;
    job.Asym_Atoms[1].Atom[1].Aniso_Code[0] = 2;
    job.Asym_Atoms[1].Atom[1].Aniso_Mult[0] = 1;
    Count_Refined(job);
    const std::size_t T = std::size_t(job.Patterns[0].Npts + job.Patterns[1].Npts);
    LTCX_Math::Matrix<float> J1(T, 2), J4(T, 2);
    Job a = job, b = job;
    Compute_PDF_Derivatives(a, &J1, 1);
    Compute_PDF_Derivatives(b, &J4, 4);
    EXPECT_EQ(All_G(a), All_G(b));
    EXPECT_TRUE(J1 == J4);
}

TEST(Derivatives, PlainEqualsTheFullCalculationWithoutSizeAndSharpening) {
    Job job = Read(Two_Phase_Job);
    auto& na = job.NA_Params.Par;
    na[std::size_t(NA_Phase_Entry(job, 0, NA_delta1))].Code = 1;
    na[std::size_t(NA_Pattern_Entry(job, 1, NA_Scalef))].Code = 2;
    job.Asym_Atoms[1].Atom[1].Aniso_Code[2] = 3;
    job.Asym_Atoms[1].Atom[1].Aniso_Mult[2] = 1;
    Count_Refined(job);
    const std::size_t T = std::size_t(job.Patterns[0].Npts + job.Patterns[1].Npts);
    LTCX_Math::Matrix<float> Jp(T, 3), Jf(T, 3);
    Job plain = job, full = job;
    Compute_PDF_Derivatives_Plain(plain, &Jp);
    for (auto& ph : full.Phases) ph.Size = 0.0f, ph.Sharp_On = false;
    full.Sharp_Pairs.clear();
    Compute_PDF_Derivatives(full, &Jf);
    const auto gp = All_G(plain), gf = All_G(full);
    // One calculation: the same bits, G and columns.
    EXPECT_EQ(gp, gf);
    EXPECT_TRUE(Jp == Jf);
    // And it differs from the job with its envelope and sharpening.
    Compute_PDF_Derivatives(job);
    EXPECT_NE(All_G(job), gp);
}

// Codes on every parameter a pair's Gaussian depends on: each pattern's
// scale and Qbroad; each phase's deltas, sharpening and six cell
// parameters (those its crystal system forces moving nothing); each atom's
// x, y, z, its Biso or six U_ij and its occupancy.
void Refine_Everything(Job& job) {
    auto& na = job.NA_Params.Par;
    int code = 0;
    for (int k = 0; k < job.N_Patterns; ++k)
        for (const int w : {NA_Scalef, NA_Qbroad}) na[std::size_t(NA_Pattern_Entry(job, k, w))].Code = ++code;
    for (int p = 0; p < job.N_Phases; ++p) {
        for (const int w : {NA_delta1, NA_delta2, NA_Sharpf, NA_Cell, NA_Cell + 1, NA_Cell + 2, NA_Cell + 3,
                            NA_Cell + 4, NA_Cell + 5})
            na[std::size_t(NA_Phase_Entry(job, p, w))].Code = ++code;
        for (auto& a : job.Asym_Atoms[std::size_t(p)].Atom) {
            a.X_Code = {code + 1, code + 2, code + 3};
            a.X_Mult = {1, 1, 1};
            code += 3;
            if (a.Thermal_Kind == "isotr") {
                a.Biso_Code = ++code, a.Biso_Mult = 1;
            } else {
                for (int u = 0; u < 6; ++u) a.Aniso_Code[std::size_t(u)] = ++code, a.Aniso_Mult[std::size_t(u)] = 1;
            }
            a.Occ_Code = ++code;
        }
    }
    Count_Refined(job);
}

struct Pass_Result {
    std::vector<float> G;
    LTCX_Math::Matrix<float> J;
    long drawn;
};
// G(r) and every column of `job` as it stands, drawing the pairs kept
// (made again when they no longer hold) or, with every, each pair of the
// widened range.
Pass_Result Pass(Job& job, bool every, int threads = 3) {
    int T = 0;
    for (const auto& p : job.Patterns) T += p.Npts;
    Pass_Result out{{}, LTCX_Math::Matrix<float>(std::size_t(T), std::size_t(job.N_Refined)), 0};
    job.Every_Pair = every;
    Compute_PDF_Derivatives(job, &out.J, threads);
    job.Every_Pair = false;
    out.G = All_G(job);
    out.drawn = job.N_Gaussians;
    return out;
}

// Jobs where the widened range [Rmin - D, Rmax + D] holds many pairs that
// reach no grid: a box with a high Rmin, supercells, anisotropic
// triclinic atoms, sharpening of both models, deltas, Qbroad and RCUT.
const struct Far_Pair_Case {
    const char* what;
    std::string text;
} Far_Pair_Cases[] = {
    {"oblique P 1 box, Rmin 4, deltas, Qbroad, RCUT and SRATIO",
     "PATTERN_1\nRADIATION X\nPDF_RANGE 4.0 0.01 9.0\nBROAD 0.03\nDAMP 0.02\nPHASE_1 1.0\nDELTAS 0.3 0.1\n"
     "RCUT 5.0\nSRATIO 0.7\nCell 7 8 9 80 100 110\nSpgr P 1\nAtom C1 C 0.1 0.2 0.3 0.5 1.0\n"
     "Atom O1 O 0.6 0.1 0.8 1.5 1.0\nAtom N1 N 0.35 0.75 0.05 0.8 1.0\nEND\n"},
    {"copper, SUPCEL 3 3 3, neutrons",
     "PATTERN_1\nRADIATION N\nPDF_RANGE 0.5 0.01 7.0\nPHASE_1 1.0\nSUPCEL 3 3 3 N\n"
     "Cell 3.6149 3.6149 3.6149 90 90 90\nSpgr F m -3 m\nAtom Cu1 Cu 0 0 0 0.55 1.0\nEND\n"},
    {"anisotropic quartz, SUPCEL 2 2 1",
     "PATTERN_1\nRADIATION X\nPDF_RANGE 1.0 0.01 8.0\nBROAD 0.02\nPHASE_1 1.0\nSUPCEL 2 2 1 N\n"
     "Cell 4.9134 4.9134 5.4052 90 90 120\nSpgr P 32 2 1\n"
     "Atom Si1 Si 0.4697 0.0 0.666667 0.5 1.0\nU_ij 0.0066 0.0054 0.0063 0.0027 0.0001 0.0002\n"
     "Atom O1 O 0.4135 0.2669 0.785767 0.9 1.0\nU_ij 0.0135 0.0107 0.0117 0.0076 -0.0024 -0.0040\nEND\n"},
    {"anisotropic triclinic P 1, Rmin 2, deltas",
     "PATTERN_1\nRADIATION X\nPDF_RANGE 2.0 0.02 10.0\nDAMP 0.03\nPHASE_1 1.0\nDELTAS 0.4 0.2\n"
     "Cell 4.1 4.3 4.6 78 95 103\nSpgr P 1\nAtom Fe1 Fe 0.1 0.2 0.3 0.5 1.0\n"
     "U_ij 0.006 0.008 0.005 0.001 -0.002 0.0015\nAtom O1 O 0.45 0.35 0.6 0.8 0.9\n"
     "U_ij 0.012 0.009 0.011 -0.003 0.002 0.001\nEND\n"},
    {"two phases and patterns, factor sharpening and a size envelope", Two_Phase_Job},
    {"exponent sharpening of intramolecular pairs",
     "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.02 8.0\nDAMP 0.02\n"
     "PHASE_1 1.0\nMODEL_SHARPF EXPONENT INTRA_DIST\nSHARPF 0.9\nCell 6 6.5 7 90 90 90\nSpgr P 1\n"
     "Atom C1 C 0.1 0.1 0.1 0.5 1.0\nAtom O1 O 0.28 0.12 0.1 0.6 1.0\nEND\n"},
};

// The pairs the pass keeps give G(r) and every column to the bit of the
// pass that draws each pair of the widened range: those it leaves out add
// nothing. And they are far fewer.
TEST(Derivatives, KeptPairsGiveTheBitsOfEveryPairOfTheWidenedRange) {
    for (const auto& c : Far_Pair_Cases) {
        Job job = Read(c.text);
        Refine_Everything(job);
        ASSERT_GT(job.N_Refined, 10) << c.what;
        Job wide = job;
        const Pass_Result every = Pass(wide, true), kept = Pass(job, false);
        EXPECT_EQ(kept.G, every.G) << c.what;
        EXPECT_TRUE(kept.J == every.J) << c.what;
        EXPECT_LT(double(kept.drawn), 0.7 * double(every.drawn)) << c.what;
        EXPECT_GT(kept.drawn, 0) << c.what;
        // The tasks in waves of the fewest (four on one thread), as a job of
        // many columns has them: the bits of one wave.
        Job waves = job;
        waves.Work.Wave_Bytes = 1.0;
        const Pass_Result in_waves = Pass(waves, false, 1);
        EXPECT_EQ(in_waves.G, every.G) << c.what;
        EXPECT_TRUE(in_waves.J == every.J) << c.what;
    }
}

// The kept pairs are drawn again while the cell strains and the atoms move
// and widen within their margins, with the bits of every pair; beyond a
// margin they are made again, with those bits too.
TEST(Derivatives, KeptPairsHoldWithinTheirMarginsAndAreMadeAgainBeyond) {
    struct Step {
        const char* what;
        float stretch, move, widen;  // of the cell's a, of the last atom along x (A), of every Biso
        bool made;
    } steps[] = {{"kept as they are", 1.0f, 0.0f, 1.0f, false},
                 {"a 1.5 % longer", 1.015f, 0.0f, 1.0f, false},
                 {"the last atom moved 0.2 A, a 1.5 % shorter", 0.985f, 0.2f, 1.0f, false},
                 {"Biso 10 % larger", 1.0f, 0.0f, 1.1f, false},
                 {"a 3 % longer", 1.03f, 0.0f, 1.0f, true},
                 {"the last atom moved 0.3 A", 1.0f, 0.3f, 1.0f, true},
                 {"Biso 40 % larger", 1.0f, 0.0f, 1.4f, true}};
    // A box, a supercell (its last atom, O1, on a general position) and
    // anisotropic atoms, whose Biso move nothing.
    for (const auto& c : {Far_Pair_Cases[0], Far_Pair_Cases[2], Far_Pair_Cases[3]}) {
        Job start = Read(c.text);
        Refine_Everything(start);
        Pass(start, false);
        ASSERT_EQ(start.Deriv_Pairs_Made, 1) << c.what;
        const auto& cell = start.Cells[0];
        for (const auto& s : steps) {
            Job job = start;
            Set_Phase_Cell(job, 0, {cell.lengths[0] * s.stretch, cell.lengths[1], cell.lengths[2]},
                           {cell.angles[0], cell.angles[1], cell.angles[2]});
            job.Asym_Atoms[0].Atom.back().X[0] += s.move / cell.lengths[0];
            for (auto& a : job.Asym_Atoms[0].Atom) a.Biso *= s.widen;
            Expand_Supercell(job, 0);
            Job wide = job;
            const Pass_Result kept = Pass(job, false), every = Pass(wide, true);
            const bool widths = s.widen != 1.0f && job.Asym_Atoms[0].Atom[0].Thermal_Kind != "isotr";
            EXPECT_EQ(job.Deriv_Pairs_Made, s.made && !widths ? 2 : 1) << c.what << ": " << s.what;
            EXPECT_EQ(kept.G, every.G) << c.what << ": " << s.what;
            EXPECT_TRUE(kept.J == every.J) << c.what << ": " << s.what;
        }
    }
}

}  // namespace
}  // namespace Pairwell
