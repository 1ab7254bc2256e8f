// The data block of a phase: counts, space group, the atom lists with the
// multiplicities and site fractions, the unit-cell content, ATZ and density.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "control_file/phase/phase_sections.hpp"
#include "formats/element_tables.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "setup/phase_listing.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/magnetic_report.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_report.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using namespace Phase_Listing;

namespace {

// Atoms are numbered from 1 through the whole job, not within a phase, and slots k also start at
// 1. The result is a reference, and the conversions of angles and layer coordinates below write
// through it. Slots 1 to 3 are the position, 5 the occupancy and 13 to 18 the betas in most lists;
// rigid bodies use 6 to 16 in their own way.
float& P(Job_State& job, int n, int k) { return job.atoms.value[Atom_Tables::Index(n, k)]; }
float C(const Job_State& job, int n, int k) { return job.atoms.code[Atom_Tables::Index(n, k)]; }
LTCX_Math::Vec3<float> Position(Job_State& job, int n) { return {P(job, n, 1), P(job, n, 2), P(job, n, 3)}; }

// Values (or codes) of parameters k0.. of atom n as fields of ten
// characters; one that fills its field (a position 1000 cells out, a
// large code) is written whole after a blank.
std::string Values(Job_State& job, int n, std::initializer_list<int> ks, int decimals = 5) {
    std::string s;
    for (int k : ks) s += Fmt_F_Wide(P(job, n, k), 10, decimals);
    return s;
}
std::string Codes(const Job_State& job, int n, std::initializer_list<int> ks, int decimals = 2) {
    std::string s;
    for (int k : ks) s += Fmt_F_Wide(C(job, n, k), 10, decimals);
    return s;
}
// With a tag of seven characters the fields start after 24 characters, under those of an atom line
// made of the name and twelve blanks.
std::string Lead(const std::string& tag) { return std::string(17, ' ') + tag; }

int Jbt_Of(const Job_State& job, int p) { return job.stfac.phase[std::size_t(p - 1)].Jbt; }

// Element symbol and count factor of an atom for its mass.
std::string Mass_Element(Job_State& job, int n, float& w) {
    const std::string& species = job.atoms.Species[std::size_t(n - 1)];
    const std::string& label = job.atoms.Label[std::size_t(n - 1)];
    const int nt = job.atoms.N_t[std::size_t(n - 1)];
    w = 1.0f;
    std::string e;
    // For these two types the symbol is taken from the second and third characters of the species,
    // so MFE3 gives FE; the other types read from the first character.
    if (nt == 1 || nt == 3)
        e = Fixed_Text(species, 3).substr(1, 2);
    else if (nt == 4) {
        // Type 4 takes its symbol from the label, because the species names a kind of form factor.
        // Unless that is MULT, slot 20 counts how many such atoms the entry stands for: label C1
        // with 60 there weighs as 60 carbon atoms.
        e = Fixed_Text(label, 2);
        if (LTCX_Text::Trimmed(species) != "MULT") w = P(job, n, 20);
    } else
        e = Fixed_Text(species, 2);
    // The symbol is put in capitals before the test on its second character below, which knows
    // only A to Z.
    for (char& c : e)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // A digit or sign after a one-letter symbol is blanked, so O2 becomes O and a blank.
    if (!(e[1] >= 'A' && e[1] <= 'Z')) e[1] = ' ';
    return e;
}

// Mass of atom n (the element's weight times its count factor).
float Atom_Mass(Job_State& job, int n, std::string& element) {
    float w = 1.0f;
    element = Mass_Element(job, n, w);
    return w * LTCX_Element_Tables::Get_Element_Weight(element);
}

// The first two atoms of a phase sit on the same position.
bool First_Two_Share_Site(Job_State& job, int n0, int nat) {
    // One atom has no partner, and the test also keeps callers from reading a second atom that
    // belongs to another phase.
    if (nat < 2) return false;
    // The three differences are added without regard to symmetry or lattice translations: x of 0
    // and x of 1 count as different sites. Offsets of 0.0004 in x and y add to 0.0008 and still
    // share the site, while 0.0006 in both add to 0.0012 and do not.
    const float d = std::abs(P(job, n0 + 1, 1) - P(job, n0 + 2, 1)) + std::abs(P(job, n0 + 1, 2) - P(job, n0 + 2, 2)) +
                    std::abs(P(job, n0 + 1, 3) - P(job, n0 + 2, 3));
    return d < 0.001f;
}

// The smallest scale of the occupancies (the first site's occupancy over
// m/M) that is taken as one.
constexpr float Min_Occupancy_Scale = 1.0e-6f;

// Occupancy of the first site: both first atoms when they share it.
float First_Site_Occupancy(Job_State& job, int n0, int nat) {
    // The phase must have at least one atom, since atom n0 + 1 is read in both cases; the callers
    // leave early when it has none. Two atoms sharing the site with 0.3 and 0.2 give 0.5.
    return First_Two_Share_Site(job, n0, nat) ? P(job, n0 + 1, 5) + P(job, n0 + 2, 5) : P(job, n0 + 1, 5);
}

float Site_Fraction(Job_State& job, int n, int mult, int big_m) {
    // The occupancy slot includes the factor m/M, site multiplicity over general multiplicity, and
    // this takes it out. With m 4 and M 8, an occupancy of 0.5 is a full site and 0.25 a
    // half-filled one. The conversion to float matters, as the integer quotient 4/8 would be 0.
    return P(job, n, 5) / (float(mult) / float(big_m));
}

void Mark_Used_Kvec(Job_State& job, int p, int n);

// The six betas and their codes (codes with `code_decimals`).
void Beta_Lines(Job_State& job, int n, int code_decimals) {
    Out(job, Lead("Betas: ") + Values(job, n, {13, 14, 15, 16, 17, 18}));
    Out(job, Lead("Codes: ") + Codes(job, n, {13, 14, 15, 16, 17, 18}, code_decimals));
}
// The magnetic parameters P6 to P12 and their codes.
void Mag_Par_Lines(Job_State& job, int n) {
    Out(job, std::string(16, ' ') + "Mag Par " + Values(job, n, {6, 7, 8, 9, 10, 11, 12}));
    Out(job, Lead("Codes: ") + Codes(job, n, {6, 7, 8, 9, 10, 11, 12}));
}

// Mult of atom n (atom i of its phase) and, unless `mult_only`, its site fraction.
int Site_Of(Job_State& job, int p, int n, int i, bool mult_only = false) {
    // The multiplicity is stored under the job-wide number n, but the site fraction under i, the
    // place within the phase. SiteFraction must therefore already have room for the atoms of this
    // phase, which WRITE_PHASE_DATA sees to before it calls a list.
    const auto& g = job.crystal.phase[std::size_t(p - 1)].SpG;
    int& mult = job.atoms.Mult[std::size_t(n - 1)];
    mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(Position(job, n), g);
    if (!mult_only) job.setup.SiteFraction[std::size_t(i - 1)] = Site_Fraction(job, n, mult, g.Multiplicity);
    return mult;
}
// " label species" at the start of an atom line.
std::string Atom_Name(const Job_State& job, std::size_t a) {
    return " " + Fixed_Text(job.atoms.Label[a], 6) + " " + Fixed_Text(job.atoms.Species[a], 4);
}

void Nuclear_List(Job_State& job, int p, int n0) {
    const int nat = job.phase.phase[std::size_t(p - 1)].Nat;
    Out(job, "");
    Out(job, " => Initial parameters ==>");
    Out(job, " Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
    Out(job, "                             B11       B22       B33       B12       B13       B23");
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        const std::size_t a = std::size_t(n - 1);
        const int mult = Site_Of(job, p, n, i);
        if (job.kvc.Sym == 1) WRITE_SITE_SYMMETRY(job, p, n, job.run.Out(3), 12);
        Out(job, Atom_Name(job, a) + std::string(12, ' ') +
                     Values(job, n, {1, 2, 3, 4, 5}) + std::string(7, ' ') + Fmt_I(job.atoms.In[a], 5) +
                     Fmt_I(job.atoms.Fin[a], 5) + LTCX_Format::Fmt_I_Wide(job.atoms.Spc[a], 5) + Fmt_I(mult, 5));
        Out(job, Lead("Codes: ") + Codes(job, n, {1, 2, 3, 4, 5}, 5));
        // The sign of the type is dropped here, so -2 is listed with betas just as 2 is.
        const int nt = std::abs(job.atoms.N_t[a]);
        if (nt == 2 || nt == 3 || nt == 5) {
            Beta_Lines(job, n, 5);
        } else if (nt == 4) {
            // Slots 19 to 32 are written as two groups of seven, with codes to five decimals where
            // Form_Factor_Lines gives two.
            Out(job, Lead("Formf: ") + Values(job, n, {19, 20, 21, 22, 23, 24, 25}));
            Out(job, Lead("Codes: ") + Codes(job, n, {19, 20, 21, 22, 23, 24, 25}, 5));
            Out(job, Lead("Formf: ") + Values(job, n, {26, 27, 28, 29, 30, 31, 32}));
            Out(job, Lead("Codes: ") + Codes(job, n, {26, 27, 28, 29, 30, 31, 32}, 5));
            if (LTCX_Text::Trimmed(job.atoms.Species[a]) == "SASH") WRITE_SASH_DESCRIPTION(job, job.atoms.Spc[a]);
        }
    }
}

// Form-factor groups of seven parameters from slot `first`, with their codes.
void Form_Factor_Lines(Job_State& job, int n, int groups, const char* tag = "Formf: ") {
    // Group g starts at slot 19 + 7g: two groups cover slots 19 to 32, five cover 19 to 53.
    // Nothing here checks the end of the atom's slots, so the caller answers for the number of
    // groups.
    for (int g = 0; g < groups; ++g) {
        const int k = 19 + 7 * g;
        Out(job, Lead(tag) + Values(job, n, {k, k + 1, k + 2, k + 3, k + 4, k + 5, k + 6}));
        Out(job, Lead("Codes: ") + Codes(job, n, {k, k + 1, k + 2, k + 3, k + 4, k + 5, k + 6}));
    }
}

// The comparison is exact, so the caller passes the species with its blanks trimmed.
bool Density_Species(const std::string& s) {
    return s == "MULT" || s == "DIPO" || s == "QUAD" || s == "HXAP" || s == "DISP";
}

// Crystal + magnetic atoms (|Jbt| 10).
void Nucmag_List(Job_State& job, int p, int n0) {
    const int nat = job.phase.phase[std::size_t(p - 1)].Nat;
    Out(job, "");
    Out(job, " => Initial parameters ==>");
    Out(job, " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult");
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        const std::size_t a = std::size_t(n - 1);
        Site_Of(job, p, n, i);
        if (job.kvc.Sym == 1) WRITE_SITE_SYMMETRY(job, p, n, job.run.Out(3), 10);
        const std::string species(LTCX_Text::Trimmed(job.atoms.Species[a]));
        const int nt = job.atoms.N_t[a];
        Out(job, Atom_Name(job, a) +
                     Fmt_I(job.atoms.Mag[a], 4) + Fmt_I(job.atoms.Vek[a], 2) + Values(job, n, {1, 2, 3, 4, 5}) +
                     Fmt_I(nt, 8) + LTCX_Format::Fmt_I_Wide(job.atoms.Spc[a], 5) + Fmt_I(job.atoms.Mult[a], 5));
        Out(job, Lead("Codes: ") + Codes(job, n, {1, 2, 3, 4, 5}));
        // The three flags overlap on purpose of the layout: type 3 prints magnetic parameters and
        // betas, type 5 betas and form factor, and type 0 none of them.
        const bool magnetic = nt == 1 || nt == 3, betas = nt == 2 || nt == 3 || nt == 5, formf = nt == 4 || nt == 5;
        if (magnetic) {
            Mag_Par_Lines(job, n);
        }
        if (betas) {
            Beta_Lines(job, n, 2);
        }
        if (formf) {
            // MULT lists five groups, slots 19 to 53; the other species list two.
            Form_Factor_Lines(job, n, species == "MULT" ? 5 : 2);
            if (species == "SASH") WRITE_SASH_DESCRIPTION(job, job.atoms.Spc[a]);
            if (Density_Species(species)) WRITE_DENSITY_MODEL(job, species, job.atoms.Spc[a]);
        }
        Mark_Used_Kvec(job, p, n);
    }
}

// Modulated atoms (|Jbt| 15) with their displacement waves.
void Modulated_List(Job_State& job, int p, int n0) {
    const int nat = job.phase.phase[std::size_t(p - 1)].Nat;
    Out(job, "");
    Out(job, " => Initial parameters ==>");
    Out(job, " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult ");
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        const std::size_t a = std::size_t(n - 1);
        Site_Of(job, p, n, i);
        // The number of waves is held between 0 and MAX_NKI, and the same bounded number is
        // printed and used for the loop below.
        const int nt = job.atoms.N_t[a], waves = std::clamp(job.atoms.Nki[a], 0, MAX_NKI);
        Out(job, Atom_Name(job, a) +
                     Fmt_I(job.atoms.Mag[a], 4) + Fmt_I(job.atoms.Vek[a], 2) + Values(job, n, {1, 2, 3, 4, 5}) +
                     Fmt_I(nt, 4) + Fmt_I(waves, 4) + Fmt_I(job.atoms.Mult[a], 5));
        Out(job, Lead("Codes: ") + Codes(job, n, {1, 2, 3, 4, 5}));
        // Unlike in Nucmag_List, one atom gets just one of these blocks. Types other than 0, 2 and
        // 4 fall to the magnetic parameters, so type 3 has no beta lines here.
        if (nt == 4) {
            Form_Factor_Lines(job, n, 2);
        } else if (nt == 2) {
            Beta_Lines(job, n, 2);
        } else if (nt != 0) {
            Mag_Par_Lines(job, n);
        }
        for (int w = 1; w <= waves; ++w) {
            // Wave w takes seven slots from 19 + 7(w - 1), so the second one covers 26 to 32.
            const int k = 19 + 7 * (w - 1);
            // A wave whose seventh slot would lie beyond NAT_P is not listed, nor are those after
            // it, which keeps the reads within the atom's own slots.
            if (k + 6 > NAT_P) break;
            const std::size_t c = Atom_Tables::Component_Index(n, w);
            Out(job, Lead("depla: ") + Values(job, n, {k, k + 1, k + 2, k + 3, k + 4, k + 5, k + 6}) +
                         Fmt_I(job.atoms.Dep[c], 4) + Fmt_I(job.atoms.Dvek[c], 4));
            Out(job, Lead("Codes: ") + Codes(job, n, {k, k + 1, k + 2, k + 3, k + 4, k + 5, k + 6}));
        }
        Mark_Used_Kvec(job, p, n);
    }
}

void Mark_Used_Kvec(Job_State& job, int p, int n) {
    const std::size_t a = std::size_t(n - 1);
    // Only an atom with a non-zero Mag and a Vek of 1 or more marks a vector; a Vek of 0 or below
    // would give no valid index.
    if (job.atoms.Mag[a] == 0 || job.atoms.Vek[a] < 1) return;
    auto& used = job.setup.phase[std::size_t(p - 1)].UsedKvec;
    // The table grows to the highest vector met and new places start at 0: a Vek of 3 on an empty
    // table gives 0, 0, 1. Marks are only added here, so the order of the atoms does not matter.
    if (used.size() < std::size_t(job.atoms.Vek[a])) used.resize(std::size_t(job.atoms.Vek[a]), 0);
    used[std::size_t(job.atoms.Vek[a] - 1)] = 1;
}

void Magnetic_Headers(Job_State& job, int p) {
    const auto& codes = job.stfac.phase[std::size_t(p - 1)];
    const int jbt = codes.Jbt;
    // This case returns by itself because its first title line replaces the common one printed
    // below.
    if (jbt == 1 && codes.Isy == -2) {
        Out(job, "");
        Out(job, " => Initial parameters (Ci-> Coefficients of basis vectors) ==>");
        Out(job, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ");
        Out(job, "                              C4        C5        C6        C7        C8       C9     MagPhase");
        return;
    }
    Out(job, "");
    Out(job, " => Initial parameters ==>");
    if (jbt == 1) {
        Out(job, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr");
        Out(job, "                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase");
    } else if (jbt == -1 && codes.Hel != 2) {
        Out(job, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr");
        Out(job, "                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase");
    } else if (jbt == -1) {
        Out(job, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi");
        Out(job, "                            Phi       Theta    unused       b11       b22      b33    Mag-Phase");
    } else if (std::abs(jbt) == 5) {
        Out(job, " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ");
        Out(job, "                            THETA       PHI       P11       P13       P14       P15       P12");
    }
}

// Two lines of values are written for each atom, in the column order of Magnetic_Headers. The
// multiplicity is refreshed, but the site fractions are left alone, which is what the last
// argument of Site_Of asks for.
void Magnetic_List(Job_State& job, int p, int n0) {
    const auto& codes = job.stfac.phase[std::size_t(p - 1)];
    const int nat = job.phase.phase[std::size_t(p - 1)].Nat;
    // The tag has seven characters in each case, which keeps the second line in step with its
    // codes. It is left blank where the columns are basis vector coefficients or Hel is 2.
    const std::string tag = std::abs(codes.Jbt) == 5 ? "P9-15->" : (codes.Isy == -2 || codes.Hel == 2) ? "       " : " Imm-> ";
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        const std::size_t a = std::size_t(n - 1);
        Site_Of(job, p, n, i, true);
        Out(job, Atom_Name(job, a) + "   " +
                     Fmt_I(job.atoms.Mag[a], 4) + "  " + Fmt_I(job.atoms.Vek[a], 2) + " " +
                     Values(job, n, {1, 2, 3, 4, 5, 6, 7, 8}) + Fmt_I(job.atoms.Mult[a], 5));
        Out(job, Lead("Codes: ") + Codes(job, n, {1, 2, 3, 4, 5, 6, 7, 8}));
        // Slot 12 is printed after 13 to 15 because the headings put the magnetic phase, or P12,
        // in the last column. The codes below must keep the same order.
        Out(job, Lead(tag) + Values(job, n, {9, 10, 11, 13, 14, 15, 12}));
        Out(job, Lead("Codes: ") + Codes(job, n, {9, 10, 11, 13, 14, 15, 12}));
        Mark_Used_Kvec(job, p, n);
    }
}

// Rigid bodies: the list, and the one conversion of the group angles and of
// the annealing limits of angular parameters to radians for the run.
void Rigid_Body_List(Job_State& job, int p, int n0) {
    const int nat = job.phase.phase[std::size_t(p - 1)].Nat;
    Setup_Phase& sp = job.setup.phase[std::size_t(p - 1)];
    Out(job, "");
    Out(job, " => Initial parameters ==>");
    Out(job, "");
    Out(job, " => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
    Out(job, "    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
    Out(job, "    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR");
    Out(job, "     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY");
    Out(job, "");
    Out(job, " Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult ");
    Out(job, "                               P9       P10       P11       P12       P13       P14       P15       P16");
    Out(job, "");
    // The decision is taken once, before the loop, and the flag is set only after it, so that all
    // atoms of the phase are treated alike. A second conversion would spoil the angles: 90 degrees
    // becomes 1.5708, and once more 0.0274.
    bool convert = !sp.Angles_In_Radians, any_angles = false;
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        const std::size_t a = std::size_t(n - 1);
        Site_Of(job, p, n, i);
        // A non-zero Vek marks an atom given by distance, bond angle and torsion angle. Its slots
        // 7, 8, 10, 11, 15 and 16 are then written with three decimals instead of five.
        const bool internal = job.atoms.Vek[a] != 0;
        const int d78 = internal ? 3 : 5;
        std::string line = Atom_Name(job, a) +
                           std::string(12, ' ') + Values(job, n, {1, 2, 3, 4, 5, 6}) + Values(job, n, {7, 8}, d78) +
                           Fmt_I(job.atoms.Spc[a], 5) + Fmt_I(job.atoms.Mult[a], 5);
        Out(job, line);
        Out(job, Lead("Codes: ") + Codes(job, n, {1, 2, 3, 4, 5, 6, 7, 8}));
        if (internal)
            Out(job, Lead(" P9--> ") + Values(job, n, {9}) + Values(job, n, {10, 11}, 3) + Values(job, n, {12, 13, 14}) +
                         Values(job, n, {15, 16}, 3));
        else
            Out(job, Lead(" P9--> ") + Values(job, n, {9, 10, 11, 12, 13, 14, 15, 16}));
        // The codes stop at slot 15, though the line of values above goes on to slot 16, which the
        // heading calls an indicator or the connectivity.
        Out(job, Lead("Codes: ") + Codes(job, n, {9, 10, 11, 12, 13, 14, 15}));
        // The slots the control file holds in degrees become radians once per
        // job, the same slots the control-file writer turns back on its copy.
        if (convert) {
            std::array<int, 5> slots{};
            // Rigid_Angle_Slots fills the slot numbers for this atom and returns how many are in
            // use. The atom's lines are already written, so the listing shows the angles as they
            // were before this conversion.
            const int ns = Rigid_Angle_Slots(job, n, slots);
            for (int k = 0; k < ns; ++k) {
                float& x = P(job, n, slots[std::size_t(k)]);
                // The product is formed in double and rounded to single precision once.
                x = float(double(x) * LTCX_Math_General::To_Rad);
            }
            any_angles = any_angles || ns > 0;
        }
    }
    // The limits follow the angles: they are converted only in the pass that converted the atoms,
    // only if some atom had an angular slot, and only for an annealing run.
    if (convert && any_angles && job.kvc.Cry == 3) {
        auto& w = job.work.param;
        const int nrell = int(job.closing.limits.size());
        for (int i = 0; i < nrell; ++i) {
            const auto& lim = job.closing.limits[std::size_t(i)];
            const int par = lim.Number;
            // A limit whose number has no entry in the name table is passed over, since the arrays
            // below are read at number - 1.
            if (par < 1 || std::size_t(par) > w.NAMPAR.size()) continue;
            const std::string name(LTCX_Text::Trimmed(w.NAMPAR(std::size_t(par - 1))));
            // An angular parameter is known by its name alone: it begins with PhiIn, or has hRGB
            // as its second to fifth characters with a free first letter. The length test comes
            // first because substr(1, 4) throws on an empty name.
            const bool angular = name.rfind("PhiIn", 0) == 0 || (name.size() >= 5 && name.substr(1, 4) == "hRGB");
            // VL_Ch remembers which parameters are done, so two limit lines for one number, or a
            // parameter met again in another phase, convert once. Without it a limit of 180 would
            // become 3.1416 and then 0.0548.
            if (!angular || w.VL_Ch(std::size_t(par - 1))) continue;
            w.VL_Ch(std::size_t(par - 1)) = true;
            w.VLIM1(std::size_t(par - 1)) = float(double(w.VLIM1(std::size_t(par - 1))) * LTCX_Math_General::To_Rad);
            w.VLIM2(std::size_t(par - 1)) = float(double(w.VLIM2(std::size_t(par - 1))) * LTCX_Math_General::To_Rad);
            // The step has to change together with both limits, or the annealing would move in
            // degrees within a range in radians.
            w.DVX(std::size_t(par - 1)) = float(double(w.DVX(std::size_t(par - 1))) * LTCX_Math_General::To_Rad);
            Out(job, std::string(15, ' ') + "WARNING! (Angular parameters changed internally to radians: ");
            Out(job, std::string(15, ' ') + "Limits and step for Simulated Annealing: " + name +
                         Fmt_F(w.VLIM1(std::size_t(par - 1)), 10, 4) + Fmt_F(w.VLIM2(std::size_t(par - 1)), 10, 4) +
                         Fmt_F(w.DVX(std::size_t(par - 1)), 10, 4));
        }
    }
    // The flag is set even if no atom had an angular slot; from then on this phase's angles count
    // as radians.
    sp.Angles_In_Radians = true;
}

}  // namespace

void WRITE_PHASE_DATA(Job_State& job, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(p - 1)];
    const auto& codes = job.stfac.phase[std::size_t(p - 1)];
    const int jbt = codes.Jbt, ajbt = std::abs(jbt);
    std::ostream& out = Setup_Listing::Out(job);

    Out(job, "");
    Out(job, " =>-------> Data for PHASE:" + Fmt_I(p, 2));
    // Phases with |Jbt| 1 or 5 report magnetic moment constraints from Mom where the others report
    // angle constraints from Ang.
    if (ajbt != 1 && ajbt != 5) {
        Out(job, " => Number of atoms: " + Fmt_I(ph.Nat, 4));
        Out(job, " => Number of distance  constraints: " + Fmt_I(ph.Dis, 4));
        Out(job, " => Number of angle     constraints: " + Fmt_I(ph.Ang, 4));
    } else {
        Out(job, " => Number of atoms: " + Fmt_I(ph.Nat, 4));
        Out(job, " => Number   of   distance    constraints: " + Fmt_I(ph.Dis, 4));
        Out(job, " => Number of magnetic moment constraints: " + Fmt_I(ph.Mom, 4));
    }
    WRITE_PHASE_SYMMETRY(job, p, out);
    if (ajbt == 1) {
        Out(job, "");
        Out(job, "  --------------------------------------------------------------");
        Out(job, "  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE");
        Out(job, "  --------------------------------------------------------------");
        Out(job, "");
        LTCX_Crystallographic_Symmetry::Write_SpaceGroup(cr.SpG, out, true);
    } else if (ph.Magnetic_SG_Phase) {
        LTCX_Crystallographic_Symmetry::Write_Magnetic_Space_Group(cr.MGp, out, true);
    } else {
        LTCX_Crystallographic_Symmetry::Write_SpaceGroup(cr.SpG, out, false);
    }
    // Output 3 gets its headings here, before the atom lists, because Nuclear_List and Nucmag_List
    // write the site symmetry of their atoms beneath them.
    if (job.kvc.Sym == 1) {
        std::ostream& sym = job.run.Out(3);
        sym << "\n            --------------------------------\n"
            << "            SYMMETRY INFORMATION ON PHASE:" << Fmt_I(p, 2) << '\n'
            << "            --------------------------------\n\n";
        WRITE_PHASE_SYMMETRY(job, p, sym);
        LTCX_Crystallographic_Symmetry::Write_SpaceGroup(cr.SpG, sym, true);
        sym << "\n       -------------------------------------------------\n"
            << "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:" << Fmt_I(p, 2) << '\n'
            << "       -------------------------------------------------\n\n";
    }
    // Phases with |Jbt| 3, or |Jbt| 2 without atoms, end here: no radii are set, no list or cell
    // content follows, and SiteFraction keeps what the phase before left in it.
    if (ajbt == 3 || (ajbt == 2 && ph.Nat == 0)) return;

    const int n0 = First_Atom_Of_Phase(job, p);
    if (jbt == 0 || ajbt == 4 || ajbt == 10 || (ajbt == 6 && (ph.Jdi == 3 || ph.Jdi == 4)))
        for (int i = 1; i <= ph.Nat; ++i) {
            const std::size_t a = std::size_t(n0 + i - 1);
            const int nt = job.atoms.N_t[a];
            // Types 1, 4 and 5 look up the radius by label and the others by species.
            const std::string key = (nt == 1 || nt == 4 || nt == 5) ? Fixed_Text(job.atoms.Label[a], 6)
                                                                     : Fixed_Text(job.atoms.Species[a], 4);
            job.atoms.Radius[a] = LTCX_Element_Tables::Get_Element_Radius(key);
        }

    // The listing and the content analysis work at 0.001; the guard puts the
    // tolerance back on every way out, a stop included.
    LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
    // SiteFraction is one table shared by the phases in turn, so it is sized and cleared for this
    // phase before Site_Of writes to it. The max keeps a negative atom count from turning into a
    // huge size.
    job.setup.SiteFraction.assign(std::size_t(std::max(ph.Nat, 0)), 0.0f);
    // The order of the tests matters: Isy 2 sends a phase to the nuclear list whatever its Jbt,
    // before the rigid-body, mixed and magnetic cases are looked at.
    if (jbt == 0 || ajbt == 2 || ajbt == 6 || codes.Isy == 2) {
        Nuclear_List(job, p, n0);
        if (ajbt == 6) WRITE_MODE_LISTINGS(job, p);
    } else if (ajbt == 4) {
        Rigid_Body_List(job, p, n0);
    } else if (ajbt == 10 || ajbt == 15) {
        if (ajbt == 10)
            Nucmag_List(job, p, n0);
        else
            Modulated_List(job, p, n0);
    } else {
        // Other types that come this far still get the magnetic list, but without headings.
        if (jbt == 1 || jbt == -1 || ajbt == 5) Magnetic_Headers(job, p);
        Magnetic_List(job, p, n0);
    }
    if (std::abs(ph.Jdi) == 2) WRITE_CELL_TRANSFORM(job, p);
    // The cell content comes after the lists because it can turn layer coordinates from Angstrom
    // into fractions; done earlier, the lists would show the changed numbers.
    if (jbt == 0 || ajbt == 1 || ajbt == 4 || ajbt == 6 || ajbt == 10) WRITE_CELL_CONTENT(job, p);
}

void WRITE_CELL_CONTENT(Job_State& job, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Setup_Phase& sp = job.setup.phase[std::size_t(p - 1)];
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    const auto& g = cr.SpG;
    const int nat = std::max(ph.Nat, 0), n0 = First_Atom_Of_Phase(job, p);
    const int big_m = g.Multiplicity;
    std::vector<float>& frac = job.setup.SiteFraction;
    frac.resize(std::size_t(nat), 0.0f);

    // First site, for the message: site fractions of the phase's own atoms.
    float s0 = 0.0f;
    double mean = 0.0;
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        // These fractions are not yet scaled to the first site and serve the messages below.
        // WRITE_ATOM_MASSES later overwrites the same table with scaled ones, which the two
        // closing lists print.
        frac[std::size_t(i - 1)] =
            Site_Fraction(job, n, LTCX_Crystallographic_Symmetry::Get_Multip_Pos(Position(job, n), g), big_m);
        mean += frac[std::size_t(i - 1)];
    }
    if (nat > 0) {
        // Two atoms on the first site count as one filling, so their fractions are added; with a
        // single atom the second entry is never read.
        s0 = First_Two_Share_Site(job, n0, nat) ? frac[0] + frac[1] : frac[0];
        mean /= nat;
    }
    Out(job, "");
    Out(job, " => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
    Out(job, "    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION");
    Out(job, "  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)");
    if (nat > 0) {
        // The mean is taken over the unscaled fractions. A mean between the two bounds is taken as
        // full occupancy and prints no message.
        if (mean < 0.9999998807907104)
            Out(job, "    The phase contains sites partially occupied");
        else if (mean >= 1.0)
            Out(job, "    The given occupation factors have been obtained mutiplying m/M by " + Fmt_F(s0, 8, 4));
    }

    // Layered structures: Angstrom along the layer axis to fractions, once per job.
    const int layer = ph.Layer_Axis;
    if (layer >= 1 && layer <= 3 && !sp.Layers_Converted) {
        // The division by the cell length along the layer axis turns 5 Angstrom into 0.25 for an
        // axis of 20.
        const float c_l = cr.Cell.lengths[std::size_t(layer - 1)];
        for (int i = 1; i <= nat; ++i) {
            const int n = n0 + i;
            if (std::abs(Jbt_Of(job, p)) == 4) {
                // In a rigid-body phase the coordinate belongs to the group's origin, slots 12 to
                // 14, so layer axis 3 changes slot 14, and only for atoms whose label passes
                // IS_FIRST_LABEL. In other phases each atom's own x, y or z is divided.
                if (IS_FIRST_LABEL(job.atoms.Label[std::size_t(n - 1)])) P(job, n, 11 + layer) /= c_l;
            } else {
                P(job, n, layer) /= c_l;
            }
        }
        // Without this mark a second call would divide again and take 0.25 to 0.0125.
        sp.Layers_Converted = true;
    }

    float cell_mass = 0.0f, atz = 0.0f;
    // This has to follow the layer conversion, because it works out the multiplicities from the
    // positions again. It also leaves in Mult and SiteFraction the numbers that the two lists
    // below print.
    WRITE_ATOM_MASSES(job, p, cell_mass, atz, &Setup_Listing::Out(job));
    // A series keeps a given ATZ as single runs chained by hand do; an ATZ
    // that an earlier run computed and wrote back follows the atoms again.
    sp.ATZ_Given = ph.ATZ >= 2.0f && !Atz_As_Computed(ph.ATZ, atz);
    if (sp.ATZ_Given) {
        Out(job, " => The given value of ATZ is" + Fmt_F(ph.ATZ, 14, 2) + " the program has calculated: " + Fmt_F(atz, 14, 2));
        Out(job, "    The value of ATZ given in the input KVC file will be used for quantitative analysis");
    } else {
        // The computed value replaces the one in the phase entry, so later users of ph.ATZ see the
        // number announced here.
        ph.ATZ = atz;
        Out(job, " => The suggested value of ATZ is" + Fmt_F(ph.ATZ, 10, 2));
        Out(job, "    This value will be used for quantitative analysis and ouput to the KVC/NEW file");
    }

    // Ten entries a line; an empty phase leaves the line empty.
    auto entries = [&](const std::string& head, auto entry, const char* sep, bool lead_each) {
        Out(job, head);
        std::string line;
        for (int i = 1; i <= nat; ++i) {
            // A new line is begun at entries 1, 11, 21 and so on, and written at the tenth or at
            // the last one: 23 atoms give lines of 10, 10 and 3.
            if ((i - 1) % 10 == 0) line = lead_each ? "" : "     ";
            line += (lead_each ? "     " : "") + entry(i) + (i < nat ? sep : "   ");
            if (i % 10 == 0 || i == nat) Out(job, line);
        }
        if (nat == 0) Out(job, "");
    };
    // The content is the multiplicity times the scaled fraction: a half-filled site of
    // multiplicity 4 counts as 2 atoms.
    entries(
        " => The chemical content of the unit cell is: ",
        [&](int i) {
            const std::size_t a = std::size_t(n0 + i - 1);
            return LTCX_Format::Fmt_F_Delimited(float(job.atoms.Mult[a]) * frac[std::size_t(i - 1)], 8, 4) + " " +
                   Fixed_Text(job.atoms.Species[a], 4);
        },
        " + ", false);
    // The percentages are relative to the first site, which counts as full: after scaling, its one
    // atom, or the two that share it, come to 100 together.
    entries(
        " => The normalized site occupation numbers in % are: ",
        [&](int i) {
            return LTCX_Format::Fmt_F_Delimited(100.0f * frac[std::size_t(i - 1)], 8, 4) + " " +
                   Fixed_Text(job.atoms.Label[std::size_t(n0 + i - 1)], 6);
        },
        " : ", true);

    const float v = cr.Cell.volume;
    // The factor turns mass units per cubic Angstrom into g/cm3: a cell mass of 100 in a volume of
    // 166.058 gives 1.000. A volume that is not positive gives 0 and avoids the division.
    const float rho = v > 0.0f ? cell_mass * 1.66058f / v : 0.0f;
    Out(job, " => The density (volumic mass) of the compound is: " + LTCX_Format::Fmt_F_Wide(rho, 8, 3) + " g/cm3");
    Sum(job, " => The density (volumic mass) of phase" + Fmt_I(p, 2) + " is: " + LTCX_Format::Fmt_F_Wide(rho, 8, 3) + " g/cm3");
}

// Besides the two results, this refreshes Mult, SiteFraction, OccScale and Cell_Mass of the phase.
// The printing is optional: a null listing does the same work silently. Both results are set to
// zero first, so a phase without atoms hands back 0 and not what the caller had in them.
void WRITE_ATOM_MASSES(Job_State& job, int p, float& cell_mass, float& atz, std::ostream* listing) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Setup_Phase& sp = job.setup.phase[std::size_t(p - 1)];
    const auto& g = job.crystal.phase[std::size_t(p - 1)].SpG;
    const int nat = std::max(ph.Nat, 0), n0 = First_Atom_Of_Phase(job, p);
    std::vector<float>& frac = job.setup.SiteFraction;
    frac.assign(std::size_t(nat), 0.0f);
    cell_mass = 0.0f;
    atz = 0.0f;
    // No atoms: nothing to weigh (the tables after the phase belong to others).
    if (nat == 0) {
        sp.Cell_Mass = 0.0f;
        return;
    }
    const int m1 = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(Position(job, n0 + 1), g);
    // The scale is the unscaled fraction of the first site. With M 8, m1 4 and an occupancy of 1.0
    // it is 2, meaning that the given occupancies are twice those of a full first site. A
    // multiplicity of 0 takes a scale of 1 and is never divided by.
    sp.OccScale = m1 > 0 ? float(g.Multiplicity) * First_Site_Occupancy(job, n0, nat) / float(m1) : 1.0f;
    // An empty first site, or one all but empty (1e-45), says nothing of the
    // scale: dividing by it would fill the content with infinities.
    if (!(sp.OccScale >= Min_Occupancy_Scale)) sp.OccScale = 1.0f;
    for (int i = 1; i <= nat; ++i) {
        const int n = n0 + i;
        const std::size_t a = std::size_t(n - 1);
        job.atoms.Mult[a] = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(Position(job, n), g);
        std::string e;
        const float mass = Atom_Mass(job, n, e);
        float& f = frac[std::size_t(i - 1)];
        // Dividing by the scale makes the first site full, and the other sites keep their ratio to
        // it: unscaled fractions 2 and 1 become 1 and 0.5.
        f = Site_Fraction(job, n, job.atoms.Mult[a], g.Multiplicity) / sp.OccScale;
        // A multiplicity of 4, a fraction of 0.5 and a mass of 56 add 112 to the cell.
        cell_mass += float(job.atoms.Mult[a]) * f * mass;
        if (listing)
            *listing << "      -> Atom: " << Fixed_Text(job.atoms.Species[a], 4) << ",  Chemical element: " << e
                     << "  Atomic Mass: " << Fmt_F(mass, 10, 4) << '\n';
    }
    // The fractions were divided by the scale once, so one factor brings back the occupancies as
    // given and the second remains in ATZ. A cell mass of 100 with a scale of 2 gives 400.
    atz = sp.OccScale * sp.OccScale * cell_mass;
    sp.Cell_Mass = cell_mass;
}

bool Atz_As_Computed(float given, float computed) {
    // The field holds three decimals; the occupancies come back as the
    // writer keeps them, each to 16 roundings of single precision, and ATZ
    // goes with the first site's occupancy squared and the others once.
    const double tolerance = 0.5e-3 + 40.0 * double(FLT_EPSILON) * std::fabs(double(computed));
    // For a computed value of 1000 the tolerance is about 0.0053, so 1000.004 is taken as computed
    // and 1000.01 as given by the user.
    return std::fabs(double(given) - double(computed)) <= tolerance;
}

// Each entry is the derivative of ln ATZ by the occupancy of one atom: its mass over the sum of
// occupancy times mass, plus 1/s for the atoms of the first site. With occupancies 0.5 and 0.5 and
// masses 60 and 20 on separate sites, the sum is 40 and the result 1.5 + 2 = 3.5 and 0.5.
void Atz_Occupancy_Log_Gradient(Job_State& job, int p, std::vector<double>& grad) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const auto& g = job.crystal.phase[std::size_t(p - 1)].SpG;
    const int nat = std::max(ph.Nat, 0), n0 = First_Atom_Of_Phase(job, p);
    grad.assign(std::size_t(nat), 0.0);
    if (nat == 0) return;
    // With the site multiplicities cancelled, ATZ = OccScale M sum(occ mass)
    // and OccScale = M s / m1, s the occupancy of the first site.
    double sum = 0.0;
    std::string e;
    for (int i = 1; i <= nat; ++i) {
        // The table holds the plain masses until the sum is complete; the loop after this one
        // divides them by it.
        grad[std::size_t(i - 1)] = Atom_Mass(job, n0 + i, e);
        sum += double(P(job, n0 + i, 5)) * grad[std::size_t(i - 1)];
    }
    // A sum of zero gives zeros instead of a division by zero.
    for (double& d : grad) d = sum != 0.0 ? d / sum : 0.0;
    const int m1 = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(Position(job, n0 + 1), g);
    const double s = First_Site_Occupancy(job, n0, nat);
    // An OccScale of 1 in place of a missing one does not follow the occupancies.
    if (m1 <= 0 || !(double(g.Multiplicity) * s / double(m1) >= Min_Occupancy_Scale)) return;
    // The extra term comes from OccScale, which is proportional to s. The test above has already
    // returned for an s too small to divide by.
    grad[0] += 1.0 / s;
    // The second atom has the same term when it shares the site, because s is then the sum of both
    // occupancies. The sharing test is false for a single atom, so grad[1] exists here.
    if (First_Two_Share_Site(job, n0, nat)) grad[1] += 1.0 / s;
}

}  // namespace Korvel
