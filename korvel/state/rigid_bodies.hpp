// The rigid-body tables of the phases described as groups of atoms: built
// by the rigid-body set-up once per phase and cycle, read by the rigid-body
// structure-factor kernels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "math/matrix.hpp"
#include "state/bounds.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

inline constexpr int RB_MAX_GROUPS = 90;
inline constexpr int RB_FIRST_TLS_PARAM = 97;   // phase parameters 98.. hold the TLS blocks

struct Rigid_Group {
    int option = 0, IPG = 0;        // signed option 1..5; sub-option (satellites: reference group)
    std::string symbol;             // two characters
    float THETA = 0, PHI = 0, CHI = 0;
    std::array<float, 3> centre{};  // fractional
    int first_atom = 0;             // run numbering
    int ref_atom1 = 0, ref_atom2 = 0;   // satellites, run numbering
    double mass = 0;
    std::array<double, 3> com{};    // Cartesian centre of mass relative to the centre
    bool tls = false;
    int tls_first = 0;              // phase parameter before the group's 21 TLS values
    std::array<float, 6> T{}, L{};  // 11 22 33 12 13 23
    std::array<float, 9> S{};       // 11 22 33 12 13 23 21 31 32
    LTCX_Math::Mat3<float> R{}, Rz{}, E{};
    std::array<LTCX_Math::Mat3<float>, 3> dE{};   // by THETA, PHI, CHI
};

// The program's own molecule record of a Z-matrix group.
struct RB_Molecule {
    std::string name;                 // "RGB_" + the group symbol
    int N = 0;
    char type = ' ';                  // C, F, S, Z (either case); other: undetermined
    std::string therm = "   ";        // T, L, S in positions 1..3 list the tensors
    std::array<float, 3> centre{}, orient{};   // PHI, THE, CHI in degrees
    std::array<float, 6> T{}, L{};
    LTCX_Math::Mat3<float> S{}, Euler{};
    std::vector<std::string> label, species;
    std::vector<std::array<float, 3>> coord;
    std::vector<float> biso, occ;
    std::vector<std::array<int, 3>> conn;
};

struct Rigid_Atom {
    int flag = 0;                   // 0 free, 1 first of a group, larger: member
    int group = 0;                  // its group (1..), 0 for a free atom
    std::string symbol;             // letter part of the label
    float r = 0, theta = 0, phi = 0;
    std::array<float, 3> offset{};  // Cartesian offset from the group centre
    int first = 0;                  // the group's first atom
    // Fixed between set-ups, for the derivatives of every reflection: the
    // offset's derivatives by THETA, PHI, CHI and the three internal
    // coordinates of the atom's kind; for a TLS atom the derivatives of its
    // six betas by the 21 TLS values.
    std::array<std::array<double, 3>, 6> place{};
    std::array<std::array<double, 21>, 6> tls_betas{};
    // A TLS atom's betas by the Cartesian components of its arm.
    std::array<std::array<double, 3>, 6> tls_arm{};
    // Its mass in the centre of mass of its group or, for a satellite, of
    // the reference group (IPG 1); else 0.
    double mass = 0;
};

// The state of one kernel's set-up: the phases set up since the structure
// preparation last rebuilt them (every cycle, every trial configuration),
// and their atoms for the crystal atom sums (group atoms at their generated
// positions, isotropic or with their TLS betas).
struct Rigid_Setup_State {
    // `done` marks a set-up begun (so it is not begun twice); `ready` is
    // published (release) only once the phase's cache is whole, since other
    // threads read it outside the set-up lock (acquire).
    std::array<bool, NPHT> done{};
    std::array<bool, NPHT> ready{};
    std::array<Stfac_Phase_Cache, NPHT> cache{};
};

struct Rigid_Body_Tables {
    std::vector<Rigid_Group> group = std::vector<Rigid_Group>(RB_MAX_GROUPS);   // group[g - 1]
    std::vector<Rigid_Atom> atom = std::vector<Rigid_Atom>(NATS);               // atom[i - 1]
    std::array<int, NPHT + 1> groups_before{};   // groups of the phases before phase p: [p - 1]
    std::array<int, NPHT> zgroups{};
    // The kernel with derivatives and the value-only kernel each keep their
    // own set-up state, so neither decides the other's positions.
    std::vector<RB_Molecule> molecules = std::vector<RB_Molecule>(RB_MAX_GROUPS);   // by Z-matrix group of the run
    Rigid_Setup_State full, value_only;
    bool banner = false, ort_written = false, betas_converted = false;
    std::array<bool, NPHT> zmatrix_listed{};   // a phase's Z-matrix groups are listed at its first set-up
    std::array<bool, RB_MAX_GROUPS> tls_summarised{};   // a TLS group's axes went to the summary (last cycle)
};

}  // namespace Korvel
