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
    // Component j (1 to MAX_NKI) of atom i.
    static std::size_t Component_Index(int i, int j) { return std::size_t(i - 1) + std::size_t(NATS) * (j - 1); }
    bool operator==(const Atom_Tables&) const = default;
};

}  // namespace Korvel
