// The keywords of Thermova's job file, one table: each row recognises its
// lines, names the values that follow, says what they mean and when a line
// is refused (its message), and holds lines that try it. The readers ask
// the rows for their lines, the page's list and the damage tests' lines
// are made from them (thermova --keywords prints the lines), and a line the
// program passes over that looks like a keyword is named on the screen.
// The rows of the annealing block are the annealing library's own.
//
// A row with a `read` routine is read by Read_Keyword_Lines, once per
// line of it, after the cost description; the others are read where their
// values are needed (the cost terms, the observations, the vary lines).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "annealing/simann_keywords.hpp"
#include "formats/structure_records.hpp"
#include "math/keyword_table.hpp"

namespace Thermova {

struct Thermova_Job;
using LTCX_Keyword_Table::Keyword_Row;
using LTCX_Keyword_Table::Twice;
using LTCX_Structure_Files::File_Lines_Type;

struct Thermova_Keyword {
    Keyword_Row row;
    // Reads one line of the keyword (its number in the job file, from 1);
    // null: read where its values are needed.
    void (*read)(Thermova_Job& job, const std::string& line, int number) = nullptr;
};

namespace Keyword_Samples {
inline constexpr std::string_view Opti[] = {"opti fobs-fcal 1.0", "opti f2obs-f2cal 1.0 bvs_coulomb 0.3 0.2"};
inline constexpr std::string_view Radi[] = {"radi x-ray\nwave 1.5406"};
inline constexpr std::string_view Min_Dspacing[] = {"MIN-DSPACING 0.8"};
inline constexpr std::string_view Dfix[] = {"opti f2obs-f2cal 1.0 dis-restr 0.5\ndfix 1.95 0.02 Ti1 O1"};
inline constexpr std::string_view Afix[] = {"opti f2obs-f2cal 1.0 ang-restr 0.5\nafix 90.0 2.0 O1 Ti1 O2"};
inline constexpr std::string_view Tfix[] = {"opti f2obs-f2cal 1.0 tor-restr 0.5\ntfix 0.0 5.0 O1 Ti1 O2 Ca1"};
inline constexpr std::string_view Damin[] = {"opti f2obs-f2cal 1.0 anti_bump 0.2\ndamin O O 2.4 6"};
inline constexpr std::string_view Coor[] = {"coor 8 6 2 2\nopti f2obs-f2cal 1.0 coordination 0.1"};
inline constexpr std::string_view Dmax[] = {"dmax 3.0\ntol 20"};
inline constexpr std::string_view Bvs_Restr[] = {"opti f2obs-f2cal 1.0 bond-valence 0.3\nBVS_RESTR 0 0 0 1"};
inline constexpr std::string_view Local_Opt[] = {"LOCAL_OPT", "ALGOR_T 0 2 40 5 0.01\nLOCAL_OPT"};
}  // namespace Keyword_Samples

namespace S = Keyword_Samples;

// Thermova's own keywords, in the order of its page. (prefix "": the
// keyword; true: any case; false: from the first column.)
// clang-format off
inline constexpr std::array<Thermova_Keyword, 19> Own_Keywords = {{
    {{"opti", "", true, false, "term [weight] term [weight] …",
      "the cost terms and their weights (normalised to sum 1): `f2obs-f2cal`, `fobs-fcal`, `fofc-powder`, "
      "`powder_profile`, `powder_wprofile`, `dis-restr`, `ang-restr`, `tor-restr`, `bond-valence`, "
      "`bvs_coulomb w5 w6`, `coordination`, `anti_bump`",
      "a word is neither a term nor its weight, a weight is negative, no term is named",
      "The opti line cannot be used: ", "", S::Opti, Twice::last}},
    {{"HKL-OBS", "", true, false, "file", "the observations (below)", "the file is not there",
      "The file named on the HKL-OBS line does not exist: ", "", {}, Twice::first}},
    {{"vary", "", true, true, "x_label low high step",
      "anneal one coordinate (`x_`, `y_`, `z_`) of an atom between low and high, with the starting step; "
      "`vary xyz label low high step` for all three; `B_label` and `Occ_label` (or `vary biso label …`, "
      "`vary occ label …`) for Biso and occupancy",
      "a label of no atom, a limit or step that does not read or is left out, a step not above 0, a low limit not "
      "below the high one, `nan`, `inf` or a number of 1e6 or more: annealing the lines read before it would not "
      "be the job the file describes",
      " => No box low < high with a step above 0 to anneal ", "", {}}},
    {{"KVW_CMD", "", true, false, "text",
      "show the best configuration in Vistaro while it runs: the engines rewrite `job.kvw` at every improvement, "
      "with these viewer commands (`;` separates them)",
      "a bond rule's distances do not read", " => The KVW_CMD line cannot be used: ", "", {}, Twice::first}},
    {{"radi", "", true, false, "x-ray",
      "X-ray structure factors (`radi electrons`: electron ones) at the wavelength of `wave`; **the default is "
      "neutrons** (scattering lengths in fm)",
      "", "", "", S::Radi}},
    {{"wave", "", true, false, "λ", "the wavelength of X-ray or electron structure factors (Å)",
      "λ lies outside 0.01 to 100 Å", "The wave length must lie from 0.01 to 100 angstroms", "", {}, Twice::last}},
    {{"MIN-DSPACING", "", true, false, "d",
      "use only the reflections with sin θ/λ up to 1.01 × 0.5/d, and the first one beyond (so a limit above every "
      "d-spacing keeps one reflection)",
      "d lies outside 0 to 100 Å; with `fofc-powder`, it keeps no whole group of observations",
      "The MIN-DSPACING value must lie from 0 to 100 angstroms", "", S::Min_Dspacing, Twice::first}},
    {{"PROFILE-OBS", "", true, false, "file", "the powder profile of the profile terms", "the file is not there",
      "The file named on the PROFILE-OBS line does not exist: ", "", {}, Twice::first}},
    {{"WEIGHT", "", true, false, "n", "the weighting scheme of the powder profile (read before the PROFILE-OBS line only: one after it is named and passed over)", "n is no whole number",
      "The WEIGHT line needs the scheme as a whole number", "", {}, Twice::last}},
    {{"RESTR_FILE", "", true, false, "file",
      "`DFIX`, `AFIX`, `TFIX` restraints from a file (they may also stand in the job file)", "", "", "", {}, Twice::first}},
    {{"dfix", "", true, true, "d σ atom1 atom2[_sym]", "a distance restraint (`_2.555`-style symmetry codes)",
      "σ is 0", "", "", S::Dfix}},
    {{"afix", "", true, true, "angle σ atom1 atom2 atom3", "an angle restraint", "σ is 0", "", "", S::Afix}},
    {{"tfix", "", true, true, "angle σ atom1 atom2 atom3 atom4", "a torsion restraint", "σ is 0", "", "", S::Tfix}},
    {{"damin", "damin ", true, false, "Sp1 Sp2 dmin power",
      "an anti-bump relation: the cost (dmin/d)^power between the species",
      "two species, dmin above 0 and up to 30 Å or a power from 1 to 100 are not there",
      "The damin line needs two species, the distance dmin and the power", "", S::Damin}},
    {{"coor", "", true, false, "n1 n2 …", "expected coordination numbers, one per atom (for `coordination`)",
      "a number from 0 to 100 is missing for an atom",
      "The coor line needs one coordination number from 0 to 100 for each of the ", "", S::Coor, Twice::last}},
    {{"dmax", "", true, false, "d", "neighbour distance limit (3.2 Å)", "d is not above 0 and up to 30 Å",
      "The dmax distance must lie above 0 and up to 30 angstroms", "", S::Dmax, Twice::last}},
    {{"tol", "tol ", true, false, "t", "bond-valence tolerance (%)", "t lies outside 0 to 100 %",
      "The tol tolerance must lie from 0 to 100 percent", "", {}, Twice::last}},
    {{"BVS_RESTR", "", true, false, "i1 i2 …",
      "one integer per atom: 1 leaves that atom's own mismatch out of the bond-valence cost",
      "a whole number is missing for an atom", "The BVS_RESTR line needs one whole number for each of the ", "",
      S::Bvs_Restr, Twice::first}},
    {{"LOCAL_OPT", "", true, false, "", "with several configurations, a local optimisation after the annealing", "",
      "", "", S::Local_Opt}},
}};
// clang-format on

// Every keyword of the job file: Thermova's own, then the annealing block's.
inline constexpr std::array<Keyword_Row, Own_Keywords.size() + LTCX_Simulated_Annealing::SimAnn_Keywords.size()>
    All_Keywords = [] {
        std::array<Keyword_Row, Own_Keywords.size() + LTCX_Simulated_Annealing::SimAnn_Keywords.size()> a{};
        std::size_t n = 0;
        for (const Thermova_Keyword& k : Own_Keywords) a[n++] = k.row;
        for (const Keyword_Row& r : LTCX_Simulated_Annealing::SimAnn_Keywords) a[n++] = r;
        return a;
    }();

// The row of one of Thermova's own keywords, found at compile time.
consteval const Keyword_Row& Keyword(std::string_view keyword) {
    for (const Thermova_Keyword& k : Own_Keywords)
        if (k.row.keyword == keyword) return k.row;
    throw "no such keyword of Thermova";
}

// The words other programs and the library read from the same file (the
// structure's lines, the refinement-code instructions, the viewers' and
// other programs' lines): they pass in silence, however near a keyword.
extern const std::span<const std::string_view> Shared_Lcf_Words;

// The first of the lines that is one of the row's; null when none.
const std::string* First_Line(const File_Lines_Type& lines, const Keyword_Row& row);

// The lines of the job file whose keyword has a `read` routine, each read by it.
void Read_Keyword_Lines(Thermova_Job& job);

// Each line of the job file (and of its restraints file) that the program
// passes over but that looks like one of its keywords, and each line of a
// keyword given again that does not count (and a WEIGHT line after the
// PROFILE-OBS line), named on the screen and in the listing with its file
// and line.
void Name_Look_Alikes(Thermova_Job& job);

}  // namespace Thermova
