// The stacking engine against values fixed independently of it: the
// stationary vector of the stacking chain, the direct sum over layer
// sequences, the closed forms of a perfect stack, the Poisson-kernel
// integral of a rod peak, and the fcc powder pattern of ABC stacking.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "strativ/engine/engine.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using Strativ::Complex;
using Strativ::Strativ_Job;
constexpr double Pi = 3.141592653589793;

struct Layer_Atom {
    double x, y, z, b;  // fractional position, neutron scattering length
};

// A neutron model of layer types each with its own atoms; transitions set by
// the caller. Positions are scaled as the run scales them.
struct Model {
    std::unique_ptr<Strativ_Job> job = std::make_unique<Strativ_Job>();
    std::ostringstream console;
    Model(int n_layers, const std::vector<std::vector<Layer_Atom>>& layers, double a = 3.0, double b = 3.0,
          double c = 5.0, double gamma_deg = 90.0) {
        Strativ_Job& j = *job;
        j.console = &console;
        Strativ::STACK_MODEL& m = j.model;
        m.pi = Pi, m.pi2 = 2 * Pi, m.deg2rad = Pi / 180, m.rad2deg = 180 / Pi;
        m.rad_type = Strativ::Neutron;
        m.lambda = 1.5406;
        m.cell_a = a, m.cell_b = b, m.cell_c = c, m.cell_gamma = gamma_deg * Pi / 180;
        m.n_layers = n_layers;
        m.n_unique_layers = int(layers.size());
        int types = 0;
        for (std::size_t u = 0; u < layers.size(); ++u) {
            m.layer_n_atoms[u] = int(layers[u].size());
            for (std::size_t t = 0; t < layers[u].size(); ++t) {
                m.atom_pos[u][t] = {layers[u][t].x, layers[u][t].y, layers[u][t].z};
                m.atom_occ[u][t] = 1.0;
                m.atom_Biso[u][t] = 0.0;
                j.sfc.neutron_sf[std::size_t(types)] = layers[u][t].b;
                j.sfc.atom_type_index[u][t] = ++types;
            }
        }
        j.sfc.n_atom_types = types;
        for (int i = 0; i < n_layers; ++i) m.layer_equiv[std::size_t(i)] = std::min(i, int(layers.size()) - 1) + 1;
        m.recursive = true;
        m.infinite_stack = true;
        m.point_group_no = 1;
    }
    Strativ_Job& operator*() { return *job; }
    void Transition(int from, int to, double alpha, double rx, double ry, double rz) {
        job->model.alpha_ij[std::size_t(from)][std::size_t(to)] = alpha;
        job->model.R_ij[std::size_t(from)][std::size_t(to)] = {rx, ry, rz};
    }
    // The set-up of the main program up to the 2 pi scaling.
    void Prepare() {
        Strativ_Job& j = *job;
        ASSERT_TRUE(Strativ::GET_G(j));
        Strativ::SET_RECIP_METRIC(j);
        Strativ::INIT_TRANS_FACTORS(j);
        ASSERT_TRUE(Strativ::Prepare_Model(j)) << console.str();
        Strativ::PRESCALE_POSITIONS(j);
        j.engine.work->out = &console;
    }
    double Intens(int h, int k, double l) {
        bool ok = true;
        const double x = Strativ::INTENS(*job, *job->engine.work, h, k, l, ok);
        EXPECT_TRUE(ok) << console.str();
        return x;
    }
};

std::vector<std::vector<Layer_Atom>> One_Atom(double b = 2.0) { return {{{0, 0, 0, b}}}; }

TEST(StackingProbabilities, StationaryVectorOfTheChain) {
    // Two layer types: (q/(p+q), p/(p+q)).
    Model two(2, One_Atom());
    const double p = 0.3, q = 0.6;
    two.Transition(0, 0, 1 - p, 0, 0, 1), two.Transition(0, 1, p, 0, 0, 1);
    two.Transition(1, 0, q, 0, 0, 1), two.Transition(1, 1, 1 - q, 0, 0, 1);
    ASSERT_TRUE(Strativ::GET_G(*two));
    EXPECT_NEAR(two.job->model.existence_prob[0], q / (p + q), 1e-14);
    EXPECT_NEAR(two.job->model.existence_prob[1], p / (p + q), 1e-14);

    // Three types: numpy's eigenvector of eigenvalue 1 of the transposed
    // matrix [[.5,.3,.2],[.1,.6,.3],[.4,.4,.2]], normalised to sum 1.
    Model three(3, One_Atom());
    const double P[3][3] = {{.5, .3, .2}, {.1, .6, .3}, {.4, .4, .2}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) three.Transition(i, j, P[i][j], 0, 0, 1);
    ASSERT_TRUE(Strativ::GET_G(*three));
    const double numpy[3] = {0.2898550724637683, 0.4637681159420289, 0.24637681159420283};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(three.job->model.existence_prob[std::size_t(i)], numpy[i], 1e-14);

    // Absorbing layer types share the probability.
    Model absorbing(2, One_Atom());
    absorbing.Transition(0, 0, 1.0, 0, 0, 1), absorbing.Transition(1, 0, 0.5, 0, 0, 1);
    absorbing.Transition(1, 1, 0.5, 0, 0, 1);
    ASSERT_TRUE(Strativ::GET_G(*absorbing));
    EXPECT_EQ(absorbing.job->model.existence_prob[0], 1.0);
    EXPECT_EQ(absorbing.job->model.existence_prob[1], 0.0);
    absorbing.Transition(1, 1, 1.0, 0, 0, 1), absorbing.Transition(1, 0, 0.0, 0, 0, 1);
    ASSERT_TRUE(Strativ::GET_G(*absorbing));
    EXPECT_EQ(absorbing.job->model.existence_prob[0], 0.5);
    EXPECT_EQ(absorbing.job->model.existence_prob[1], 0.5);
}

TEST(StackingProbabilities, CroutDecompositionSolvesLikeNumpy) {
    // numpy.linalg.solve([[2,1,1],[4,-6,0],[-2,7,2]], [5,-2,9]) = [1, 1, 2].
    std::array<double, 9> a = {2, 1, 1, 4, -6, 0, -2, 7, 2};
    std::array<double, 3> b = {5, -2, 9}, scale{};
    std::array<int, 3> pivot{};
    std::ostringstream out;
    ASSERT_TRUE(Strativ::LUDCMP(a, 3, 3, pivot, scale, out));
    Strativ::LUBKSB(a, 3, 3, pivot, b);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 1.0, 1e-14);
    EXPECT_NEAR(b[2], 2.0, 1e-14);
    std::vector<double> big(101 * 101);
    std::vector<double> s(101);
    std::vector<int> pv(101);
    EXPECT_FALSE(Strativ::LUDCMP(big, 101, 101, pv, s, out));
    EXPECT_EQ(out.str(), " Matrix too large for LUDCMP\n");
}

TEST(IntensityAtAPoint, PerfectStacksOfOneLayerType) {
    // Infinite stack, probability 1, Rz = 1: 1999 |F|^2 at whole l (the
    // height the 0.999 factor gives), |F|^2 (1-r^2)/|1-r e^(2 pi i l)|^2 elsewhere.
    Model m(1, One_Atom(2.0));
    m.Transition(0, 0, 1.0, 0, 0, 1);
    m.Prepare();
    EXPECT_NEAR(m.Intens(0, 0, 2.0), 1999.0 * 4.0, 1e-8 * 1999.0 * 4.0);
    const double r = 0.999, l = 0.3;
    EXPECT_NEAR(m.Intens(0, 0, l), 4.0 * (1 - r * r) / std::norm(1.0 - std::polar(r, 2 * Pi * l)), 1e-12);

    // An explicit sequence of 10 layers: 10 |F|^2 at l = 2, 0 at l = 2.5,
    // by the closed form of one type and by the sum of two equal types.
    for (int types : {1, 2}) {
        Model e(types, One_Atom(2.0));
        Strativ_Job& j = *e;
        for (int a = 0; a < types; ++a)
            for (int b = 0; b < types; ++b) e.Transition(a, b, 1.0 / types, 0, 0, 1);
        j.model.recursive = false, j.model.explicit_ = true, j.model.l_cnt = 10;
        for (int p = 0; p < 10; ++p) j.model.layer_seq[std::size_t(p)] = 1 + p % types;
        e.Prepare();
        EXPECT_EQ(j.engine.single_type_sequence, types == 1);
        EXPECT_NEAR(e.Intens(0, 0, 2.0), 40.0, 1e-9);
        EXPECT_NEAR(e.Intens(0, 0, 2.5), 0.0, 1e-9);
    }
}

// Two layer types of different atoms, faulted transitions with shifts.
Model Two_Type_Model() {
    Model m(2, {{{0, 0, 0, 1.0}, {0.5, 0.5, 0.2, 0.4}}, {{1.0 / 3, 2.0 / 3, 0.1, 0.6}}}, 3.1, 3.1, 6.0, 120.0);
    m.Transition(0, 0, 0.7, 0, 0, 1), m.Transition(0, 1, 0.3, 1.0 / 3, 2.0 / 3, 0.9);
    m.Transition(1, 0, 0.6, 0.1, 0.2, 1.1), m.Transition(1, 1, 0.4, 0.25, 0, 0.8);
    return m;
}

// The amplitude of layer p of a sequence: its form factor and the phase of
// the stacking vectors from the first layer.
Complex Layer_Form_Factor(const Strativ_Job& j, int type, int h, int k, double l) {
    const int u = j.model.layer_equiv[std::size_t(type)] - 1;
    Complex f = 0.0;
    for (int a = 0; a < j.model.layer_n_atoms[std::size_t(u)]; ++a) {
        const auto& p = j.model.atom_pos[std::size_t(u)][std::size_t(a)];  // carries 2 pi
        f += j.sfc.neutron_sf[std::size_t(j.sfc.atom_type_index[std::size_t(u)][std::size_t(a)] - 1)] *
             std::polar(1.0, h * p[0] + k * p[1] + l * p[2]);
    }
    return f;
}

// The intensity per layer of a stack of 6 layers of two types, averaged
// over all 64 sequences weighted by their probabilities (with the 0.999 of
// every transition between two layers).
double Average_Of_Six_Layer_Sequences(const Strativ_Job& j, int h, int k, double l) {
    const auto& g = j.model.existence_prob;
    double expected = 0.0;
    for (int bits = 0; bits < 64; ++bits) {
        int s[6];
        for (int p = 0; p < 6; ++p) s[p] = (bits >> p) & 1;
        double prob = g[std::size_t(s[0])];
        for (int p = 0; p < 5; ++p) prob *= j.model.alpha_ij[std::size_t(s[p])][std::size_t(s[p + 1])];
        std::array<Complex, 6> amp{};
        double phase = 0.0;
        for (int p = 0; p < 6; ++p) {
            if (p > 0) {
                const auto& R = j.model.R_ij[std::size_t(s[p - 1])][std::size_t(s[p])];
                phase += 2 * Pi * (h * R[0] + k * R[1] + l * R[2]);
            }
            amp[std::size_t(p)] = Layer_Form_Factor(j, s[p], h, k, l) * std::polar(1.0, phase);
        }
        double sum = 0.0;
        for (int p = 0; p < 6; ++p)
            for (int q = 0; q < 6; ++q)
                sum += (std::conj(amp[std::size_t(p)]) * amp[std::size_t(q)]).real() * std::pow(0.999, std::abs(p - q));
        expected += prob * sum / 6.0;
    }
    return expected;
}

TEST(IntensityAtAPoint, FiniteRecursiveStackIsTheAverageOverAllSequences) {
    Model m = Two_Type_Model();
    Strativ_Job& j = *m;
    j.model.infinite_stack = false;
    j.model.l_cnt = 6;
    m.Prepare();
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> hk(-2, 2);
    std::uniform_real_distribution<double> ll(0.0, 3.0);
    for (int point = 0; point < 200; ++point) {
        const int h = hk(gen), k = hk(gen);
        const double l = ll(gen);
        const double expected = Average_Of_Six_Layer_Sequences(j, h, k, l);
        EXPECT_NEAR(m.Intens(h, k, l), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << h << k << l;
    }
}

TEST(IntensityAtAPoint, ExplicitSequenceIsItsDirectSum) {
    Model m = Two_Type_Model();
    Strativ_Job& j = *m;
    const int seq[9] = {1, 1, 2, 1, 2, 2, 2, 1, 1};
    j.model.recursive = false, j.model.explicit_ = true, j.model.l_cnt = 9;
    for (int p = 0; p < 9; ++p) j.model.layer_seq[std::size_t(p)] = seq[p];
    m.Prepare();
    for (const auto& [h, k, l] : std::vector<std::tuple<int, int, double>>{{0, 0, 0.7}, {1, 0, 1.3}, {-1, 2, 2.45}}) {
        Complex amp = 0.0;
        double phase = 0.0;
        for (int p = 0; p < 9; ++p) {
            if (p > 0) {
                const auto& R = j.model.R_ij[std::size_t(seq[p - 1] - 1)][std::size_t(seq[p] - 1)];
                phase += 2 * Pi * (h * R[0] + k * R[1] + l * R[2]);
            }
            amp += Layer_Form_Factor(j, seq[p] - 1, h, k, l) * std::polar(1.0, phase);
        }
        EXPECT_NEAR(m.Intens(h, k, l), std::norm(amp) / 9.0, 1e-10 * std::norm(amp));
    }
}

TEST(IntegrationAlongL, RodPeakAgainstThePoissonKernel) {
    // One layer type, probability 1: I(l) = |F|^2 (1-r^2)/|1 - r e^(2 pi i l)|^2,
    // whose integral from 0 to x is |F|^2 atan((1+r)/(1-r) tan(pi x))/pi.
    Model m(1, One_Atom(3.0));
    m.Transition(0, 0, 1.0, 0, 0, 1);
    m.Prepare();
    Strativ_Job& j = *m;
    Strativ::Point_Work& w = *j.engine.work;
    Strativ::INPLANE_ATOM_PHASES(j, w, 0, 0);
    Strativ::INPLANE_TRANS_MATRIX(j, w, 0, 0);
    const double r = 0.999;
    auto exact = [&](double x) { return 9.0 * std::atan((1 + r) / (1 - r) * std::tan(Pi * x)) / Pi; };
    for (const auto& [a, b] : std::vector<std::pair<double, double>>{{0.0, 0.01}, {-0.2, 0.3}, {0.001, 0.2}}) {
        bool ok = true;
        const double v = Strativ::AGLQ16(j, w, 0, 0, a, b, ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(v, exact(b) - exact(a), 1e-5 * std::fabs(exact(b) - exact(a))) << a << " " << b;
    }
    bool ok = true;
    EXPECT_EQ(Strativ::GLQ16(j, w, 0, 0, 0.5, 0.5, ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Strativ::AGLQ16(j, w, 0, 0, 0.5, 0.4, ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_NE(m.console.str().find(" GLQ16: Illegal integration interval!\n"), std::string::npos);
    EXPECT_NE(m.console.str().find(" GLQ16 returned an error to AGLQ16.\n"), std::string::npos);
}

TEST(ModelSetUp, ReciprocalMetricOfAHexagonalCell) {
    Model m(1, One_Atom(), 2.46, 2.46, 6.70, 120.0);
    Strativ::SET_RECIP_METRIC(*m);
    const Strativ::STACK_MODEL& s = m.job->model;
    // 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2.
    for (const auto& [h, k, l] : std::vector<std::array<int, 3>>{{1, 0, 0}, {1, 1, 2}, {2, -1, 3}, {-3, 1, 1}}) {
        const double q2 = h * h * s.recip_a2 + k * k * s.recip_b2 + l * l * s.recip_c2 + h * k * s.recip_ab_cos;
        EXPECT_NEAR(q2, 4.0 / 3.0 * (h * h + h * k + k * k) / (2.46 * 2.46) + l * l / (6.70 * 6.70), 1e-13);
    }
    EXPECT_NEAR(s.recip_ab, std::sqrt(s.recip_a2 * s.recip_b2), 1e-15);
}

TEST(ModelSetUp, BinaryDigitsOfTheLayerCount) {
    Model m(1, One_Atom());
    EXPECT_TRUE(Strativ::BINPOW(*m, 1023));
    EXPECT_EQ(m.job->engine.binpow_top, 10);
    for (int d : m.job->engine.binpow_digit) EXPECT_EQ(d, 1);
    EXPECT_FALSE(Strativ::BINPOW(*m, 1024));
    EXPECT_EQ(m.console.str(),
              "  ERROR in BINPOW: Invalid exponent     1024\n  Maximum No. of layers allowed =     1022\n"
              "  Maximum supported by Lamellor is    2047\n");
}

// ABC stacking of one close-packed layer with probability 1 (fcc, cubic
// a = 4 A: hexagonal a = 4/sqrt 2, layer spacing 4/sqrt 3), neutrons; or
// the same layers stacked ABAB (hcp).
Model Close_Packed(bool hcp) {
    const double ac = 4.0;
    Model m(hcp ? 2 : 1, One_Atom(1.0), ac / std::sqrt(2.0), ac / std::sqrt(2.0), ac / std::sqrt(3.0), 120.0);
    if (hcp) {
        m.job->model.layer_equiv[1] = 1;
        m.Transition(0, 1, 1.0, 1.0 / 3, 2.0 / 3, 1), m.Transition(1, 0, 1.0, -1.0 / 3, -2.0 / 3, 1);
    } else {
        m.Transition(0, 0, 1.0, 2.0 / 3, 1.0 / 3, 1);
    }
    return m;
}

std::vector<double> Fcc_Spectrum(int point_group, bool hcp = false) {
    const double th2_min = 30.0, th2_max = 90.0;
    Model m = Close_Packed(hcp);
    Strativ_Job& j = *m;
    j.model.point_group_no = point_group;
    j.calc.th2_min = th2_min * Pi / 180, j.calc.th2_max = th2_max * Pi / 180;
    j.calc.d_theta = 0.5 * 0.01 * Pi / 180;
    j.calc.n_points = int(std::lround((th2_max - th2_min) / 0.01)) + 1;
    EXPECT_TRUE(Strativ::GET_G(j));
    Strativ::SET_RECIP_METRIC(j);
    Strativ::INIT_TRANS_FACTORS(j);
    bool ok = true;
    Strativ::OPTIMZ(j, "", ok);
    EXPECT_TRUE(ok) << m.console.str();
    Strativ::PRESCALE_POSITIONS(j);
    EXPECT_TRUE(Strativ::GETSPC(j)) << m.console.str();
    j.engine.raw_spectrum.resize(std::size_t(j.calc.n_points));
    return j.engine.raw_spectrum;
}

TEST(PowderSpectrum, AbcStackingGivesTheFccPattern) {
    const std::vector<double> raw = Fcc_Spectrum(6);  // -3M
    // Integrated intensities of 111, 200, 220, 311, 222 over the Lorentz
    // factor 1/(sin^2 theta cos theta) and the multiplicity: |F|^2, the same
    // for every reflection of the one-atom fcc cell.
    struct Reflection {
        int h, k, l, multiplicity;
    };
    const Reflection refl[] = {{1, 1, 1, 8}, {2, 0, 0, 6}, {2, 2, 0, 12}, {3, 1, 1, 24}, {2, 2, 2, 8}};
    std::vector<double> f2;
    double total = 0.0;
    for (double v : raw) total += v;
    double found = 0.0;
    for (const Reflection& r : refl) {
        const double d = 4.0 / std::sqrt(double(r.h * r.h + r.k * r.k + r.l * r.l));
        const double theta = std::asin(1.5406 / (2 * d));
        const double tth = 2 * theta * 180 / Pi;
        const int at = int(std::lround((tth - 30.0) / 0.01));
        double area = 0.0;
        int top = at;
        for (int i = at - 40; i <= at + 40; ++i) {
            area += raw[std::size_t(i)];
            if (raw[std::size_t(i)] > raw[std::size_t(top)]) top = i;
        }
        EXPECT_LE(std::abs(top - at), 2) << r.h << r.k << r.l;  // the peak where fcc has it, to 0.02 deg
        found += area;
        f2.push_back(area * std::sin(theta) * std::sin(theta) * std::cos(theta) / r.multiplicity);
    }
    for (double v : f2) EXPECT_NEAR(v / f2[0], 1.0, 0.01);
    EXPECT_GT(found, 0.98 * total);  // and nothing else of weight
}

TEST(PowderSpectrum, TheWedgeOfTheGroupGivesThePatternOfAllRods) {
    auto same = [](const std::vector<double>& all, const std::vector<double>& wedge) {
        double top = 0.0, diff = 0.0;
        for (std::size_t i = 0; i < all.size(); ++i)
            top = std::max(top, all[i]), diff = std::max(diff, std::fabs(all[i] - wedge[i]));
        return diff <= 1e-6 * top;
    };
    // ABC stacking has the Laue group -3M; ABAB stacking 6/MMM.
    EXPECT_TRUE(same(Fcc_Spectrum(1), Fcc_Spectrum(6)));
    EXPECT_TRUE(same(Fcc_Spectrum(1, true), Fcc_Spectrum(10, true)));
    // 6/MMM taken for ABC stacking counts rods (h, k) for (-h, -k): not the pattern.
    EXPECT_FALSE(same(Fcc_Spectrum(1), Fcc_Spectrum(10)));
}

TEST(PowderSpectrum, TheSameBitsForAnyThreadCount) {
    omp_set_num_threads(1);
    const std::vector<double> one = Fcc_Spectrum(1);
    omp_set_num_threads(4);
    const std::vector<double> four = Fcc_Spectrum(1);
    EXPECT_TRUE(one == four);
}

TEST(PointGroupSymmetry, TheTrialsFindTheLaueGroupOfTheStacking) {
    for (bool hcp : {false, true}) {
        Model m = Close_Packed(hcp);
        m.job->model.symm_tolerance = 0.01;
        bool ok = true;
        const int code = Strativ::GET_SYM(*m, ok);
        EXPECT_TRUE(ok) << m.console.str();
        EXPECT_EQ(code, hcp ? 10 : 6) << m.console.str();
        EXPECT_EQ(m.job->model.point_group, hcp ? "6/MMM       " : "-3M         ");
        EXPECT_EQ(m.job->model.atom_pos[0][0][0], 0.0);  // the trials left the positions as they were
    }
    // The stacking declared 6/MMM, checked.
    auto checked = [](bool hcp, double b = 0.0) {
        Model m = Close_Packed(hcp);
        if (b > 0.0) m.job->model.cell_b = b;
        m.job->model.symm_tolerance = 0.01;
        m.job->model.point_group_no = 10;
        m.job->model.point_group = "6/MMM       ";
        bool ok = true;
        Strativ::CHK_SYM(*m, ok);
        EXPECT_TRUE(ok);
        return m;
    };
    // A declared group the intensities contradict is re-evaluated.
    Model abc = checked(false);
    EXPECT_EQ(abc.job->model.point_group_no, 6);
    EXPECT_NE(abc.console.str().find(" Re-evaluating diffraction symmetry\n"
                                     " Diffraction point symmetry is found to be '-3M'\n"
                                     "   with a tolerance of one part in    100\n"),
              std::string::npos)
        << abc.console.str();
    // Unequal sides refuse the hexagonal group before any trial.
    Model sides = checked(true, 3.0);
    EXPECT_NE(sides.console.str().find(" The cell a and b dimensions,   2.828 Angstroms by   3.000 Angstroms,\n"
                                       "    are inconsistent with point group symmetry '6/MMM'\n"),
              std::string::npos)
        << sides.console.str();
    // The hexagonal stacking fits its group.
    Model fits = checked(true);
    EXPECT_EQ(fits.job->model.point_group_no, 10);
    EXPECT_NE(fits.console.str().find(" => The diffraction data fits the point group symmetry '6/MMM'\n"),
              std::string::npos)
        << fits.console.str();
}

TEST(ModelSetUp, TheThresholdTrialsRestoreTheWavelength) {
    // a = b = 3 A, 120 degrees: the trial bounds need lambda halved once.
    Model m(1, One_Atom(), 3.0, 3.0, 5.0, 120.0);
    m.Transition(0, 0, 1.0, 0, 0, 1);
    m.job->model.lambda = 1.54056;
    ASSERT_TRUE(Strativ::GET_G(*m));
    Strativ::SET_RECIP_METRIC(*m);
    Strativ::INIT_TRANS_FACTORS(*m);
    bool ok = true;
    Strativ::OPTIMZ(*m, "", ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.job->model.lambda, 1.54056);
    EXPECT_EQ(m.job->engine.h_bound, 2);
    EXPECT_GT(m.job->engine.threshold_intensity, 0.0);
    const double first = m.job->engine.threshold_intensity;
    Strativ::OPTIMZ(*m, "", ok);  // the same points again
    EXPECT_EQ(m.job->engine.threshold_intensity, first);
    // An edge far below the other: halving the wavelength for it leaves the
    // other bound beyond any int before it is cut to 10.
    Model thin(1, One_Atom(), 1.0e-20, 3.0, 5.0, 120.0);
    thin.job->model.lambda = 1.54056;
    Strativ::SET_RECIP_METRIC(*thin);
    Strativ::Trial_Bounds(*thin);
    EXPECT_EQ(thin.job->engine.k_bound, 10);
    EXPECT_LE(thin.job->engine.h_bound, 10);
    // A cell of no area has no trial point within reach: an error, not a
    // search without end.
    Model flat(1, One_Atom(), 3.0, 3.0, 5.0, 0.0);
    flat.Transition(0, 0, 1.0, 0, 0, 1);
    Strativ::SET_RECIP_METRIC(*flat);
    EXPECT_FALSE(Strativ::THRESH(*flat));
    EXPECT_NE(flat.console.str().find("no trial point of the cell lies within reach"), std::string::npos);
    EXPECT_EQ(flat.job->model.lambda, 1.5406);
}

// A spectrum of one line at 2theta = at on a 0.02 degree grid from 40 to 130.
Model Broadening_Job(double at, double lambda2 = 0.0) {
    Model m(1, One_Atom());
    Strativ_Job& j = *m;
    j.model.lambda = 1.5406, j.model.lambda2 = lambda2, j.model.ratio = 1.0;
    j.model.broadening = Strativ::Pseudo_Voigt;
    j.model.u = 0.0, j.model.v = 0.0, j.model.w = 0.01;  // Gaussian FWHM 0.1 degrees
    j.model.x = 0.0f, j.model.Dg = 1.0e5f, j.model.Dl = 1.0e5f;
    j.calc.th2_min = 40.0 * Pi / 180, j.calc.th2_max = 130.0 * Pi / 180;
    j.calc.d_theta = 0.5 * 0.02 * Pi / 180;
    j.calc.n_points = 4501;
    j.engine.raw_spectrum.assign(std::size_t(Strativ::Max_Spectrum), 0.0);
    j.engine.raw_spectrum[std::size_t(std::lround((at - 40.0) / 0.02))] = 1000.0;
    return m;
}

std::vector<int> Maxima(const std::vector<double>& y, int n) {
    std::vector<int> at;
    for (int i = 1; i + 1 < n; ++i)
        if (y[std::size_t(i)] > y[std::size_t(i - 1)] && y[std::size_t(i)] >= y[std::size_t(i + 1)] &&
            y[std::size_t(i)] > 1.0)
            at.push_back(i);
    return at;
}

TEST(PowderBroadening, AreaKeptAndTheSecondWavelengthAtItsShift) {
    {
        Model m = Broadening_Job(80.0);
        double cut = 0.0;
        bool ok = true;
        Strativ::PV(*m, cut, ok);
        EXPECT_TRUE(ok);
        double area = 0.0;
        for (int i = 0; i < 4501; ++i) area += m.job->engine.broad_spectrum[std::size_t(i)];
        EXPECT_NEAR(area, 1000.0, 0.5);
    }
    // 2 tan(theta) dlambda/lambda above the line for lambda2 > lambda, below
    // for lambda2 < lambda.
    for (double lambda2 : {1.5444, 1.5368}) {
        Model m = Broadening_Job(120.0, lambda2);
        double cut = 0.0;
        bool ok = true;
        Strativ::PV(*m, cut, ok);
        const std::vector<int> peaks = Maxima(m.job->engine.broad_spectrum, 4501);
        ASSERT_EQ(peaks.size(), 2u);
        const double shift = 2.0 * std::tan(60.0 * Pi / 180) * (lambda2 - 1.5406) / 1.5406 * 180 / Pi;
        const int first = int(std::lround((120.0 - 40.0) / 0.02));
        const int second = lambda2 > 1.5406 ? peaks[1] : peaks[0];
        EXPECT_EQ(lambda2 > 1.5406 ? peaks[0] : peaks[1], first);
        EXPECT_NEAR((second - first) * 0.02, shift, 0.021);
    }
}

TEST(PowderBroadening, ZeroWidthsGiveTheRawPatternAndIllegalWidthsEndTheJob) {
    Model m = Broadening_Job(60.0);
    Strativ_Job& j = *m;
    j.model.w = 0.0;
    double cut = 0.0;
    bool ok = true;
    Strativ::PV(j, cut, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.console.str(),
              "  pseudo-Voigt parameters are zero in PV()\n  pseudo-Voigt instrumental broadening not added\n");
    for (int i = 0; i < 4501; ++i) ASSERT_EQ(j.engine.broad_spectrum[std::size_t(i)], j.engine.raw_spectrum[std::size_t(i)]);
    j.model.w = -0.01;
    Strativ::PV(j, cut, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(m.console.str().find(" ERROR: pseudo-Voigt spread function is complex at theta = "), std::string::npos);
    // A width a fit drives far out (its window beyond any int) spreads the
    // peak thin over the whole pattern; a size of 0 has no width at all.
    Model wide = Broadening_Job(60.0);
    (*wide).model.u = 1.0e13;
    ok = true;
    Strativ::PV(*wide, cut, ok);
    EXPECT_TRUE(ok);
    double area = 0.0;
    for (int i = 0; i < 4501; ++i) {
        const double y = (*wide).engine.broad_spectrum[std::size_t(i)];
        ASSERT_TRUE(std::isfinite(y) && y >= 0.0) << i;
        area += y;
    }
    EXPECT_LT(area, 1.0);
    Model none = Broadening_Job(60.0);
    (*none).model.Dl = 0.0f;
    ok = true;
    Strativ::PV(*none, cut, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(none.console.str().find("   u, v, w parameters are illegal."), std::string::npos);
}

TEST(LateralWidth, TheRowThroughTheOriginSumsItsTailInClosedForm) {
    // On the 00l row the shape s(n) = v ((1 - rho) v sqrt(n) + rho), v = 1/(u n + 1),
    // runs to s < 1e-5; the intensity at point m and above is x s(n) / sum.
    Model m(1, One_Atom());
    Strativ_Job& j = *m;
    j.model.diameter_a = 300.0, j.model.diameter_b = 500.0, j.model.cell_c = 6.7, j.model.lambda = 1.5406;
    j.engine.lateral_width_factor = std::sqrt(1.0 / (300.0 * 300.0) + 1.0 / (500.0 * 500.0));
    j.engine.threshold_intensity = 0.0;
    j.calc.d_theta = 0.5 * 0.01 * Pi / 180;
    const double l0 = 0.01, l1 = 0.0102;
    const double u = (l0 + l1) * j.calc.d_theta / (1.5406 * 6.7 * std::pow(j.engine.lateral_width_factor, 2));
    const double rho = 0.6;
    double sum = 0.0;
    for (long n = 1;; ++n) {
        const double v = 1.0 / (u * double(n) + 1.0), s = v * ((1 - rho) * v * std::sqrt(double(n)) + rho);
        sum += s;
        if (s < 1e-5) break;
    }
    Strativ::Rod_Sink sink;
    sink.Size(3000);
    Strativ::LATERAL_WIDTH_BROADENING(j, sink, {0, 0, l0, l1, 1.0, 10}, 3000, 0.0);
    const double v1 = 1.0 / (u + 1.0), s1 = v1 * ((1 - rho) * v1 + rho);
    EXPECT_NEAR(sink.dense[9], s1 / sum, 1e-6 * s1 / sum) << sum << " " << u;
    EXPECT_EQ(sink.dense[8], 0.0);  // one-sided
}

TEST(ModelSetUp, AnExplicitSequenceWithAnAbsentTransitionStopsTheJob) {
    Model m(2, One_Atom());
    m.Transition(0, 1, 1.0, 0, 0, 1), m.Transition(1, 1, 1.0, 0, 0, 1);  // 2 never followed by 1
    Strativ_Job& j = *m;
    j.model.recursive = false, j.model.explicit_ = true, j.model.l_cnt = 4;
    const int seq[4] = {1, 2, 1, 2};
    for (int p = 0; p < 4; ++p) j.model.layer_seq[std::size_t(p)] = seq[p];
    Strativ::SET_RECIP_METRIC(j);
    bool ok = true;
    Strativ::OPTIMZ(j, "", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m.console.str(), " => Checking for conflicts in layer stackings . . .\n"
                               " ERROR: Layer  1 cannot stack after layer  2\n");
}

TEST(LayerFormFactors, ElectronFactorIsFiniteAtTheOrigin) {
    // Mott-Bethe 0.023934 (Z - f_x(s))/s^2 tends to 0.023934 sum a_i b_i for a
    // neutral atom (Z = sum a_i + c).
    Model m(1, One_Atom());
    Strativ_Job& j = *m;
    j.model.rad_type = Strativ::Electron;
    j.sfc.xray_sf_coeff[0] = {2.31, 20.84, 1.02, 10.21, 1.59, 0.57, 0.87, 51.65, 0.21};
    j.sfc.atomic_number[0] = 6;
    m.Transition(0, 0, 1.0, 0, 0, 1);
    m.Prepare();
    Strativ::Point_Work& w = *j.engine.work;
    Strativ::INPLANE_ATOM_PHASES(j, w, 0, 0);
    Strativ::Complex_Vector F{};
    Strativ::LAYER_FORM_FACTORS(j, w, F, 0.0, 0.0);
    const double limit = 0.023934 * (2.31 * 20.84 + 1.02 * 10.21 + 1.59 * 0.57 + 0.87 * 51.65);
    EXPECT_NEAR(F[0].real(), limit, 1e-9 * limit);
    Strativ::LAYER_FORM_FACTORS(j, w, F, 4.0e-4, 0.0);  // s^2 = 1e-4 by the formula itself
    const double s2 = 1.0e-4;
    const double fx = 2.31 * std::exp(-20.84 * s2) + 1.02 * std::exp(-10.21 * s2) + 1.59 * std::exp(-0.57 * s2) +
                      0.87 * std::exp(-51.65 * s2) + 0.21;
    EXPECT_NEAR(F[0].real(), 0.023934 * (6 - fx) / s2, 1e-6);
}

TEST(PowderSpectrum, AnEnlargedStepIsThePatternsStep) {
    Model m(1, One_Atom());
    m.Transition(0, 0, 1.0, 0, 0, 1);
    Strativ_Job& j = *m;
    j.model.point_group_no = 11;  // the 00l row only
    j.calc.th2_min = 20.0 * Pi / 180, j.calc.th2_max = 20.5 * Pi / 180;
    j.calc.d_theta = 1.0e-9;
    j.calc.n_points = 4363324;
    m.Prepare();
    bool ok = true;
    Strativ::OPTIMZ(j, "", ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(Strativ::GETSPC(j)) << m.console.str();
    EXPECT_EQ(j.calc.n_points, Strativ::Max_Spectrum);
    EXPECT_NEAR(j.calc.d_theta, 0.25 * Pi / 180 / 200000, 1e-18);
    EXPECT_NE(m.console.str().find("\n d_theta is too small and has been adjusted to "), std::string::npos);
}

// ---- random sequences --------------------------------------------------

TEST(RandomSequences, TypeFrequenciesFollowTheExistenceProbabilities) {
    Model m = Two_Type_Model();
    Strativ_Job& j = *m;
    ASSERT_TRUE(Strativ::GET_G(j));
    j.model.l_cnt = 5000;
    j.layer_seed = 20261220;
    ASSERT_TRUE(Strativ::GETLAY(j)) << m.console.str();
    int ones = 0;
    for (int p = 0; p < 5000; ++p) {
        ASSERT_TRUE(j.model.layer_seq[std::size_t(p)] == 1 || j.model.layer_seq[std::size_t(p)] == 2);
        ones += j.model.layer_seq[std::size_t(p)] == 1;
    }
    // The chain's correlation lambda = a11 - a21 widens the binomial sigma.
    const double g = 0.6 / 0.9, lambda = 0.7 - 0.6;
    const double sigma = std::sqrt(g * (1 - g) / 5000 * (1 + lambda) / (1 - lambda));
    EXPECT_NEAR(j.model.existence_prob[0], g, 1e-12);
    EXPECT_NEAR(ones / 5000.0, g, 3 * sigma);
    // The same seed draws the same sequence; a second call changes nothing.
    const auto first = j.model.layer_seq;
    ASSERT_TRUE(Strativ::GETLAY(j));
    EXPECT_EQ(j.model.layer_seq, first);
    j.model.layer_seq.fill(0);
    ASSERT_TRUE(Strativ::GETLAY(j));
    EXPECT_EQ(j.model.layer_seq, first);
}

TEST(RandomSequences, CountsForbiddenTransitionsAndFixedRuns) {
    Model m(2, {{{0, 0, 0, 1.0}}, {{0.5, 0.5, 0, 1.0}}});
    m.Transition(0, 1, 1.0, 0, 0, 1), m.Transition(1, 0, 1.0, 0, 0, 1);
    Strativ_Job& j = *m;
    ASSERT_TRUE(Strativ::GET_G(j));
    j.layer_seed = 7;
    auto drawn = [&](float l_cnt) {
        j.model.layer_seq.fill(0);
        j.model.l_cnt = l_cnt;
        EXPECT_TRUE(Strativ::GETLAY(j));
        int n = 0;
        while (n < Strativ::Max_Sequence && j.model.layer_seq[std::size_t(n)] != 0) ++n;
        return n;
    };
    EXPECT_EQ(drawn(10.4f), 10);
    EXPECT_EQ(drawn(10.5f), 11);
    for (int p = 1; p < 11; ++p)  // alternation: a layer never follows its own type
        EXPECT_NE(j.model.layer_seq[std::size_t(p)], j.model.layer_seq[std::size_t(p - 1)]);

    // A fixed run 1,2,1 at positions 5-7: if position 4 drawn holds 1, the run
    // moves back over it and position 7 is drawn.
    for (unsigned seed = 1; seed < 40; ++seed) {
        j.layer_seed = seed;
        j.model.layer_seq.fill(0);
        j.model.layer_seq[4] = 1, j.model.layer_seq[5] = 2, j.model.layer_seq[6] = 1;
        j.model.l_cnt = 12;
        ASSERT_TRUE(Strativ::GETLAY(j));
        for (int p = 1; p < 12; ++p)
            ASSERT_NE(j.model.layer_seq[std::size_t(p)], j.model.layer_seq[std::size_t(p - 1)]) << seed << " " << p;
        EXPECT_EQ(j.model.layer_seq[12], 0);
    }
    // More positions than the table holds are refused.
    j.model.layer_seq.fill(0);
    j.model.l_cnt = 5001;
    EXPECT_FALSE(Strativ::GETLAY(j));
    EXPECT_NE(m.console.str().find("at most 5000"), std::string::npos);
}

TEST(RandomSequences, MeanOverRandomSequencesIsTheRecursiveFiniteResult) {
    constexpr int N = 20, Runs = 300;
    Model recursive = Two_Type_Model();
    (*recursive).model.infinite_stack = false;
    (*recursive).model.l_cnt = N;
    recursive.Prepare();
    // Sequences carry no uncertainty damping: none in the average either.
    for (auto& row : (*recursive).engine.trans_factor) row.fill(1.0);
    Model random = Two_Type_Model();
    Strativ_Job& j = *random;
    ASSERT_TRUE(Strativ::GET_G(j));
    j.model.recursive = false, j.model.explicit_ = true, j.model.l_cnt = N;
    j.layer_seed = 1;
    ASSERT_TRUE(Strativ::GETLAY(j));
    random.Prepare();
    for (const auto& [h, k, l] : std::vector<std::tuple<int, int, double>>{{1, 0, 0.37}, {0, 1, 1.21}}) {
        double sum = 0.0, sum2 = 0.0;
        for (int run = 0; run < Runs; ++run) {
            j.model.layer_seq.fill(0);
            j.layer_seed = unsigned(1000 + run);
            ASSERT_TRUE(Strativ::GETLAY(j));
            const double x = random.Intens(h, k, l);
            sum += x, sum2 += x * x;
        }
        const double mean = sum / Runs, sd = std::sqrt((sum2 / Runs - mean * mean) * Runs / (Runs - 1));
        EXPECT_NEAR(mean, recursive.Intens(h, k, l), 3 * sd / std::sqrt(double(Runs))) << h << k << l;
    }
}

// ---- streaks -------------------------------------------------------------

// Composite Simpson rule of f on [a, b] with n (even) intervals.
template <class F>
double Simpson(F f, double a, double b, int n) {
    const double h = (b - a) / n;
    double s = f(a) + f(b);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * f(a + i * h);
    return s * h / 3;
}

void Streak_Settings(Strativ_Job& j, int h, int k, float l0, float l1, double dl) {
    Strativ::Calc_Settings& c = j.calc;
    c.n_streaks = 1;
    c.h_streak = {h}, c.k_streak = {k};
    c.l0_streak = {l0}, c.l1_streak = {l1}, c.dl_streak = {dl};
    c.n_points = int(std::lround((l1 - l0) / dl + 1));
    c.streak_start = {1, c.n_points};
    c.adapt_quad = 1;
    c.unbroaden = true;
}

TEST(Streaks, EachStepIsTheIntegralOfTheAverageOverAllSequences) {
    Model m = Two_Type_Model();
    Strativ_Job& j = *m;
    j.model.infinite_stack = false;
    j.model.l_cnt = 6;
    m.Prepare();
    Streak_Settings(j, 1, 0, 0.0f, 2.0f, 0.05);
    bool ok = true;
    Strativ::CALC_STREAK(j, "", "", ok);
    ASSERT_TRUE(ok) << m.console.str();
    auto average = [&](double l) { return Average_Of_Six_Layer_Sequences(j, 1, 0, l); };
    for (int p = 0; p < 41; ++p) {
        const double l = 0.05 * p;
        const double want = Simpson(average, l, l + 0.05, 64);
        EXPECT_NEAR(j.engine.raw_spectrum[std::size_t(p)], want, 1e-6 * want) << l;
    }
    EXPECT_EQ(j.engine.broad_spectrum[40], j.engine.raw_spectrum[40]);
}

TEST(Streaks, TheOriginRowOfARandomStackIsTheHendricksTellerForm) {
    // Layer types drawn independently (alpha(i->j) = g_j), the stacking
    // vector set by the type below: per layer
    // I = sum g|F|^2 + 2 Re[A Fbar / (1 - phi)], A = r sum g_i F_i* e^(i q R_i),
    // phi = r sum g_i e^(i q R_i), r the 0.999 of each transition.
    Model m(2, {{{0, 0, 0, 1.0}, {0.5, 0.5, 0.3, 0.4}}, {{1.0 / 3, 2.0 / 3, 0.1, 0.6}}}, 3.1, 3.1, 6.0, 120.0);
    const double g1 = 0.35, g2 = 0.65, Rz1 = 1.0, Rz2 = 1.4;
    m.Transition(0, 0, g1, 0, 0, Rz1), m.Transition(0, 1, g2, 0, 0, Rz1);
    m.Transition(1, 0, g1, 0.2, 0.1, Rz2), m.Transition(1, 1, g2, 0.2, 0.1, Rz2);
    Strativ_Job& j = *m;
    m.Prepare();
    Streak_Settings(j, 0, 0, 0.5f, 3.0f, 0.05);
    bool ok = true;
    Strativ::CALC_STREAK(j, "", "", ok);
    ASSERT_TRUE(ok) << m.console.str();
    auto ht = [&](double l) {
        const Complex F1 = Layer_Form_Factor(j, 0, 0, 0, l), F2 = Layer_Form_Factor(j, 1, 0, 0, l);
        const Complex e1 = std::polar(0.999, 2 * Pi * l * Rz1), e2 = std::polar(0.999, 2 * Pi * l * Rz2);
        const Complex A = g1 * std::conj(F1) * e1 + g2 * std::conj(F2) * e2, phi = g1 * e1 + g2 * e2;
        return g1 * std::norm(F1) + g2 * std::norm(F2) + 2 * (A * (g1 * F1 + g2 * F2) / (1.0 - phi)).real();
    };
    for (int p = 0; p < 51; ++p) {
        const double l = 0.5 + 0.05 * p;
        const double want = Simpson(ht, l, l + 0.05, 256);
        EXPECT_NEAR(j.engine.raw_spectrum[std::size_t(p)], want, 1e-6 * want) << l;
    }
}

TEST(Streaks, BroadeningKeepsTheAreaInTwoThetaAndRefusesBadSteps) {
    Model m(1, One_Atom());
    m.Transition(0, 0, 1.0, 0, 0, 1);
    Strativ_Job& j = *m;
    j.model.rad_type = Strativ::X_Ray;
    j.sfc.xray_sf_coeff[0] = {1, 0, 0, 0, 0, 0, 0, 0, 0};  // f = 1
    m.Prepare();
    Streak_Settings(j, 1, 0, 0.2f, 4.0f, 0.002);
    j.calc.unbroaden = false;
    j.model.u = 0.0, j.model.v = 0.0, j.model.w = 0.5, j.model.x = 0.0f;
    j.model.Dg = 100000.0f, j.model.Dl = 100000.0f;
    bool ok = true;
    Strativ::CALC_STREAK(j, "", "", ok);
    ASSERT_TRUE(ok) << m.console.str();
    // The X-ray factor of the step's middle; a flat profile in 2theta.
    const auto& e = j.engine;
    const int n = j.calc.n_points;
    for (int p : {0, 700, 1900}) {
        const double s = 0.5 * j.model.lambda * std::sqrt(j.model.recip_a2 + std::pow(0.201 + 0.002 * p, 2) * j.model.recip_c2);
        EXPECT_NEAR(e.streak_2theta[std::size_t(p)], 2 * std::asin(s) * 180 / Pi, 1e-4);
    }
    // Broadening spreads every point by a unit-area profile in 2theta: the
    // broadened area lies between the raw sum of the points a profile
    // (0.7 deg wide) keeps inside the streak and the raw sum of all.
    double all = 0, inside = 0, broad = 0;
    const double first = e.streak_2theta[0], last = e.streak_2theta[std::size_t(n - 1)];
    for (int p = 0; p < n; ++p) {
        const double t = e.streak_2theta[std::size_t(p)];
        all += e.raw_spectrum[std::size_t(p)];
        if (t > first + 4 && t < last - 4) inside += e.raw_spectrum[std::size_t(p)];
        const double d = p + 1 < n ? e.streak_2theta[std::size_t(p + 1)] - t : t - e.streak_2theta[std::size_t(p - 1)];
        broad += e.broad_spectrum[std::size_t(p)] * d;
    }
    ASSERT_GT(inside, 0.3 * all);
    EXPECT_GT(broad, 0.995 * inside);
    EXPECT_LT(broad, 1.005 * all);

    // l0 = l1 stops the scan; l0 > l1 with a positive step is reversed and
    // then refused by the integrator.
    Streak_Settings(j, 1, 0, 0.5f, 0.5f, 0.01);
    ok = true;
    Strativ::CALC_STREAK(j, "", "", ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(m.console.str().find(" => Illegal input: l0 equals l1\n => ERROR encountered in streak integration at l =    0.50000"), std::string::npos);
    Streak_Settings(j, 1, 0, 5.0f, 0.0f, 0.01);
    ok = true;
    Strativ::CALC_STREAK(j, "", "", ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(m.console.str().find(" => l0 is greater than l1. -ve dl assumed"), std::string::npos);
    EXPECT_NE(m.console.str().find("streak integration at l =    5.00000"), std::string::npos);
}

// ---- selected-area pattern -------------------------------------------------

std::vector<int> Read_Image(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int> pixels;
    for (int a = 0, b = 0; (a = in.get()) != EOF && (b = in.get()) != EOF;)
        pixels.push_back(std::int16_t(std::uint16_t(a << 8 | b)));
    return pixels;
}

TEST(SelectedAreaPattern, SixFoldModelGivesTheSameImageOfEquivalentPlanes) {
    // A hexagonal layer shifted by +s or -s, s = (1/3, 2/3), with equal
    // chance at every step (two layer types of the same atoms): 6/mmm.
    Model m(2, {{{0, 0, 0, 1.0}}}, 2.5, 2.5, 2.1, 120.0);
    for (int from = 0; from < 2; ++from)
        m.Transition(from, 0, 0.5, 1.0 / 3, 2.0 / 3, 1), m.Transition(from, 1, 0.5, 2.0 / 3, 1.0 / 3, 1);
    Strativ_Job& j = *m;
    j.model.point_group_no = 10;
    m.Prepare();
    bool ok = true;
    Strativ::OPTIMZ(j, "", ok);
    ASSERT_TRUE(ok) << m.console.str();
    ASSERT_TRUE(j.engine.l_mirror_symmetric);
    const std::string dir = LTCX_Testing::Process_Scratch().string();
    std::vector<std::vector<int>> images;
    for (int plane : {1, 2, 4}) {
        j.calc.i_plane = plane, j.calc.l_upper = 3.0, j.calc.loglin = 1, j.calc.brightness = 1.0;
        j.out_stem = dir + "/sadp_" + std::to_string(plane);
        ok = true;
        Strativ::CALC_SADP(j, "six.stvx", "", ok);
        ASSERT_TRUE(ok) << m.console.str();
        images.push_back(Read_Image(j.out_stem + ".sadp"));
        ASSERT_EQ(images.back().size(), 65536u);
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[0], images[2]);
    const auto& im = images[0];
    int max = 0;
    for (int r = 0; r < 255; ++r)
        for (int c = 1; c < 256; ++c) {
            const int v = im[std::size_t(r * 256 + c)];
            max = std::max(max, v);
            EXPECT_GE(v, 0);
            EXPECT_EQ(v, im[std::size_t(r * 256 + 256 - c)]) << r << " " << c;  // columns 129 +- p
            if (r < 127) {
                EXPECT_EQ(v, im[std::size_t((254 - r) * 256 + c)]) << r << " " << c;  // l and -l
            }
        }
    EXPECT_EQ(max, 32767);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(im[std::size_t(255 * 256 + c)], 0);
    for (int r = 0; r < 256; ++r) EXPECT_EQ(im[std::size_t(r * 256)], 0);
}

TEST(SelectedAreaPattern, AFailedCalculationWritesNoFile) {
    Model m(1, One_Atom());
    m.Transition(0, 0, 1.0, 0, 0, 1);
    Strativ_Job& j = *m;
    m.Prepare();
    j.calc.i_plane = 1, j.calc.l_upper = 0.0, j.calc.loglin = 0, j.calc.brightness = 1.0;
    j.out_stem = LTCX_Testing::Scratch_Path("sadp_failed").string();
    std::remove((j.out_stem + ".sadp").c_str());
    bool ok = true;
    Strativ::CALC_SADP(j, "x.stvx", "", ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(m.console.str().find(" ERROR: Illegal value in GETSAD: 1/d**2 = "), std::string::npos);
    EXPECT_FALSE(std::ifstream(j.out_stem + ".sadp").good());
}

}  // namespace
