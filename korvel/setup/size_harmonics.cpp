// The coefficients of the spherical- or cubic-harmonics size model of a
// phase in a pattern (|Size-Model| 15 to 22): the lattice, the names of the
// coefficients, their values and their codes, in one or two groups.
#include <array>
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/phase_listing.hpp"
#include "setup/profile_params.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/profile_tables.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using namespace Phase_Listing;

namespace {

struct Harmonics_Listing {
    const char* lattice;
    const char* names;
    int first, last;   // the slots of the first group
    const char* names2;
    int first2, last2;   // the second group (none when names2 is null)
};

// By |Size-Model| - 15; the coefficients are the phase slots from 51.
constexpr std::array<Harmonics_Listing, 8> Harmonics_Listings = {{
    {"    broadening for a monoclinic lattice (b-unique)",
     "    Y00        Y22+        Y22-       Y20         Y44+      Y44-", 51, 56, "    Y42+       Y42-        Y40", 57, 59},
    {"    broadening for a trigonal lattice (hexagonal setting)",
     "    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", 51, 57, nullptr, 0, 0},
    {"    broadening for a cubic lattice", "    K00        K41         K61        K62         K81 ", 51, 55, nullptr, 0,
     0},
    {"    broadening for an orthorhombic lattice ",
     "    Y00        Y20         Y22+       Y40         Y42+      Y44+", 51, 56, nullptr, 0, 0},
    {"    broadening for a hexagonal lattice ", "    Y00        Y20         Y40        Y60         Y66+      Y66-", 51,
     56, nullptr, 0, 0},
    {"    broadening for a trigonal lattice (hexagonal setting)",
     "    Y00        Y20         Y40        Y43+        Y43- ", 51, 55, nullptr, 0, 0},
    {"    broadening for a tetragonal lattice ", "    Y00        Y20         Y40        Y44+        Y44-      Y60", 51,
     56, "    Y64+       Y64-", 57, 58},
    {"    broadening for a triclinic lattice ", "    Y00        Y20         Y21+       Y21-        Y22+      Y22-", 51,
     56, nullptr, 0, 0},
}};

void Group(Job_State& job, const Profile_Params& a, int first, int last) {
    std::string values, codes;
    for (int k = first; k <= last; ++k) {
        values += Fmt_F(a.V(k), 11, 6);
        codes += Fmt_F(a.C(k), 11, 4);
    }
    Out(job, values);
    Out(job, codes);
}

}  // namespace

void WRITE_SIZE_HARMONICS(Job_State& job, int p, int n) {
    const int m = std::abs(job.profile.phase[std::size_t(p - 1)].Size_Model);
    if (m < 15 || m > 22) return;
    const Harmonics_Listing& h = Harmonics_Listings[std::size_t(m - 15)];
    const Profile_Params a{job, p, n};
    Out(job, m == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                     : " => Coefficients of Spherical Harmonics for anisotropic size ");
    Out(job, h.lattice);
    Out(job, h.names);
    Group(job, a, h.first, h.last);
    if (h.names2 == nullptr) return;
    Out(job, h.names2);
    Group(job, a, h.first2, h.last2);
}

}  // namespace Korvel
