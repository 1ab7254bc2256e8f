// ATOM_TABLES: the atoms of all phases in phase order (NATS entries), each
// with NAT_P parameters (value, code, parameter number), the atom index
// fastest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run/bounds.hpp"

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
    // Storage index of parameter k (1 to NAT_P) of atom i (1 to NATS).
    static std::size_t Index(int i, int k) { return std::size_t(i - 1) + std::size_t(NATS) * (k - 1); }
    bool operator==(const Atom_Tables&) const = default;
};

}  // namespace Korvel
