// The stacking engine's storage: the set-up fields that OPTIMZ and the
// symmetry routines derive from the model (read-only while a spectrum is
// computed), the spectra and the Bragg list, and the scratch of one
// intensity evaluation (one per thread of the rod loop).
//
// Indices are 0-based; transition tables are [from-layer][to-layer] like
// the model's, the engine's matrices T(i,j) row = from-layer i.
#pragma once

#include <array>
#include <complex>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace Strativ {

inline constexpr int Engine_Layers = 20;
inline constexpr int Engine_Atoms = 200;
inline constexpr int Engine_Types = 20;
inline constexpr int Binpow_Digits = 10;

using Complex = std::complex<double>;
using Complex_Matrix = std::array<std::array<Complex, Engine_Layers>, Engine_Layers>;
using Complex_Vector = std::array<Complex, Engine_Layers>;

// Scratch of one intensity evaluation: the in-plane tables of the current
// (h, k), the transition matrix, the form factors, the solvers' matrices and
// the integration's tables. Never shared between threads.
struct Point_Work {
    std::array<std::array<double, Engine_Atoms>, Engine_Layers> atom_hk_phase{};  // [layer][atom]
    Complex_Matrix inplane_phase{};   // [from][to]
    Complex_Matrix inplane_matrix{};  // T(i,j), row = from-layer
    double shared_inplane_damping = 1.0;
    Complex_Matrix trans_matrix{};
    std::array<Complex, Engine_Layers * Engine_Layers> rz_phase{};  // of the distinct Rz
    Complex_Vector form_factor{}, scat_amp{};
    // GET_S2: copy of T, the accumulated power, the binary powers.
    Complex_Matrix t_copy{}, power{}, product{};
    std::array<Complex_Matrix, Binpow_Digits> powers{};
    // GLQ16: the form factors of the 16 nodes.
    std::array<Complex_Vector, 16> node_ff{};
    // AGLQ16: intervals put aside (upper end, midpoint, integral); grows.
    std::vector<double> stack;
    // LAYER_FORM_FACTORS: per-type factors and accumulators.
    std::array<double, Engine_Types> type_factor{}, type_acc{};
    std::array<Complex, Engine_Types> type_cacc{};
    Complex_Vector unique_ff{};
    // INTEN2: full phases of the pairs.
    Complex_Matrix full_phase{};
    std::ostream* out = nullptr;  // where the routines write their messages
    std::ostream& Out() const { return *out; }
};

// A scratch set of its own for every copy of the storage.
struct Own_Work {
    std::unique_ptr<Point_Work> p = std::make_unique<Point_Work>();
    Own_Work() = default;
    Own_Work(const Own_Work&) : p(std::make_unique<Point_Work>()) {}
    Own_Work& operator=(const Own_Work&) { return *this; }
    Point_Work& operator*() const { return *p; }
    Point_Work* operator->() const { return p.get(); }
};

struct Engine_Storage {
    // The spectra, point 1 at index 0.
    std::vector<double> raw_spectrum, broad_spectrum;
    // 2theta (degrees) of every streak point, point 1 at index 0.
    std::vector<float> streak_2theta;
    // The selected-area pattern: values per rod and pixels per intensity unit.
    int sad_rows = 0;
    double sad_scale = 0;
    std::mt19937_64 layer_stream;  // the random layer sequences

    // Set-up of OPTIMZ.
    std::array<std::array<bool, Engine_Layers>, Engine_Layers> trans_present{};  // [from][to]
    std::array<std::array<double, Engine_Layers>, Engine_Layers> trans_factor{};
    // The distinct Rz of the present transitions and each transition's one.
    int n_rz = 0;
    std::array<double, Engine_Layers * Engine_Layers> rz_value{};
    std::array<std::array<int, Engine_Layers>, Engine_Layers> rz_index{};
    std::array<int, Binpow_Digits> binpow_digit{};
    int binpow_top = 0;
    std::array<bool, Engine_Layers> same_B_layer{};
    std::array<std::array<bool, Engine_Layers>, Engine_Layers> no_uncertainty_ij{};
    bool no_uncertainty_all = true, shared_uncertainty = false;
    double C11_shared = 0, C22_shared = 0, C33_shared = 0, C12_shared = 0, C23_shared = 0, C13_shared = 0;
    bool all_centrosymmetric = false, single_type_sequence = false;
    std::array<double, 201> lateral_shape{};  // argument -100..100 at index +100
    double lateral_shape_step = 0, lateral_width_factor = 0;

    // Threshold trials and the integration wedge.
    int n_sym_trials = 0;
    double max_angle = 0;
    int h_bound = 0, k_bound = 0;
    double l_bound = 0;
    double threshold_intensity = 0;
    bool l_mirror_symmetric = false;
    double wedge_start = 0, wedge_end = 0, rod_multiplicity = 0, edge_factor = 0;
    bool wedge_rotation_only = false;
    std::array<int, 2> wedge_start_dir{}, wedge_end_dir{};

    // Symmetry tests.
    bool mirror_hl = false, mirror_kl = false, mirror_hhl = false;
    double max_variation = 0;

    bool l_periodic = false;
    // PRESCALE_POSITIONS has run: the model's positions carry 2 pi.
    bool positions_scaled = false;

    // Bragg reflections met by the last spectrum.
    std::vector<std::array<int, 3>> bragg_hkl;
    std::vector<float> bragg_2theta;

    // Scratch of single-point calls (set-up trials, tests).
    Own_Work work;
};

}  // namespace Strativ
