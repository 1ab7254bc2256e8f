// FORMF_TABLES: per phase and species the scattering tables, and the
// harmonic and multipole descriptions of the atoms' densities.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "run/bounds.hpp"

namespace Korvel {

struct Species_Scattering {
    std::string Symbol;                 // 4 characters
    std::array<float, 9> Xray_Coeff{};  // a1..a4, b1..b4, c
    float F0 = 0.0f;
    float B_Real = 0.0f, B_Imag = 0.0f; // scattering length
    bool operator==(const Species_Scattering&) const = default;
};

// A symmetry-adapted harmonics description ("ylmp" or "klj").
struct Sash_Description {
    std::string Kind;
    int N_Harm = 0;
    std::array<std::array<int, 3>, 12> Indices{};
    std::array<std::array<float, 3>, 3> Matrix{};
    bool operator==(const Sash_Description&) const = default;
};

// A density-model record.
struct Multipole_Model_Record {
    bool Axes_From_Atoms = false;
    std::string Frame;                  // 80 characters
    std::array<int, 6> Radial{};
    float Angle = 0.0f;
    std::array<float, 3> Axis{};
    bool operator==(const Multipole_Model_Record&) const = default;
};

struct Formf_Tables {
    // species[(p - 1) * N_SPE + (s - 1)]: species s of phase p.
    std::vector<Species_Scattering> species = std::vector<Species_Scattering>(std::size_t(NPHT) * N_SPE);
    std::array<Sash_Description, N_SASH> Sash{};
    int N_Sash = 0;
    std::array<Multipole_Model_Record, N_MULTIPOLE> Multipole{};
    int N_Multipole = 0;
    bool operator==(const Formf_Tables&) const = default;
};

}  // namespace Korvel
