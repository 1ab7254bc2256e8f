// The cost description of a job: which terms, their weights, the anti-bump
// relations and the settings of the bond-valence terms; and the two
// listing blocks that report them.
#include <algorithm>
#include <cctype>
#include <ostream>

#include "bond_valence/bvs_energy_calc.hpp"
#include "bond_valence/bvs_maps.hpp"
#include "crystal/distances.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "thermova/keywords.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Lines::Text_List;

namespace {

using LTCX_String_Utilities::L_Case;

// The next list item of a free-format read as a text of n characters.
bool Next_Word(std::string_view text, std::size_t& pos, std::string& word, std::size_t n) {
    while (pos < text.size() && LTCX_Lines::Is_List_Separator(text[pos])) ++pos;
    // Text that holds nothing but separators ends here, with word left as it was.
    if (pos >= text.size()) return false;
    const std::size_t start = pos;
    while (pos < text.size() && !LTCX_Lines::Is_List_Separator(text[pos])) ++pos;
    // The word is brought to n characters, so Opti_Fault, which passes the length of the whole
    // text, trims it again.
    word = LTCX_Text::Fixed_Text(text.substr(start, pos - start), n);
    return true;
}

// Reads into a local record and copies it out at the end, so a line that fails halfway leaves r
// unchanged. "O  O  2.5 6" gives the species O and O, Dmin 2.5 and Power 6. The species are held
// at two characters because Cost_Anti_Bump compares them with symbols brought to the same width.
bool Read_Anti_Bump(std::string_view text, Anti_Bump_Type& r) {
    std::size_t pos = 0;
    Anti_Bump_Type t;
    if (!Next_Word(text, pos, t.Spec1, 2) || !Next_Word(text, pos, t.Spec2, 2)) return false;
    Text_List rest(text.substr(pos));
    if (!rest.Read(t.Dmin, t.Power)) return false;
    r = t;
    return true;
}

// What a cost line must hold: the distances and exponents of a structure.
constexpr float Max_Cost_Distance = 30.0f, Max_Coordination = 100.0f;
constexpr int Max_Bump_Power = 100;

std::string Where(const File_Lines_Type& lines, std::size_t i) {
    return " (" + lines.name + ", line " + std::to_string(i + 1) + ")";
}

bool Is_Cost_Name(std::string_view word) {
    return std::find(Cost_Names.begin(), Cost_Names.end(), word) != Cost_Names.end();
}

// The words of an opti line after the keyword: each a term's name or, after
// a name, its weights (two after bvs_coulomb, one after the others); a
// weight is a number from 0 up. Empty when they are, else why not.
std::string Opti_Fault(std::string_view text) {
    std::vector<std::string> words;
    // The width passed is the length of the whole text, so no word can be cut short.
    for (std::size_t pos = 0;;) {
        std::string w;
        if (!Next_Word(text, pos, w, text.size())) break;
        words.push_back(std::string(LTCX_Text::Trimmed(w)));
    }
    // Counts the weights the last name may still take. In "f2obs-f2cal 1 bond-valence 1" each name
    // sets it to 1 and the number after it brings it back to 0; a second number after either name
    // would be refused.
    int weights_left = 0;
    bool named = false;
    for (const std::string& w : words) {
        if (Is_Cost_Name(w)) {
            weights_left = w == Cost_Names[C_Coulomb] ? 2 : 1;
            named = true;
            continue;
        }
        float x = 0.0f;
        if (weights_left > 0 && LTCX_Lines::List_Value(w, x)) {
            // Written as a negation so that a NaN is refused along with negative numbers.
            if (!(x >= 0.0f)) return "the weight " + w + " is negative";
            --weights_left;
            continue;
        }
        // Reached by a word that is neither a name nor a usable weight. The first message is kept
        // for a word in the place of a weight that Unfit_Single objects to; anything else, such as
        // a number before the first name, gets the second.
        return weights_left > 0 && !LTCX_Lines::Unfit_Single(w).empty()
                   ? "the weight " + w + " is no finite number"
                   : "the word " + w + " is no cost term (nor a weight after one)";
    }
    // Only a line without words gets this far unnamed, since a first word that is no name has
    // already been refused above.
    if (!named) return "it names no cost term";
    return {};
}

}  // namespace

// Works in passes: the anti-bump relations, then the other keyword lines in file order, then the
// scaling of the weights, and last the tables for the contact terms. The atoms, and for those
// tables the space group too, must be in the job beforehand. The first refused line ends the call
// with Err_Cost set, and settings taken from earlier lines stay in the job.
void Readn_Set_CostFunctPars(Thermova_Job& job, const File_Lines_Type& lines) {
    job.Err_Cost = false;
    job.Err_Cost_Mess.clear();
    job.Icost.fill(0);
    job.Wcost.fill(0.0f);
    job.Dmax = 3.2f;

    const auto refuse = [&](std::size_t i, const std::string& why) {
        job.Err_Cost = true;
        job.Err_Cost_Mess = " => " + why + Where(lines, i);
    };

    // Anti-bump relations: lines "damin sp1 sp2 dmin power". A relation
    // that does not read is refused at its line: dropped, the run would
    // anneal without a repulsion the file asks for.
    job.Anti_Bump_Relation.clear();
    for (std::size_t i = 0; i < lines.line.size(); ++i) {
        const std::string& raw = lines.line[i];
        // No more than the first 132 characters of a line are looked at, here and in the second
        // pass.
        const std::string line = raw.substr(0, std::min<std::size_t>(raw.size(), 132));
        if (!LTCX_Keyword_Table::Is_Line_Of(Keyword("damin"), line)) continue;
        Anti_Bump_Type r;
        std::string_view text = From_Column(line, 7);
        // Cuts a trailing comment. Without a '!' find gives npos, and substr then keeps the whole
        // text.
        text = text.substr(0, text.find('!'));
        if (!Read_Anti_Bump(text, r)) return refuse(i, std::string(Keyword("damin").message));
        // The distance test is negated so that a NaN fails it as well.
        if (!(r.Dmin > 0.0f && r.Dmin <= Max_Cost_Distance) || r.Power < 1 || r.Power > Max_Bump_Power)
            return refuse(i, "The damin distance must lie above 0 and up to 30 angstroms, the power from 1 to 100");
        job.Anti_Bump_Relation.push_back(r);
    }

    // Set by a coor line and asked by the opti branch, so the order of the two lines in the file
    // matters: coor must stand above opti for the coordination term to be used.
    bool coor_read = false;
    const int natoms = job.Atm.N_Atoms;
    for (std::size_t i = 0; i < lines.line.size(); ++i) {
        const std::string& raw = lines.line[i];
        std::string line = L_Case(raw.substr(0, std::min<std::size_t>(raw.size(), 132)));
        const std::string_view stripped = LTCX_Text::Stripped(line);
        if (stripped.empty() || stripped[0] == '!' || stripped[0] == '#') continue;
        if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.resize(bang);
        const auto is = [&](const Keyword_Row& row) { return LTCX_Keyword_Table::Is_Line_Of(row, line); };
        if (is(Keyword("coor"))) {
            // The numbers follow the keyword, wherever they start ("coor 8 6"
            // lost its first numbers to a fixed column 13).
            const std::size_t blank = line.find_first_of(" \t,");
            Text_List list(blank == std::string::npos ? std::string_view{} : std::string_view(line).substr(blank));
            // One target per atom is required, in the order of the atom list: with 5 atoms a line
            // of 4 numbers is refused. The values wait here until all have passed, so a refused
            // line changes no atom.
            std::vector<float> values(std::size_t(std::max(natoms, 0)));
            bool ok = true;
            for (float& x : values) ok = ok && list.Next(x) && x >= 0.0f && x <= Max_Coordination;
            if (!ok)
                return refuse(i, std::string(Keyword("coor").message) + std::to_string(natoms) + " atoms");
            // Free[3] carries the target coordination; the sum for Coord_Norm below and
            // Cost_Coordination both read it there.
            for (int k = 0; k < natoms; ++k) job.Atm.Atom[std::size_t(k)].Free[3] = values[std::size_t(k)];
            coor_read = true;
        } else if (is(Keyword("opti"))) {
            // A word that is neither a term nor its weight is a term lost:
            // the run would anneal another cost than the file's, or none.
            const std::size_t blank = line.find_first_of(" \t,");
            const std::string_view words =
                blank == std::string::npos ? std::string_view{} : std::string_view(line).substr(blank);
            // The check runs before any term is stored. The loop below merely searches the line
            // for the names and would pass over a misspelt one.
            if (const std::string why = Opti_Fault(words); !why.empty())
                return refuse(i, std::string(Keyword("opti").message) + why);
            // The names in index order, except that fofc-powder follows fobs-fcal.
            static constexpr std::array<int, N_Cost> order = {0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11};
            // Each term is looked up in turn and cleared when absent, so a later opti line
            // replaces the choice of an earlier one instead of adding to it.
            for (int k : order) {
                const std::size_t at = line.find(Cost_Names[std::size_t(k)]);
                if (at == std::string::npos) {
                    job.Icost[std::size_t(k)] = 0;
                    job.Wcost[std::size_t(k)] = 0.0f;
                    continue;
                }
                Text_List after(std::string_view(line).substr(at + Cost_Names[std::size_t(k)].size()));
                if (k == C_Coulomb) {
                    float w5 = 1.0f, w6 = 1.0f;
                    // Both weights are read or both are 1; a pair that fails halfway is not kept
                    // in part.
                    if (!after.Read(w5, w6)) w5 = w6 = 1.0f;
                    job.Icost[C_Coulomb] = 1;
                    // The Coulomb term brings a weight for the bond-valence mismatch as well, and
                    // it is stored under that term even when bond-valence is not named. As index 5
                    // is handled before index 6, this value survives the clearing above and
                    // replaces a weight given after the bond-valence name.
                    job.Wcost[C_BVS] = w5;
                    job.Wcost[C_Coulomb] = w6;
                    continue;
                }
                // Without targets there is nothing to compare with, so the term is dropped even
                // though the line names it.
                if (k == C_Coord && !coor_read) {
                    job.Icost[C_Coord] = 0;
                    job.Wcost[C_Coord] = 0.0f;
                    continue;
                }
                float w = 1.0f;
                // A name followed by another name or by the end of the line has the weight 1.
                if (!after.Next(w)) w = 1.0f;
                job.Icost[std::size_t(k)] = 1;
                job.Wcost[std::size_t(k)] = w;
                if (k == C_Coord) {
                    float sum = 0.0f;
                    for (int i = 0; i < natoms; ++i) sum += job.Atm.Atom[std::size_t(i)].Free[3];
                    // Turns the summed deviations into a percentage of the summed targets: targets
                    // adding up to 20 give 5, so a total deviation of 2 costs 10. Targets that are
                    // all zero give 0 and avoid the division.
                    job.Coord_Norm = sum != 0.0f ? 100.0f / sum : 0.0f;
                }
            }
        } else if (is(Keyword("dmax"))) {
            // Starts from the present limit, so that a value not given on the line leaves it
            // standing.
            float x = job.Dmax;
            const int n = LTCX_Lines::Leading_Values(From_Column(line, 5), x);
            if (n < 0 || !(x > 0.0f && x <= Max_Cost_Distance))
                return refuse(i, std::string(Keyword("dmax").message));
            job.Dmax = x;
        } else if (is(Keyword("tol"))) {
            float x = 0.0f;
            const int n = LTCX_Lines::Leading_Values(From_Column(line, 5), x);
            if (n < 0 || (n == 1 && !(x >= 0.0f && x <= 100.0f)))
                return refuse(i, std::string(Keyword("tol").message));
            // A line without a number is accepted and leaves the tolerance as it is; the wave line
            // below works the same way.
            if (n == 1) job.Bvs_Tol = x;
        } else if (is(Keyword("radi"))) {
            // Neither word found leaves the radiation unchanged, and with both on the line the
            // electron setting wins because it is tested last.
            if (line.find("xra") != std::string::npos || line.find("x-ra") != std::string::npos) job.Radiation = "XRA";
            if (line.find("elect") != std::string::npos) job.Radiation = "ELE";
        } else if (is(Keyword("wave"))) {
            float x = 0.0f;
            const int n = LTCX_Lines::Leading_Values(From_Column(line, 5), x);
            if (n < 0 || (n == 1 && !(x >= 0.01f && x <= 100.0f)))
                return refuse(i, std::string(Keyword("wave").message));
            if (n == 1) job.Lambda = x;
        }
    }

    float s = 0.0f;
    for (float w : job.Wcost) s += w;
    // Scales the weights to a sum of 1, so weights of 1, 1 and 2 become 0.25, 0.25 and 0.5. A sum
    // of zero is left alone, as there is nothing to divide by.
    if (s > 0.0f)
        for (float& w : job.Wcost) w /= s;

    // What follows serves the bond-valence, Coulomb and anti-bump terms. A job without them is
    // finished here, and an empty atom list is no error for it.
    if (job.Icost[C_BVS] == 0 && job.Icost[C_Coulomb] == 0 && job.Icost[C_Bump] == 0) return;
    if (natoms <= 0) {
        job.Err_Cost = true;
        job.Err_Cost_Mess =
            " Fatal Error: 0 atoms! => Atom-list must be allocated before calling Readn_Set_CostFunctPars";
        return;
    }
    LTCX_Atom_Lists::Allocate_Atoms_Conf_List(natoms, job.Bv_Conf_List);
    // The contact terms work on this second list. It is filled after the keyword lines so that the
    // coordination targets in Free[3] are copied with the atoms.
    for (int i = 0; i < natoms; ++i) job.Bv_Conf_List.Atom[std::size_t(i)] = job.Atm.Atom[std::size_t(i)];
    namespace BV = LTCX_BVS_Energy_Calc;
    // The error flag belongs to the module and not to the job, so it is cleared before the calls
    // whose outcome is tested.
    BV::Init_Err_BVS();
    BV::Set_Species_Table(job.Bv_Conf_List, job.SpG.Multiplicity, job.Bvs_Tol);
    if (BV::ERR_BVS) {
        job.Err_Cost = true;
        job.Err_Cost_Mess = BV::ERR_BVS_Mess.substr(0, std::min<std::size_t>(132, BV::ERR_BVS_Mess.size()));
        return;
    }
    // Takes Dmax, so it has to come after the dmax line has been read. Max_Coor is handed on later
    // to the distance tables built with the same limit.
    LTCX_Distances_Angles::Allocate_Coord_Tables(natoms, job.SpG.Multiplicity, job.Dmax, job.Max_Coor);
    // The anti-bump term needs only distances, so a job with that term alone skips the two
    // bond-valence tables. The second table is not tried when the first has failed.
    if (job.Icost[C_BVS] == 1 || job.Icost[C_Coulomb] == 1) {
        BV::Set_BVEL_Table(job.Bv_Conf_List);
        if (!BV::ERR_BVS) BV::Set_BVS_Table(job.Bv_Conf_List);
        if (BV::ERR_BVS) {
            job.Err_Cost = true;
            job.Err_Cost_Mess = BV::ERR_BVS_Mess.substr(0, std::min<std::size_t>(132, BV::ERR_BVS_Mess.size()));
        }
    }
}

namespace {

// k is the index used in Icost and Wcost, so a new term needs its text at the same number. The two
// forms differ only for the first term and the last.
std::string Term_Text(int k, bool final_form) {
    switch (k) {
        case 0:
            return final_form ? "  => Cost(F2obs-F2cal): Optimization of C1=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: "
                              : "  => Cost(F2obs-F2cal): Optimization of C0=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ";
        case 1: return "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight: ";
        case 2: return "  => Cost(dis-restr): Optimization of C2=Sum{w(dobs-dcal)^2}, w=1/var(d),with weight: ";
        case 3: return "  => Cost(Ang-restr): Optimization of C3=Sum{w(Ang_obs-Ang_cal)^2}, w=1/var(Ang),with weight: ";
        case 4: return "  => Cost(Tor-restr): Optimization of C4=Sum{w(Tor_obs-Tor_cal)^2}, w=1/var(Tor),with weight: ";
        case 5: return "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight: ";
        case 6: return "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight: ";
        case 7: return "  => Cost(FoFc-Powder): Optimization of C7=Sum|Gobs-Sum(Fcal)|/Sum|Gobs|, with weight: ";
        case 8: return "  => Cost(Coordination): Optimization of C8=Sum|Coord-Efcn|/Sum|Coord|, with weight: ";
        case 9: return "  => Cost(Anti_Bump): Optimization of C9=Sum{(dmin/d)**power}, with weight: ";
        case 10: return "  => Cost(Powder_Profile): Optimization of C10=Sum{|yiobs-yicalc|/|yiobs|}, with weight: ";
        default:
            return final_form
                       ? "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight: "
                       : "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with weight: ";
    }
}

// The bond-valence line that goes with the Coulomb term (its own text).
const char* const Coulomb_BVS_Text =
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}}, with weight: ";

}  // namespace

void Write_CostFunctPars(const Thermova_Job& job, std::ostream& out) {
    out << "\n==================================\n= Cost functions to be minimized =\n"
           "==================================\n\n";
    for (int k = 0; k < N_Cost; ++k) {
        if (job.Icost[std::size_t(k)] != 1) continue;
        // The Coulomb term carries a bond-valence weight of its own, so its entry takes two lines.
        if (k == C_Coulomb) out << Coulomb_BVS_Text << Fmt_F(job.Wcost[C_BVS], 8, 4) << '\n';
        out << Term_Text(k, false) << Fmt_F(job.Wcost[std::size_t(k)], 8, 4) << '\n';
    }
}

// Prints the parts that the last call of General_Cost_Function left in Cost_Part. They are
// unweighted; the weight printed beside each is the scaled one.
void Write_FinalCost(const Thermova_Job& job, std::ostream& out) {
    out << "\n=====================================\n= Final Cost of minimized functions =\n"
           "=====================================\n\n";
    auto line = [&](std::string_view text, int k) {
        out << text << Fmt_F(job.Wcost[std::size_t(k)], 8, 4) << "  Final Cost: "
            << Fmt_F_Wide(job.Cost_Part[std::size_t(k)], 12, 4) << '\n';
    };
    for (int k = 0; k < N_Cost; ++k) {
        if (job.Icost[std::size_t(k)] != 1) continue;
        if (k == C_Coulomb) line(Coulomb_BVS_Text, C_BVS);
        line(Term_Text(k, true), k);
        if (k >= C_Coord && k <= C_WProf) out << '\n';
        if (k == C_Coord) {
            for (int i = 0; i < job.Bv_Conf_List.N_Atoms; ++i) {
                const auto& a = job.Bv_Conf_List.Atom[std::size_t(i)];
                // An atom without a target is passed over, with the same limit as in
                // Cost_Coordination.
                if (a.Free[3] < 0.001f) continue;
                out << "  Obs-Calc Coordination for Atom " << LTCX_Text::Fixed_Text(a.Label, 20)
                    << Fmt_F(a.Free[3], 8, 4) << Fmt_F(a.Free[2], 8, 4) << '\n';
            }
        }
    }
}

}  // namespace Thermova
