// ATOM_TABLES: the atoms of all phases in phase order (NATS entries), each
// with NAT_P parameters (value, code, parameter number), the atom index
// fastest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// The parameter slots of an atom (1 to NAT_P) by what they hold, so that no
// reader or writer counts them again. Slots 6 to 12 hold the moment and its
// phase in a magnetic phase (the rigid-body parameters in a rigid-body
// phase); the betas stand at 13 to 18 in every phase that has them.
namespace Atom_Slot {
inline constexpr int X = 1, Y = 2, Z = 3, Biso = 4, Occ = 5;
inline constexpr int Moment = 6;                 // 6 to 11
inline constexpr int MagPh = 12;
inline constexpr int Beta = 13, Beta_Last = 18;  // beta11 beta22 beta33 beta12 beta13 beta23
inline constexpr int Form_Factor = 19;           // 19 to NAT_P
}  // namespace Atom_Slot

// The moment's columns of a magnetic atom, from Atom_Slot::Moment, by what
// they hold in each kind of phase: the real part's three, then the
// imaginary part's (components along the cell axes, or a spherical moment's
// modulus, phi and theta in that order); a helix's real and imaginary
// moduli and the angles chi, phi and theta of its plane; a cone's modulus
// (Atom_Slot::Moment), the cone's angle, the phase of the spiral and, on the
// phase's first atom, the cone axis's phi and theta.
namespace Moment_Slot {
inline constexpr int Real = Atom_Slot::Moment, Imaginary = Atom_Slot::Moment + 3;
inline constexpr int Modulus = 0, Phi = 1, Theta = 2;   // within a spherical part
inline constexpr int Helix_Mr = Atom_Slot::Moment, Helix_Mi = Atom_Slot::Moment + 1,
                     Helix_Chi = Atom_Slot::Moment + 2, Helix_Phi = Atom_Slot::Moment + 3,
                     Helix_Theta = Atom_Slot::Moment + 4;
inline constexpr int Cone_Angle = Atom_Slot::Moment + 1, Spiral_Phase = Atom_Slot::Moment + 2,
                     Axis_Phi = Atom_Slot::Moment + 3, Axis_Theta = Atom_Slot::Moment + 4;
}  // namespace Moment_Slot

struct Atom_Tables {
    std::vector<std::string> Label = std::vector<std::string>(NATS);         // 6 characters
    std::vector<std::string> Species = std::vector<std::string>(NATS);       // 4 characters
    std::vector<std::string> Comment_Text = std::vector<std::string>(NATS);  // 80 characters
    std::vector<float> value = std::vector<float>(std::size_t(NATS) * NAT_P);
    std::vector<float> code = std::vector<float>(value.size());
    std::vector<std::int32_t> number = std::vector<std::int32_t>(value.size());
    // First and last operator of the atom, kind of its further lines, and
    // its form-factor index (a SASH atom: the number of its description).
    std::vector<int> In = std::vector<int>(NATS), Fin = std::vector<int>(NATS);
    std::vector<int> N_t = std::vector<int>(NATS), Spc = std::vector<int>(NATS);
    // Magnetic atoms: the magnetic matrix (0 none) and propagation vector of
    // the moment; modulated atoms: their further Fourier components, each
    // with Dep and its vector Dvek, [Component_Index(i, j)].
    std::vector<int> Mag = std::vector<int>(NATS), Vek = std::vector<int>(NATS);
    std::vector<int> Nki = std::vector<int>(NATS);
    std::vector<int> Dep = std::vector<int>(std::size_t(NATS) * MAX_NKI), Dvek = std::vector<int>(Dep.size());
    // Rigid-body atoms: group angles in degrees (DEG > 0) and the
    // representation of the internal coordinates (KIND 0 to 3).
    std::vector<int> DEG = std::vector<int>(NATS), KIND = std::vector<int>(NATS);
    // Set by the run set-up: site multiplicity and atomic radius.
    std::vector<int> Mult = std::vector<int>(NATS);
    std::vector<float> Radius = std::vector<float>(NATS);
    // Storage index of parameter k (1 to NAT_P) of atom i (1 to NATS).
    static std::size_t Index(int i, int k) { return std::size_t(i - 1) + std::size_t(NATS) * (k - 1); }
    float Value(int i, int k) const { return value[Index(i, k)]; }
    // The six betas of atom i (11 22 33 12 13 23) and their parameter numbers.
    std::array<float, 6> Betas(int i) const {
        std::array<float, 6> b{};
        for (int q = 0; q < 6; ++q) b[std::size_t(q)] = value[Index(i, Atom_Slot::Beta + q)];
        return b;
    }
    std::array<int, 6> Beta_Numbers(int i) const {
        std::array<int, 6> n{};
        for (int q = 0; q < 6; ++q) n[std::size_t(q)] = number[Index(i, Atom_Slot::Beta + q)];
        return n;
    }
    // Component j (1 to MAX_NKI) of atom i.
    static std::size_t Component_Index(int i, int j) { return std::size_t(i - 1) + std::size_t(NATS) * (j - 1); }
    bool operator==(const Atom_Tables&) const = default;
};

}  // namespace Korvel
