// STFAC_KERNEL_CODES: the per-phase codes that select a phase's structure-
// factor routine, as read from its phase lines, and the per-phase caches the
// kernels read during one cycle; phase[p - 1].
#pragma once

#include <array>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Stfac_Codes {
    int Jbt = 0;   // structure type
    int Isy = 0;   // -2: basis functions
    int Hel = 0;   // 2: helix
    bool operator==(const Stfac_Codes&) const = default;
};

// One atom as the crystal kernels read it.
struct Stfac_Atom {
    int A = 0;                          // row of ATOM_TABLES
    float x = 0, y = 0, z = 0, Biso = 0, Occ = 0;
    std::array<float, 6> beta{};        // beta11, beta22, beta33, beta12, beta13, beta23
    int first = 1, last = 0;            // operator range, 1-based; empty when last < first
    bool all_ops = true;                // In or Fin 0: all NS operators
    int N_t = 0;
    bool operator==(const Stfac_Atom&) const = default;
};

// A refined symmetry-mode amplitude that moves an atom: its amplitude
// number m (phase parameter 97 + m), parameter number p, the sign of its
// code, and the change of the atom's coordinates per unit amplitude.
struct Mode_Derivative {
    int m = 0, p = 0;
    float sign = 1.0f;
    std::array<float, 3> t{};
    bool operator==(const Mode_Derivative&) const = default;
};

// An oriented object of up to three shells as its set-up copies it: Euler
// angles Phi, Th, Chi (radians; row 3 of the rotation, polar angle Th and
// azimuth Phi, is the object's axis), the parameters of slots 19 to 24, the
// eccentricity and the shell weights D.sh1..3.
enum class Object_Shape { Other, Ellipsoid, Cylinder, Boxes };
struct Object_Setup {
    Object_Shape shape = Object_Shape::Other;
    double Phi = 0, Th = 0, Chi = 0;
    std::array<double, 6> p{};   // slots 19..24
    double Exc = 1;
    std::array<double, 3> Dsh{};
    std::array<double, 9> R{};   // rows of the rotation
    bool operator==(const Object_Setup&) const = default;
};

// What the crystal kernels need of a phase, gathered once per cycle: the
// operators as reals (R(i, j) row i, column j) and translations, the atoms.
struct Stfac_Phase_Cache {
    std::vector<std::array<float, 9>> R;
    std::vector<std::array<double, 3>> t;   // exact fractions where the list holds them
    std::vector<Stfac_Atom> atoms;
    // Per operator s and atom j (j fastest, n_atoms per row: the atoms
    // padded with zeros to whole vectors, so that a pass over the atoms of
    // one operator vectorises): the equivalent position
    // R_s x + t_s in [0, 1) split into a part of 16 bits and the rest (so
    // that h x_hi is exact for integer h), and the rotated tensor
    // R_s beta R_s^T (11, 22, 33, 12, 13, 23): the phase and the anisotropic
    // factor then use the unrotated indices.
    int n_ops = 0, n_atoms = 0;
    std::vector<float> pos;    // [(s * 6 + c) * n_atoms + j]: x_hi, y_hi, z_hi, x_lo, y_lo, z_lo
    std::vector<float> beta;   // [(s * 6 + c) * n_atoms + j]
    bool any_special = false;           // an atom with a special form factor in some pattern
    // Symmetry-mode phases: the refined amplitudes of atom j are
    // mode_d[mode_first[j] .. mode_first[j + 1]) (empty for other phases).
    std::vector<int> mode_first;
    std::vector<Mode_Derivative> mode_d;
    // Nuclear and magnetic mode phases (Jbt -6) alike: the refined
    // occupational amplitudes of atom j, occ_d[occ_first[j] ..
    // occ_first[j + 1]) (t[0] the occupancy per unit amplitude), and the
    // refined magnetic amplitudes, magm_d[magm_first[j] .. magm_first[j + 1])
    // (t the moment along the axes per unit amplitude).
    std::vector<int> occ_first, magm_first;
    std::vector<Mode_Derivative> occ_d, magm_d;
    // Objects with a special form factor (not "SASH"), numbered at set-up:
    // object_of[j] is atom j's index into objects, or -1.
    std::vector<int> object_of;
    std::vector<Object_Setup> objects;
    int objects_stamp = -1;              // the cycle counter of the last listing
    // Magnetic phases, rebuilt when the moments-converted flag is clear: per
    // atom the Fourier component R + iI along the cell axes and the axis
    // derivative vectors of R and I by their three parameters (slots 6..8,
    // 9..11: unit vectors, or modulus and angles of a spherical moment); per
    // matrix set m, element e and operator s the magnetic matrix
    // [(m * 9 + e) * mag_ops + s], operators contiguous, and its phase
    // [m * mag_ops + s] in cycles.
    // mag_dM[j][q], mag_dI[j][q]: the derivatives of R and of I by the
    // parameter of slot 6 + q.
    std::vector<std::array<float, 3>> mag_R, mag_I;
    std::vector<std::array<std::array<float, 3>, 6>> mag_dM, mag_dI;
    // Shubnikov groups: the full operator list (rotation R(i, j) at 3 i + j,
    // translation), the magnetic matrices in mag_M as one set.
    std::vector<std::array<float, 9>> shub_R;
    std::vector<std::array<float, 3>> shub_t;
    // Conical spirals: the cone axis (fractional components) and its
    // derivatives by Phi and Theta per degree.
    std::array<float, 3> cone_e{}, cone_dphi{}, cone_dtheta{};
    int mag_sets = 0, mag_ops = 0;
    std::vector<float> mag_M, mag_phase;
    // The same matrices by their nonzero elements (all are +-1): per set and
    // operator [(m * mag_ops + s) * 10] the count, then +-(e + 1) each.
    std::vector<signed char> mag_nz;
    // Modulated phases: the commensurate supercell N1, N2, N3, and (when it
    // fits in MAX_MOD_TABLE) per atom j, operator s, partner p (x, -x), cell
    // and wave w the cosine and sine of the wave's phase 2 pi (k.L + psi),
    // [((((j * mod_ops + s) * 2 + p) * cells + cell) * mod_waves + w) * 2].
    std::array<int, 3> mod_N{1, 1, 1};
    int mod_ops = 0, mod_waves = 0;
    std::vector<float> mod_cs;
    bool operator==(const Stfac_Phase_Cache&) const = default;
};

struct Stfac_Kernel_Codes {
    std::array<Stfac_Codes, NPHT> phase{};
    // Cleared at the start of each cycle, by the cost function for its phase
    // and by the control-file initialisation; set by the preparation step.
    std::array<bool, NPHT> Structure_Ready{};
    std::array<bool, NPHT> Moments_Converted{};
    std::array<Stfac_Phase_Cache, NPHT> cache{};
    bool operator==(const Stfac_Kernel_Codes&) const = default;
};

}  // namespace Korvel
