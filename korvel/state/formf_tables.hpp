// FORMF_TABLES: the scattering data of the chemical species, per pattern
// (the same atom may be an X-ray species in one pattern and a neutron one in
// another), the species of every atom in every pattern, and the harmonic and
// multipole descriptions of the atoms' densities.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "math/matrix.hpp"
#include "state/bounds.hpp"

namespace Korvel {

// One chemical species of a pattern.
//  X-ray/electron coefficients: FFV 1..9 = a1, b1, a2, b2, a3, b3, a4, b4, c;
//    FFV 10 = f(0), FFV 11 = Z.
//  Tabulated species: FFV 1..NFF at the abscissae SFF (2000 sin(theta)/lambda).
//  Magnetic species: FFV 1..7 <j0>; MPOL also 8..14 <j2>, 15..21 <j4>, 22..28 <j6>.
//  Neutron species: FFV all zero, the Fermi length in Dfp.
struct Species_Entry {
    std::string SYMB;                   // 4 characters, no trailing blanks
    std::array<float, N_FORM> FFV{};
    std::array<float, N_FORM> SFF{};
    int NFF = 0;                        // tabulated points, at most N_FORM - 1
    float Dfp = 0.0f, Dfpp = 0.0f;
    int SF_FLAG = 0;                    // 2: coefficients from the built-in X-ray table
    bool operator==(const Species_Entry&) const = default;
};

struct Pattern_Species {
    std::array<Species_Entry, N_SPE> species{};   // species[k - 1]
    int NSPEC = 0;                                  // species defined so far
    bool operator==(const Pattern_Species&) const = default;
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
    LTCX_Math::Mat3<float> Rotation{};  // to the local Cartesian axes, set by the run set-up
    bool operator==(const Multipole_Model_Record&) const = default;
};

struct Formf_Tables {
    // One entry per pattern slot of the job (NPATT, or fewer in the editor's build).
    explicit Formf_Tables(int npatt = NPATT)
        : pattern(std::size_t(npatt)), ispc(std::size_t(NATS) * 2 * std::size_t(npatt)) {}
    std::vector<Pattern_Species> pattern;   // pattern[p - 1]
    // ISPC(atom, kind, pattern): kind 1 scattering (negative: a special form
    // factor), 2 magnetic; 0 none.
    std::vector<int> ispc;
    std::array<int, NPHT> NSPECIAL{};   // atoms of the phase with a special form factor
    std::array<Sash_Description, N_SASH> Sash{};
    int N_Sash = 0;
    std::array<Multipole_Model_Record, N_MULTIPOLE> Multipole{};
    int N_Multipole = 0;
    // Atoms whose orbital amplitudes were reported as of zero norm (once a run).
    std::vector<char> ZERO_NORM_SHOWN;

    static std::size_t Ispc_Index(int atom, int kind, int p) {
        return std::size_t(atom - 1) + std::size_t(NATS) * (std::size_t(kind - 1) + 2 * std::size_t(p - 1));
    }
    int& ISPC(int atom, int kind, int p) { return ispc[Ispc_Index(atom, kind, p)]; }
    int ISPC(int atom, int kind, int p) const { return ispc[Ispc_Index(atom, kind, p)]; }
    Species_Entry& Species(int k, int p) { return pattern[std::size_t(p - 1)].species[std::size_t(k - 1)]; }
    const Species_Entry& Species(int k, int p) const {
        return pattern[std::size_t(p - 1)].species[std::size_t(k - 1)];
    }
    bool operator==(const Formf_Tables&) const = default;
};

}  // namespace Korvel
