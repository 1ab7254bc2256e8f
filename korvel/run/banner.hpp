// The program's six banner lines: the heading of the listing and summary,
// of the console and of the sequential mode's log.
#pragma once

#include <array>
#include <string_view>

namespace Korvel {

inline constexpr std::array<std::string_view, 6> Program_Banner_Lines{
    "        **********************************************************",
    "        ** PROGRAM Korvel.2k (Version 6.30 - Sep2018-Vintor) **",
    "        **********************************************************",
    "                       M U L T I -- P A T T E R N                 ",
    "            Rietveld, Profile Matching & Integrated Intensity     ",
    "                 Refinement of X-ray and/or Neutron Data",
};
inline const std::array<std::string_view, 6>& Program_Banner() { return Program_Banner_Lines; }

}  // namespace Korvel
