// Magnetic atoms: orbits with their coefficients, the moment of a site in
// any cell against m = Re[S exp(-2 pi i (k.T + phi))] for the position as
// given, envelopes, and the lists an atom owns.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

using namespace Vistaro;

namespace {

struct Magnetic : ::testing::Test {
    LTCX_UI::Recording_Kit kit;
    Viewer_State s{kit};
    void SetUp() override { Set_Cell(s, 5, 5, 5, 90, 90, 90); }
    Moment_Term_Type Term(std::array<std::complex<float>, 3> c, float phase = 0, Colour colour = {1, 0, 0, 1}) {
        Moment_Term_Type t;
        t.coef = c;
        t.phase = phase;
        t.colour = colour;
        return t;
    }
};

int Count(const Viewer_State& s, List_Id id, LTCX_UI::Model_Op op) {
    int n = 0;
    for (const auto& p : LTCX_UI::Flatten_Model(s.kit->Model(), id)) n += p.op == op;
    return n;
}

TEST_F(Magnetic, BodyCentredOrbitWithAnArrowOnEverySite) {
    Set_Mag_Symmetry(s, 'I', {{0, 0, 0}}, {"x,y,z"}, {{"u,v,w,0.0"}});
    Add_Mag_Atom(s, "Fe1", "Fe", {0.1f, 0.2f, 0.3f}, {Term({0.0f, 0.0f, 2.0f})}, {});
    const auto& a = s.mag_atoms.front();
    ASSERT_EQ(a.orbit.size(), 2u);
    EXPECT_NEAR(a.orbit[1][0], 0.6f, 1e-6);
    EXPECT_NEAR(a.orbit[1][2], 0.8f, 1e-6);
    for (int o : {1, 2})
        for (const Vec3<double> T : {Vec3<double>{0, 0, 0}, Vec3<double>{-1, 1, 0}}) {
            const auto m = Term_Moment(s, a, a.terms.front(), o, T);
            EXPECT_NEAR(m[0], 0, 1e-6);
            EXPECT_NEAR(m[2], 2, 1e-6);
        }
    // One arrow per site inside the default box (-0.15 .. 1.15): the first
    // position at x 0.1 and 1.1, the second once.
    int sites = 0;
    for (const auto& p : a.orbit)
        for (int tx = -1; tx <= 2; ++tx)
            for (int ty = -1; ty <= 2; ++ty)
                for (int tz = -1; tz <= 2; ++tz) {
                    const float x = p[0] + float(tx), y = p[1] + float(ty), z = p[2] + float(tz);
                    sites += x >= -0.15f && x <= 1.15f && y >= -0.15f && y <= 1.15f && z >= -0.15f && z <= 1.15f;
                }
    EXPECT_EQ(sites, 3);
    EXPECT_EQ(Count(s, a.gl_list, LTCX_UI::Model_Op::Cylinder), 2 * sites);  // shaft and head of each arrow
}

TEST_F(Magnetic, MomentsFollowTheWaveOfThePositionAsGiven) {
    // Two operators, the second with a moment part that flips u and w and a
    // phase: every site's moment is that of the formula for its position.
    Set_Mag_Symmetry(s, 'P', {{0.5f, 0, 0.25f}}, {"x,y,z", "-x,y+1/2,-z"}, {{"u,v,w,0.0"}, {"-u,v,-w,0.25"}});
    const std::array<std::complex<float>, 3> S{std::complex<float>(1.5f, 0.5f), {0.0f, 1.0f}, {-0.5f, 0.0f}};
    // Given a cell away along a (k.L of the two operators' images of that
    // cell agree modulo 1).
    const Vec3f given{1.3f, 0.2f, 0.45f};
    const float phi = 0.1f;
    Add_Mag_Atom(s, "Mn", "Mn", given, {Term(S, phi)}, {});
    const auto& a = s.mag_atoms.front();
    ASSERT_EQ(a.orbit.size(), 2u);
    const double k[3] = {0.5, 0, 0.25};
    const double two_pi = 2 * std::numbers::pi;
    // Operator j maps the given position p to R p + t; its site in cell T of
    // the stored orbit is orbit + T. The moment of a site is the operator's
    // moment part of S exp(-2 pi i (k.L + phi + phase_j)) with L the lattice
    // vector from R p + t to the site.
    const int R[2][3] = {{1, 1, 1}, {-1, 1, -1}};
    const double t[2][3] = {{0, 0, 0}, {0, 0.5, 0}}, phase[2] = {0, 0.25};
    for (int o = 1; o <= 2; ++o)
        for (const Vec3<double> T : {Vec3<double>{0, 0, 0}, Vec3<double>{1, 0, 0}, Vec3<double>{-2, 1, 3}}) {
            double L[3];
            for (int i = 0; i < 3; ++i)
                L[i] = a.orbit[std::size_t(o - 1)][std::size_t(i)] + T[i] - (R[o - 1][i] * given[std::size_t(i)] + t[o - 1][i]);
            for (double l : L) ASSERT_NEAR(l, std::round(l), 1e-5);
            const double x = k[0] * L[0] + k[1] * L[1] + k[2] * L[2] + phi + phase[o - 1];
            const std::complex<double> e = std::exp(std::complex<double>(0, -two_pi * x));
            const auto m = Term_Moment(s, a, a.terms.front(), o, T);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(m[i], (double(R[o - 1][i]) * std::complex<double>(S[std::size_t(i)]) * e).real(), 1e-5)
                    << o << " " << T[0] << " " << i;
        }
    // k = (1/2, 0, 1/4): neighbouring cells along a differ in sign.
    const auto m0 = Term_Moment(s, a, a.terms.front(), 1, {0, 0, 0});
    const auto m1 = Term_Moment(s, a, a.terms.front(), 1, {1, 0, 0});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m1[i], -m0[i], 1e-5);
}

TEST_F(Magnetic, EnvelopeOfAHelixIsACircleAndClosed) {
    Set_Mag_Symmetry(s, 'P', {{0, 0, 0.3f}}, {"x,y,z"}, {{"u,v,w,0.0"}});
    Mag_Atom_Options o;
    o.envelope = true;
    o.edges = true;
    o.group_sum = true;
    o.moment_scale = 2;
    Add_Mag_Atom(s, "Fe", "Fe", {0, 0, 0}, {Term({std::complex<float>(1, 0), {0, 1}, {0, 0}})}, o);
    const auto& a = s.mag_atoms.front();
    for (int j = 0; j <= 200; j += 7) {
        const auto p = Envelope_Point(s, a, 1, j);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 0.5 * 2 * 1.0, 1e-5) << j;
        EXPECT_NEAR(p[2], 0, 1e-6);
    }
    const auto p0 = Envelope_Point(s, a, 1, 0), p200 = Envelope_Point(s, a, 1, 200);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p0[i], p200[i], 1e-6);
    // The defaults of an envelope without given colours.
    EXPECT_EQ(a.envelope_colour, (Colour{1, 0, 0, 0.5f}));
    EXPECT_EQ(a.edge_colour, (Colour{0, 0, 0, 1}));
    EXPECT_EQ(a.envelope_width, 2.0f);
}

TEST_F(Magnetic, ListsOfAnAtomAndTheirRemoval) {
    Set_Mag_Symmetry(s, 'C', {{0, 0, 0}}, {"x,y,z", "-x,-y,z"}, {{"u,v,w,0.0"}, {"-u,-v,w,0.0"}});
    Mag_Atom_Options o;
    o.envelope = true;
    o.edges = true;
    Add_Mag_Atom(s, "A", "Co", {0.1f, 0.2f, 0.3f}, {Term({1.0f, 0.0f, 0.0f})}, o);
    o.edges = false;
    o.group_sum = true;
    Add_Mag_Atom(s, "B", "Co", {0.3f, 0.2f, 0.1f}, {Term({0.0f, 0.0f, 0.0f}), Term({0.0f, 0.0f, 0.0f})}, o);
    const auto& a = s.mag_atoms[0];
    ASSERT_EQ(a.orbit.size(), 4u);
    EXPECT_EQ(a.disc_lists.size() + a.outline_lists.size() + 1, 2 * a.orbit.size() + 1);
    EXPECT_EQ(s.mag_atoms[1].outline_lists.size(), 0u);
    // A zero summed moment draws no arrow but its envelope disc is drawn.
    EXPECT_EQ(Count(s, s.mag_atoms[1].gl_list, LTCX_UI::Model_Op::Cylinder), 0);
    EXPECT_GT(Count(s, s.mag_atoms[1].gl_list, LTCX_UI::Model_Op::Fan), 0);
    // Without the group sum there is no envelope and one arrow per term.
    EXPECT_EQ(Count(s, a.gl_list, LTCX_UI::Model_Op::Fan), 0);
    std::vector<List_Id> ids{a.gl_list};
    ids.insert(ids.end(), a.disc_lists.begin(), a.disc_lists.end());
    ids.insert(ids.end(), a.outline_lists.begin(), a.outline_lists.end());
    Remove_Mag_Atom(s, 1);
    for (List_Id id : ids) EXPECT_FALSE(kit.Model().Exists(id)) << id;
    Remove_Mag_Atom(s, 5);  // no such atom: nothing happens
    EXPECT_EQ(s.mag_atoms.size(), 1u);
    Set_Mag_Atoms_Hidden(s, true);
    EXPECT_EQ(Count(s, s.mag_combined_list, LTCX_UI::Model_Op::Fan), 0);
    Clear_Mag_Atoms(s);
    EXPECT_EQ(s.mag_combined_list, 0u);
}

TEST_F(Magnetic, PropagationVectorEdits) {
    Append_K_Vector(s, {0.5f, 0, 0});
    Append_K_Vector(s, {0, 0.5f, 0});
    Append_K_Vector(s, {0, 0, 0.5f});
    Remove_K_Vector(s, 2);
    ASSERT_EQ(s.mag_symmetry->k_vectors.size(), 2u);
    EXPECT_EQ(s.mag_symmetry->k_vectors[1], (Vec3f{0, 0, 0.5f}));
    Replace_K_Vector(s, 1, {0.25f, 0, 0});
    Replace_K_Vector(s, 3, {1, 1, 1});  // outside the list: nothing
    EXPECT_EQ(s.mag_symmetry->k_vectors[0], (Vec3f{0.25f, 0, 0}));
    EXPECT_EQ(s.mag_symmetry->k_vectors.size(), 2u);
}

}  // namespace
