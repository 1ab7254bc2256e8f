// MAG_DOMAINS: the magnetic and twin domain sets of a job; each phase points
// to its set through Phase_Entry::Domain_Set.
#pragma once

#include <array>

#include "state/bounds.hpp"

namespace Korvel {

struct Mag_Domain {
    std::array<std::array<int, 3>, 3> Rot{};
    std::array<float, 3> Tr{};
    std::array<float, 2> Pop{};          // population, chirality population
    std::array<float, 2> Pop_Number{};   // parameter numbers, held as reals
    std::array<float, 2> Pop_Code{};
    bool operator==(const Mag_Domain&) const = default;
};

struct Mag_Domain_Set {
    int N_Dom = 0;
    // Chirality: two populations per domain; Translation: the domains are
    // crystallographic operators (MAGDOMT); Twin: a TWIN line was read.
    bool Chirality = false, Translation = false, Twin = false;
    std::array<Mag_Domain, N_DOMAINS> Domain{};
    bool operator==(const Mag_Domain_Set&) const = default;
};

struct Mag_Domains {
    std::array<Mag_Domain_Set, N_DOMAIN_SETS> Set{};
    int N_Sets = 0;
    bool operator==(const Mag_Domains&) const = default;
};

}  // namespace Korvel
