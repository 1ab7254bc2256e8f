// The descriptions of atoms whose species names a scattering-density model:
// the symmetry-adapted harmonics (SASH) and the multipolar and orbital
// models with their local frames.
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/phase_listing.hpp"
#include "setup/setup.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

// Writes to the listing what the program holds about species with a scattering-density model,
// reading the records in job.formf and changing none of them. Both functions take a species index
// that counts from 1 and return without output when it is outside the table. The first prints a
// harmonic expansion with its axes and indices. The second picks a block of captions by species
// name and then prints the local frame, so its index selects the numbers while the name selects
// the wording.
void WRITE_SASH_DESCRIPTION(Job_State& job, int spc) {
    if (spc < 1 || spc > N_SASH) return;
    const Sash_Description& d = job.formf.Sash[std::size_t(spc - 1)];
    Out(job, "  Symmetry Adapted Spherical Harmonics: " + d.Kind + "   Number of coefficients: " + Fmt_I(d.N_Harm, 3));
    Out(job, "  Transformation matrix to local cartesian axes: ");
    for (const auto& row : d.Matrix)
        Out(job, std::string(15, ' ') + Fmt_F(row[0], 10, 4) + Fmt_F(row[1], 10, 4) + Fmt_F(row[2], 10, 4));
    // The heading gives the full N_Harm, but at most 12 index groups follow: a count of 15 is
    // shown as 15 and lists 12.
    const int n = std::min(d.N_Harm, 12);
    // Any other Kind ends after the matrix. For klj the third index of each group is left out,
    // since only l and j apply.
    if (d.Kind == "ylmp" || d.Kind == "klj") {
        const bool ylmp = d.Kind == "ylmp";
        std::string line = ylmp ? "  Indices of ylmp (l,m,p): " : "  Indices of Klj (l,j): ";
        for (int i = 0; i < n; ++i) {
            const auto& t = d.Indices[std::size_t(i)];
            line += Fmt_I(t[0], 3) + Fmt_I(t[1], 3) + (ylmp ? Fmt_I(t[2], 3) : std::string()) + "  ";
        }
        Out(job, line);
    }
}

// The lines are gathered before anything is written, so a species name that matches no branch
// returns with the listing untouched, frame included.
void WRITE_DENSITY_MODEL(Job_State& job, const std::string& species, int spc) {
    if (spc < 1 || spc > N_MULTIPOLE) return;
    const Multipole_Model_Record& r = job.formf.Multipole[std::size_t(spc - 1)];
    // Joins the first k exponents, each 3 wide. The branches below ask for 6, 2 or 1 of them,
    // depending on how many radial functions the model has.
    auto radial = [&](int k) {
        std::string s;
        for (int i = 0; i < k; ++i) s += Fmt_I(r.Radial[std::size_t(i)], 3);
        return s;
    };
    std::vector<std::string> lines;
    if (species == "MULT")
        lines = {" Scattering density approximated by multipolar development ",
                 " List of 32 coefficients read:",
                 "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
                 "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
                 "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
                 "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)",
                 "     A(41+),  A(41-), A(40+),  Zed(4)",
                 " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):" + radial(6)};
    else if (species == "DIPO")
        lines = {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
                 "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff", " Radial Model (n):" + radial(1)};
    else if (species == "QUAD")
        lines = {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
                 "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)",
                 "     Phi(21-), A(20+), Phi(20+), Zeff", " Radial Model (n):" + radial(1)};
    else if (species == "HXAP")
        lines = {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
                 "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
                 "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff",
                 " Radial Model (n):" + radial(1)};
    else if (species == "DISP")
        lines = {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
                 "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)",
                 "     Phi(00+), Zeff(p),  Zeff(s)", " Radial Model (np, ns):" + radial(2)};
    else
        return;
    for (const auto& l : lines) Out(job, "  " + l);
    // The frame is shown in the form it was given: either the text naming two axes and four atoms,
    // or a rotation by an angle about an axis.
    if (r.Axes_From_Atoms) {
        Out(job, "   Local cartesian axes obtained from the following info: ");
        Out(job, "   -> V1 V2  Atoms 1->4 : " + std::string(LTCX_Text::Trimmed(r.Frame)));
    } else {
        Out(job, "   Rotation to local cartesian axes: ");
        Out(job, std::string(15, ' ') + " -> Angle: " + Fmt_F(r.Angle, 8, 4) + "    -> Axis: " + Fmt_F(r.Axis[0], 8, 4) +
                     Fmt_F(r.Axis[1], 8, 4) + Fmt_F(r.Axis[2], 8, 4));
    }
}

}  // namespace Korvel
