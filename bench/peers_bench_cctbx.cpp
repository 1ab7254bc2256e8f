// The density-map synthesis against cctbx's fft_map, in C++ in the same
// process: the reflections of cctbx's own index generator (one of each set
// of equivalents, no systematic absences) with random moduli and phases
// (centric ones on their allowed line), synthesised by us and by the steps
// of cctbx's fft_map (structure_factors::to_map, the real-to-complex
// backward transform, the volume scaling, the unpadded map), on one thread
// and on eight; the two maps are compared in the same run.
#include <cctbx/maptbx/structure_factors.h>
#include <cctbx/miller/index_generator.h>
#include <cctbx/sgtbx/space_group_type.h>
#include <cctbx/uctbx.h>
#include <omp.h>
#include <scitbx/fftpack/real_to_complex_3d.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "maps/maps_calculations.hpp"
#include "peers_bench.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Peers {

namespace {

namespace af = scitbx::af;

struct Synthesis_Case {
    const char* name;    // our symbol
    const char* symbol;  // cctbx's
    std::array<double, 6> cell;
    int max_index;
    std::size_t count;
};

void Synthesis_Rows(const Synthesis_Case& c) {
    const cctbx::uctbx::unit_cell uc(
        af::double6(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]));
    const cctbx::sgtbx::space_group_type type(c.symbol);
    const cctbx::sgtbx::space_group& group = type.group();
    const af::shared<cctbx::miller::index<>> all =
        cctbx::miller::index_generator(type, false,
                                       cctbx::miller::index<>(c.max_index, c.max_index, c.max_index))
            .to_array();
    af::shared<cctbx::miller::index<>> indices;
    af::shared<std::complex<double>> f;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> modulus(1.0, 100.0), phase(0.0, 2.0 * M_PI);
    for (std::size_t i = 0; i < all.size() && indices.size() < c.count; ++i) {
        const double m = modulus(random), p = phase(random);
        indices.push_back(all[i]);
        f.push_back(group.phase_restriction(all[i]).valid_structure_factor(std::polar(m, p)));
    }
    const double volume = uc.volume();
    const af::int3 n_real(128, 128, 128);
    scitbx::fftpack::real_to_complex_3d<double> rfft(n_real);
    const af::int3 n_complex = rfft.n_complex();
    std::vector<double> cctbx_map(std::size_t(n_real[0]) * n_real[1] * n_real[2]);
    auto peer = [&] {
        cctbx::maptbx::structure_factors::to_map<double> to(group, false, indices.const_ref(), f.const_ref(),
                                                            n_real, af::c_grid_padded<3>(n_complex), true);
        af::versa<std::complex<double>, af::c_grid_padded<3>> map = to.complex_map();
        rfft.backward(af::ref<std::complex<double>, af::c_grid<3>>(map.begin(), af::c_grid<3>(n_complex)));
        // The real map as fft_map leaves it: scaled by 1/V, the padding of
        // the last dimension taken out.
        const double* r = reinterpret_cast<const double*>(map.begin());
        const std::size_t mz = std::size_t(2 * n_complex[2]);
        const double s = 1.0 / volume;
        for (std::size_t i = 0; i < std::size_t(n_real[0]) * n_real[1]; ++i)
            for (std::size_t k = 0; k < std::size_t(n_real[2]); ++k)
                cctbx_map[i * std::size_t(n_real[2]) + k] = r[i * mz + k] * s;
    };

    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(c.name, spg);
    std::vector<LTCX_Maps_Calculations::Fourier_Coefficient> coefficients;
    for (std::size_t i = 0; i < indices.size(); ++i)
        coefficients.push_back(
            {{indices[i][0], indices[i][1], indices[i][2]},
             std::complex<float>(float(f[i].real() / volume), float(f[i].imag() / volume))});
    const LTCX_Math::Vec3<int> grid{n_real[0], n_real[1], n_real[2]};
    std::vector<float> rho(cctbx_map.size());
    bool ok = true;
    auto ours = [&] {
        ok = LTCX_Maps_Calculations::Fourier_Synthesis(coefficients, spg, true, grid, 0.0f, 1.0f, rho) && ok;
    };

    // The same map: ours x fastest, cctbx's z fastest.
    ours();
    peer();
    double worst = 0.0, top = 0.0;
    for (int i = 0; i < grid[0]; ++i)
        for (int j = 0; j < grid[1]; ++j)
            for (int k = 0; k < grid[2]; ++k) {
                const double p = cctbx_map[(std::size_t(i) * grid[1] + j) * grid[2] + k];
                const double o =
                    rho[std::size_t(i) + std::size_t(grid[0]) * (std::size_t(j) + std::size_t(grid[1]) * k)];
                worst = std::max(worst, std::fabs(o - p));
                top = std::max(top, std::fabs(p));
            }
    std::printf("%s: %zu reflections, 128^3, |ours - cctbx| <= %.2g of the largest |rho| (%.4g)%s\n", c.name,
                indices.size(), worst / top, top, ok ? "" : "  OUR SYNTHESIS FAILED");

    const int all_threads = omp_get_max_threads();
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        const std::string name = std::string("Fourier_Synthesis ") + c.name + ", " + std::to_string(threads) +
                                 (threads == 1 ? " thread" : " threads");
        Print(name.c_str(), Compare(ours, peer), 1.0);
    }
    omp_set_num_threads(all_threads);
}

}  // namespace

void Maps_Rows() {
    std::puts("Density synthesis against cctbx's fft_map (to_map, real-to-complex backward, 1/V, unpadded):");
    Synthesis_Rows({"P 21/c", "P 1 21/c 1", {20, 25, 22, 90, 100, 90}, 30, 50000});
    Synthesis_Rows({"F m -3 m", "F m -3 m", {30, 30, 30, 90, 90, 90}, 60, 50000});
}

}  // namespace Peers
