// Atoms with the form factor of a scattering object: the direct labels,
// the set-up of the oriented objects (listing, limit) and their slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;
constexpr double PI = std::numbers::pi;

// n special atoms of one label, neutron species "Fe" (b = 0.95, f'' 0.6).
std::unique_ptr<Crystal_Job> Object_Job(const std::string& label, int n) {
    std::vector<Test_Atom> atoms;
    for (int j = 0; j < n; ++j) atoms.push_back({"Ob" + std::to_string(j + 1), "Fe", 0.1, 0.2 + 0.001 * j, 0.3, 0, 1, {}, 0});
    auto cj = std::make_unique<Crystal_Job>("P 1", atoms, std::vector<Test_Species>{{"Fe", {}, 0.95f, 0.6f}}, 1);
    cj->cell = {5, 6, 7, 90, 90, 90};
    for (int j = 1; j <= n; ++j) {
        cj->job.atoms.Species[std::size_t(j - 1)] = label;
        cj->job.formf.ISPC(j, 1, 1) = -1;
    }
    return cj;
}

// The cache's atoms as the preparation reads them.
void Fill_Atoms(Crystal_Job& cj) {
    Stfac_Phase_Cache& c = cj.job.stfac.cache[0];
    const int n = cj.job.phase.phase[0].Nat;
    c.atoms.assign(std::size_t(n), {});
    for (int j = 0; j < n; ++j) {
        c.atoms[std::size_t(j)].A = j + 1;
        c.atoms[std::size_t(j)].x = cj.Value(j + 1, 1);
        c.atoms[std::size_t(j)].y = cj.Value(j + 1, 2);
        c.atoms[std::size_t(j)].z = cj.Value(j + 1, 3);
    }
}

struct Form {
    float fr = 0, fi = 0;
    std::array<float, NAT_P> dfr{}, dfi{};
};
Form Evaluate(Crystal_Job& cj, int atom, float ss, std::array<float, 3> hr = {1, 0, 0}) {
    Form f;
    Object_Form_Factors(cj.job).Evaluate({1, 1, cj.job.formf.ISPC(atom, 1, 1), atom, ss}, hr, f.fr, f.fi, f.dfr,
                                         f.dfi);
    return f;
}

TEST(ObjectAtoms, ShellsAnomalousAtomsAndSpheres) {
    auto cj = Object_Job("SPHS", 1);
    cj->Value(1, 19) = 2.0f;   // R
    cj->Value(1, 20) = 6.0f;   // n
    cj->Refine(1, 19, 1);
    cj->Refine(1, 20, 2);
    // At Q = 0 the shell is n scatterers; f'' of the species as it stands.
    Form f = Evaluate(*cj, 1, 0.0f);
    EXPECT_NEAR(f.fr, 6 * 0.95, 1e-6);
    EXPECT_NEAR(f.fi, 0.6, 1e-7);
    EXPECT_NEAR(f.dfr[19], 0.95, 1e-6);
    EXPECT_EQ(f.dfr[18], 0.0f);
    const float ss = 0.01f;
    const double Q = 4 * PI * std::sqrt(double(ss)), x = Q * 2.0;
    f = Evaluate(*cj, 1, ss);
    EXPECT_NEAR(f.fr, 6 * 0.95 * std::sin(x) / x, 1e-6);
    EXPECT_NEAR(f.dfr[18], 6 * 0.95 * (std::cos(x) - std::sin(x) / x) / x * Q, 1e-5);

    auto an = Object_Job("ANOM", 1);
    an->Value(1, 19) = -0.3f;
    an->Value(1, 20) = 0.25f;
    an->Refine(1, 19, 1);
    an->Refine(1, 20, 2);
    f = Evaluate(*an, 1, 0.02f);
    // The species' own f' (its neutron length here) is not applied.
    EXPECT_NEAR(f.fr, -0.3, 1e-6);
    EXPECT_NEAR(f.fi, 0.25, 1e-7);
    EXPECT_EQ(f.dfr[18], 1.0f);
    EXPECT_EQ(f.dfi[19], 1.0f);

    auto sp = Object_Job("SPHE", 1);
    sp->Value(1, 19) = 3.0f;
    sp->Value(1, 20) = 2.5f;
    for (float option : {1.0f, 2.0f, 2.7f}) {
        sp->Value(1, 21) = option;
        EXPECT_NEAR(Evaluate(*sp, 1, 0.0f).fr, 2.5, 1e-6) << option;   // Phi1(0) = Phi2(0) = 1
    }
    sp->Value(1, 21) = 3.0f;
    EXPECT_EQ(Evaluate(*sp, 1, 0.05f).fr, 1.0f);
    sp->Value(1, 19) = 0.0f;   // zero radius: the limit
    sp->Value(1, 21) = 1.0f;
    EXPECT_NEAR(Evaluate(*sp, 1, 0.05f).fr, 2.5, 1e-6);
    // A magnetisation-density label scatters as 1.
    auto mp = Object_Job("DIPO", 1);
    f = Evaluate(*mp, 1, 0.05f);
    EXPECT_EQ(f.fr, 1.0f);
    EXPECT_EQ(f.fi, 0.0f);
}

TEST(ObjectAtoms, EllipsoidThroughItsSetUpAndTheListing) {
    Temp_Folder dir("objects");
    auto cj = Object_Job("ELLI", 1);
    Recording_Hooks* hooks = cj->Open_Listing();
    (void)hooks;
    const float R[3] = {2.0f, 3.0f, 1.5f}, D[3] = {0.5f, -0.25f, 1.0f};
    for (int j = 0; j < 3; ++j) {
        cj->Value(1, 19 + j) = R[j];
        cj->Value(1, 29 + j) = D[j];
        cj->Refine(1, 29 + j, 1 + j);
    }
    cj->Value(1, 22) = 1.25f;   // Exc
    cj->Value(1, 27) = 0.5f;    // Th
    Fill_Atoms(*cj);
    cj->job.cycle.ICYCLE = 1;
    OBJECT_SETUP(cj->job, cj->job.stfac.cache[0]);
    ASSERT_EQ(cj->job.stfac.cache[0].objects.size(), 1u);
    // Q = 0: (4 pi / 3) Exc sum D R^3, and the D.sh slots are dF/dD.sh.
    const Form f = Evaluate(*cj, 1, 0.0f);
    double sum = 0;
    for (int j = 0; j < 3; ++j) sum += D[j] * std::pow(R[j], 3);
    EXPECT_NEAR(f.fr, 4 * PI / 3 * 1.25 * sum, 1e-4);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.dfr[std::size_t(28 + j)], 4 * PI / 3 * 1.25 * std::pow(R[j], 3), 1e-4);
    // A second set-up in the same cycle writes nothing more.
    OBJECT_SETUP(cj->job, cj->job.stfac.cache[0]);
    const std::string text = cj->Listing();
    const std::string expected = "Form factor option\n"
                                 " Scattering objects: spheres, ellipsoids, cylinders and parallelepipeds\n" +
                                 std::string(52, '=') + "\n\n ==> Ob1        0.10000 0.20000 0.30000\n"
                                 "       R1= 2.000   R2= 3.000   R3= 1.500   Exc.=  1.250\n"
                                 "       Th.= 0.500   Phi= 0.000   Chi= 0.000\n"
                                 "       D.sh1.=   0.500   D.sh2=  -0.250   D.sh3=   1.000\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("Form factor option"), text.rfind("Form factor option"));
}

// The listing blocks of a hollow cylinder and of two boxes, as the run
// listing lays them out (text immediately followed by its value).
TEST(ObjectAtoms, CylinderAndBoxListingBlocks) {
    struct Case {
        const char* label;
        std::vector<std::pair<int, float>> slots;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"CYLI",
         {{19, 1.5f}, {20, 3.0f}, {21, 4.0f}, {27, 0.5f}, {26, 0.25f}, {28, -0.125f}, {29, -1.0f}, {30, 1.0f}},
         "\n ==> Ob1        0.10000 0.20000 0.30000\n"
         "         Rint.=  1.500   Rext.=  3.000   Height=  4.000\n"
         "         Th.= 0.500   Phi= 0.250   Chi=-0.125\n"
         "         D.Sh1=  -1.000   D.sh2=   1.000\n"},
        {"PARA",
         {{19, 2.0f}, {20, 3.0f}, {21, 1.5f}, {22, 1.0f}, {23, 1.2f}, {24, 0.7f}, {27, 0.5f}, {29, 1.0f}, {30, -0.6f}},
         "\n ==> Ob1        0.10000 0.20000 0.30000\n"
         "         XL1= 2.000   YL1= 3.000   ZL1= 1.500\n"
         "         XL2= 1.000   YL2= 1.200   ZL2= 0.700\n"
         "         Th.= 0.500   Phi= 0.000   Chi= 0.000\n"
         "         D.Sh1=   1.000   D.sh2=  -0.600\n"},
    };
    for (const Case& c : cases) {
        Temp_Folder dir("object_blocks");
        auto cj = Object_Job(c.label, 1);
        cj->Open_Listing();
        for (const auto& [q, v] : c.slots) cj->Value(1, q) = v;
        Fill_Atoms(*cj);
        cj->job.cycle.ICYCLE = 1;
        OBJECT_SETUP(cj->job, cj->job.stfac.cache[0]);
        const std::string text = cj->Listing();
        EXPECT_NE(text.find("Form factor option\n"), std::string::npos) << c.label;
        EXPECT_NE(text.find(c.block), std::string::npos) << c.label << "\n" << text;
    }
}

TEST(ObjectAtoms, AHundredObjectsRunAndTheHundredAndFirstStops) {
    auto ok = Object_Job("CYLI", MAX_OBJECTS);
    Fill_Atoms(*ok);
    Record_Messages(ok->job);
    EXPECT_NO_THROW(OBJECT_SETUP(ok->job, ok->job.stfac.cache[0]));
    EXPECT_EQ(ok->job.stfac.cache[0].objects.size(), std::size_t(MAX_OBJECTS));
    auto over = Object_Job("CYLI", MAX_OBJECTS + 1);
    Fill_Atoms(*over);
    Recording_Hooks* hooks = Record_Messages(over->job);
    EXPECT_THROW(OBJECT_SETUP(over->job, over->job.stfac.cache[0]), Run_Stop);
    ASSERT_FALSE(hooks->messages.empty());
    EXPECT_EQ(hooks->messages[0], " => Number of objects greater than the maximum:100");
    ASSERT_EQ(hooks->stop_boxes.size(), 1u);
}

TEST(ObjectAtoms, ValueOnlyKernelTakesTheObjectsFormFactor) {
    auto cj = Object_Job("SPHE", 2);
    for (int j = 1; j <= 2; ++j) {
        cj->Value(j, 19) = 2.0f + float(j);
        cj->Value(j, 20) = 1.5f;
        cj->Value(j, 21) = float(j);
    }
    // The search's per-atom row holds the species' f, which a sphere ignores.
    const std::vector<float> row = {0.95f, 0.95f};
    for (const std::array<int, 3>& h : std::vector<std::array<int, 3>>{{1, 0, 0}, {1, 2, 1}, {0, 3, 2}}) {
        Stfac_Args a = cj->Args(1, h[0], h[1], h[2]);
        const float full = cj->F2(a);
        a.form_factors = row.data();
        float value = 0;
        STFAC_CRYSTAL_ND(cj->job, a, value);
        EXPECT_NEAR(value, full, 1e-5f * std::max(1.0f, full));
    }
}

TEST(ObjectAtoms, CrystalKernelDerivativesOfObjectSlotsMatchCentralDifferences) {
    for (const char* label : {"ELLI", "CYLI", "PARA"}) {
        SCOPED_TRACE(label);
        auto cj = Object_Job(label, 1);
        cj->job.atoms.N_t[0] = 2;
        auto& M = cj->job.crystal.phase[0].Cell.Orth_Cr_cel;
        M = {{{0.2f, 0.0f, 0.0f}, {0.0f, 1.0f / 6, 0.0f}, {0.0f, 0.0f, 1.0f / 7}}};
        const std::vector<std::pair<int, float>> values = {{19, 1.5f}, {20, 3.0f}, {21, 2.0f}, {22, 1.2f}, {23, 0.8f},
                                                           {24, 1.1f}, {26, 0.4f}, {27, 0.9f}, {28, -0.3f},
                                                           {29, 0.7f}, {30, -0.4f}, {31, 0.5f}};
        int p = 0;
        for (const auto& [q, v] : values) {
            cj->Value(1, q) = v;
            cj->Refine(1, q, ++p);
        }
        std::vector<float> d(20, 0.0f);
        const Stfac_Args a = cj->Args(1, 1, 2, 1, d);
        const float f2 = cj->F2(a);
        // The orientation and shape slots reach F2 (the comparison means something).
        EXPECT_GT(std::abs(d[6]) + std::abs(d[7]), 1e-2 * std::abs(f2));
        EXPECT_GT(std::abs(d[9]), 1e-2 * std::abs(f2));
        for (std::size_t n = 0; n < values.size(); ++n) {
            Stfac_Args b = a;
            b.DERIV = {};
            const double numeric = Five_Point_In(cj->job, cj->Value(1, values[n].first), 1e-2, [&] { return cj->F2(b); });
            EXPECT_NEAR(d[n], numeric, 3e-3 * std::max(1.0, std::abs(double(f2)))) << "slot " << values[n].first;
        }
    }
}

TEST(ObjectAtoms, AnOrientedObjectSeesTheScatteringVectorOfAnObliqueCell) {
    // The same ellipsoid (Cartesian axes, turned by Th) in a monoclinic cell
    // and in an orthogonal one: a reflection of the first and the indices of
    // the second that give the same Cartesian scattering vector must give
    // one form factor. The vector of h is (Cr_Orth^T)^-1 h, solved here from
    // the fractional-to-Cartesian matrix.
    auto make = [](const LTCX_Math::Vec3<float>& lengths, const LTCX_Math::Vec3<float>& angles) {
        auto cj = Object_Job("ELLI", 1);
        const float R[3] = {2.0f, 3.0f, 1.5f};
        for (int j = 0; j < 3; ++j) cj->Value(1, 19 + j) = R[j], cj->Value(1, 29 + j) = 1.0f;
        cj->Value(1, 22) = 1.6f;  // Exc: a spheroid, not a sphere
        cj->Value(1, 26) = 0.3f;
        cj->Value(1, 27) = 0.5f;
        cj->Value(1, 28) = -0.2f;
        LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, cj->job.crystal.phase[0].Cell);
        Fill_Atoms(*cj);
        cj->job.cycle.ICYCLE = 1;
        OBJECT_SETUP(cj->job, cj->job.stfac.cache[0]);
        return cj;
    };
    auto mono = make({5, 6, 7}, {90, 112, 90}), ortho = make({5, 6, 7}, {90, 90, 90});
    const auto& C = mono->job.crystal.phase[0].Cell.Cr_Orth_cel;
    // Columns of C are the cell vectors; q . (C t) = h . t for every t.
    double A[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[i][j] = C[std::size_t(j)][std::size_t(i)];  // C^T
    const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                       A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    const auto& O = ortho->job.crystal.phase[0].Cell.Cr_Orth_cel;
    for (const std::array<float, 3> h : {std::array<float, 3>{1, 0, 0}, {0, 1, 1}, {2, -1, 3}, {1, 0, -2}}) {
        // Cramer's rule for C^T q = h.
        double q[3];
        for (int c = 0; c < 3; ++c) {
            double M[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) M[i][j] = j == c ? double(h[std::size_t(i)]) : A[i][j];
            q[c] = (M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                    M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0])) / det;
        }
        // The orthogonal cell's indices of that vector: h_o = C_o^T q.
        std::array<float, 3> ho{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) ho[std::size_t(i)] += float(double(O[std::size_t(k)][std::size_t(i)]) * q[k]);
        const float ss = float(0.25 * (q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
        const Form fm = Evaluate(*mono, 1, ss, h), fo = Evaluate(*ortho, 1, ss, ho);
        EXPECT_NEAR(fm.fr, fo.fr, 1e-4 * std::max(1.0f, std::abs(fo.fr))) << h[0] << " " << h[1] << " " << h[2];
    }
}

}  // namespace
}  // namespace Korvel
