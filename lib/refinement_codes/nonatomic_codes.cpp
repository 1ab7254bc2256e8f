// Non-atomic refinable parameters: the gfix and gvary instructions, the cell
// relations of each crystal system, values back and the listings.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "refinement_codes/refcodes_internal.hpp"

namespace LTCX_Refcodes {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Fmt_TR;
using LTCX_Format::Record;
using LTCX_String_Utilities::L_Case;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Trimmed;
using namespace Detail;

// Turns gfix and gvary lines into codes on the records of a non-atomic parameter list and later
// carries refined values back to those records. The reader splits a line into groups, the parser
// resolves a group to records and bounds, and the setter adds or removes codes, or applies the
// relations of a crystal system to a varied cell. A code is the number, from 1, of an entry in the
// shared Vectors; several records may hold the same one, and 0 means not refined. Reader, parser
// and setter each reset the error state on entry, so ERR_Codes must be tested straight after a
// call.
const std::array<std::string, N_NonAtomic_Code_Names> NonAtomic_Code_Names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell", "Up", "Vp", "Wp", "Xp",
    "Yp", "Xfract", "Size", "Gsize", "Strain", "LStrain", "Qbroad", "Qdamp", "delta1", "delta2", "Lratio",
    "Sharpf", "Sratio", "Zero", "Diff1", "Diff2", "eta", "sig2", "sig1", "sig0", "gamm2", "gamm1", "gamm0",
    "alph0", "alph1", "beta0", "beta1", "kappa", "Bover", "Abs1", "Abs2", "Extinct", "BCExt1", "BCExt2",
    "Ext11", "Ext22", "Ext33", "Ext12", "Ext13", "Ext23", "S400", "S040", "S004", "S220", "S202", "S022",
    "S211", "S121", "S112", "S310", "S301", "S130", "S103", "S013", "S031", "Sizh2", "Sizk2", "Sizl2",
    "Siz2hk", "Siz2hl", "Siz2kl", "kx", "ky", "kz", "bkg", "bkg_", "kx_", "ky_", "kz_", "Sc_", "sycos",
    "sysin", "Dom_", "sycos_", "sysin_"};

namespace {

// Clips the declared number of parameters to the records Par holds, so that a negative or too
// large Num_Parameters keeps the loops inside the array.
int Count(const NonAtomic_Parameter_List_Type& list) {
    return std::clamp<int>(list.Num_Parameters, 0, int(list.Par.size()));
}

std::string Lower_Name(const NonAtomic_Parameter_Type& p) { return L_Case(Trimmed(p.Name)); }

bool Starts(const std::string& s, std::string_view with) { return s.compare(0, with.size(), with) == 0; }

// Gives the two digits looked for in names: 7 gives 07, 12 gives 12, and 107 gives 07 again
// because only the last two digits count.
std::string Phase_Text(int phase) {
    if (phase <= 0) return "  ";
    const std::string t = std::to_string(phase % 100);
    return t.size() < 2 ? "0" + t : t;
}

// The records a group word selects.
bool Selected(int group, bool fix, const std::string& name, int phase) {
    // The cases follow the order of the group words in Read_RefCodes_NonAtomic, counted from 1, so
    // the two must change together. Names must arrive lower-cased. Group 0 selects nothing here,
    // as the setter matches it by name.
    switch (group) {
        case 1: return Starts(name, "bkg");
        case 2:
            // With a phase given, its two digits must also occur in the name: for phase 2,
            // cell-a_02 is selected and cell-a_01 is not.
            return name.find("cell") != std::string::npos &&
                   (phase <= 0 || name.find(Phase_Text(phase)) != std::string::npos);
        case 3: return name == "up" || name == "vp" || name == "wp";
        case 4: return Starts(name, "siz") || Starts(name, "gsiz");
        case 5: return Starts(name, "str") || Starts(name, "lstr");
        // The bcext names are freed together with the ext names, but varying this group leaves
        // them out.
        case 6: return Starts(name, "ext") || (fix && Starts(name, "bcext"));
        case 7: return Starts(name, "sc") || Starts(name, "scale");
        case 8: return true;
        default: return false;
    }
}

// Finds the first cell record and takes it with the five after it, by position and not by name, as
// a, b, c, alpha, beta, gamma. Values the system fixes are overwritten, free ones get new entries
// and equal edges share one. The caller drops the result, so a failure is seen only through
// ERR_Codes.
bool Cell_Relations(const std::string& name, const Refinement_Limits& limits,
                    NonAtomic_Parameter_List_Type& list, std::string_view crystal, int phase) {
    const std::string c(LTCX_Text::Stripped(crystal));
    const std::size_t blank = c.find(' ');
    // "Monoclinic b" splits into the system Monoclinic and the setting b. Without a blank the
    // first 15 characters are the system and the setting stays empty.
    const std::string system = c.substr(0, std::min<std::size_t>(blank, 15));
    const std::string setting = blank == std::string::npos ? std::string() : c.substr(blank + 1, 5);
    static const std::array<const char*, 7> systems{"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                                    "Trigonal",  "Hexagonal",  "Cubic"};
    // The comparison is case-sensitive, and a system not in the table leaves the list and its
    // codes unchanged without an error.
    if (std::find(systems.begin(), systems.end(), system) == systems.end()) return true;
    int r = 0;
    for (int k = 1; k <= Count(list) && r == 0; ++k)
        if (Selected(2, false, Lower_Name(list.Par[std::size_t(k - 1)]), phase)) r = k;
    // The whole block of six must lie inside the list: a cell starting at record 3 needs at least
    // 8 records.
    if (r == 0 || r + 5 > Count(list))
        return Set_Error(ERR_Codes, ERR_Codes_Mess, "Six cell parameters are needed for " + name);
    // Coding the cell again frees its earlier codes first, so that no entry
    // is left without a record.
    for (int k = r; k <= r + 5; ++k)
        if (const int code = list.Par[std::size_t(k - 1)].Code; code != 0) Remove_Code_NonAtomic(code, list);
    auto par = [&](int i) -> NonAtomic_Parameter_Type& { return list.Par[std::size_t(r - 1 + i)]; };
    auto code = [&](int i) { Add_Code_NonAtomic(limits, list, r + i, true); };
    // A tie takes the number of the newest entry, so it must come after the code call it follows
    // and before any other new entry.
    auto tie = [&](int i) { Add_Code_NonAtomic(limits, list, r + i, false); };
    if (system == "Triclinic") {
        for (int i = 0; i < 6; ++i) code(i);
    } else if (system == "Monoclinic") {
        // The setting letter picks the one free angle, with b tested first, then c, then a. For b,
        // alpha and gamma become 90 and beta is coded. Without any of these letters only the three
        // edges are coded and the angles keep their values.
        int angle = -1;
        if (setting.find('b') != std::string::npos) angle = 4;
        else if (setting.find('c') != std::string::npos) angle = 5;
        else if (setting.find('a') != std::string::npos) angle = 3;
        for (int i = 0; i < 3; ++i) code(i);
        if (angle > 0) {
            for (int i = 3; i < 6; ++i)
                if (i != angle) par(i).Value = 90.0f;
            code(angle);
        }
    } else if (system == "Orthorhombic") {
        for (int i = 3; i < 6; ++i) par(i).Value = 90.0f;
        for (int i = 0; i < 3; ++i) code(i);
    } else {
        // Tied edges are made equal first because shifts are added to each record's own value:
        // with a = 5.43 and b = 5.40 a shared shift would keep them 0.03 apart.
        par(1).Value = par(0).Value;
        par(3).Value = par(4).Value = 90.0f;
        par(5).Value = system == "Tetragonal" || system == "Cubic" ? 90.0f : 120.0f;
        code(0);
        // b must be tied before c is coded, otherwise it would share the entry of c instead of
        // that of a.
        tie(1);
        if (system == "Cubic") {
            par(2).Value = par(0).Value;
            tie(2);
        } else {
            code(2);
        }
    }
    return true;
}

}  // namespace

// Record k counts from 1, and one outside the list is ignored. With new_number a fresh entry is
// appended from the record's value, name and limits; without it the record joins the last entry,
// and nothing happens when there is none.
void Add_Code_NonAtomic(const Refinement_Limits& limits, NonAtomic_Parameter_List_Type& list, int k,
                        bool new_number) {
    if (k < 1 || k > Count(list)) return;
    NonAtomic_Parameter_Type& p = list.Par[std::size_t(k - 1)];
    int n = Vectors.Num_Refined;
    if (new_number) n = Append_Refined_Param(p.Value, p.Name, limits, k);
    if (n < 1) return;
    Register_Codes(list);
    p.Code = n;
    p.Multiplier = 1.0f;
}

// Frees each record holding the code, not just one, so removing the code of a tied edge also frees
// its partners. The entry itself goes last, and only if some record of this list held the code.
void Remove_Code_NonAtomic(int code, NonAtomic_Parameter_List_Type& list) {
    if (code < 1) return;
    Register_Codes(list);
    bool found = false;
    for (int k = 0; k < Count(list); ++k)
        if (list.Par[std::size_t(k)].Code == code) {
            list.Par[std::size_t(k)].Code = 0;
            list.Par[std::size_t(k)].Multiplier = 0.0f;
            found = true;
        }
    if (found) Remove_Refined_Param(code);
}

// Applies one group to the list. Group 0 means the record whose whole name equals `name`, ignoring
// case, and 1 to 8 are the group words. An empty name is an error even for a group word that does
// not otherwise use it, while an unknown mode or a negative group returns silently.
void Set_Codes_NonAtomic(int group, std::string_view mode, std::string_view name,
                         const Refinement_Limits& limits, NonAtomic_Parameter_List_Type& list,
                         std::string_view crystal, int phase) {
    Init_Err_Codes();
    const std::string own(Trimmed(name));
    if (own.empty()) {
        Set_Error(ERR_Codes, ERR_Codes_Mess, "No name for a parameter to be refined");
        return;
    }
    const bool fix = Trimmed(mode) == "gfix", vary = Trimmed(mode) == "gvar";
    if (!fix && !vary) return;
    if (group < 0) return;
    if (group >= 9) {
        Set_Error(ERR_Codes, ERR_Codes_Mess, "Incompatible information for this Non-atomic parameter " + own);
        return;
    }
    const std::string lower_name = L_Case(own);
    if (fix) {
        for (int k = 1; k <= Count(list); ++k) {
            const NonAtomic_Parameter_Type& p = list.Par[std::size_t(k - 1)];
            const bool chosen = group == 0 ? Lower_Name(p) == lower_name : Selected(group, true, Lower_Name(p), phase);
            if (!chosen) continue;
            // An earlier step may have cleared this record through a shared code, so its code is
            // tested when its turn comes.
            if (p.Code != 0) Remove_Code_NonAtomic(p.Code, list);
            if (group == 0) break;
        }
        return;
    }
    // Only a varied cell with a crystal system goes through the relations; without one, each
    // selected record gets an entry of its own below.
    if (group == 2 && !Trimmed(crystal).empty()) {
        Cell_Relations(own, limits, list, crystal, phase);
        return;
    }
    for (int k = 1; k <= Count(list); ++k) {
        const NonAtomic_Parameter_Type& p = list.Par[std::size_t(k - 1)];
        const bool chosen = group == 0 ? Lower_Name(p) == lower_name : Selected(group, false, Lower_Name(p), phase);
        // A record already coded keeps its entry and bounds, so repeating a gvary does not create
        // a second entry.
        if (!chosen || p.Code != 0) continue;
        Add_Code_NonAtomic(limits, list, k, true);
        if (group == 0) break;
    }
}

// Cuts the text at the known names and returns the pieces, stripped, in text order. Only the first
// 150 characters are used, and a text with no known name comes back as a single group.
void Split_NonAtomic_Groups(std::string_view text, int& count, std::vector<std::string>& groups) {
    count = 0;
    groups.clear();
    const std::string source = LTCX_Text::Fixed_Text(text, 150);
    const std::string copy = U_Case(source);
    std::vector<std::size_t> at;
    // Names are padded to ten characters, so one matches only where blanks follow it up to that
    // width. In "Scalef bkg" only bkg matches, at position 7, giving the groups "Scalef" and
    // "bkg".
    for (const std::string& n : NonAtomic_Code_Names)
        if (std::size_t p = copy.find(LTCX_Text::Fixed_Text(U_Case(n), 10)); p != std::string::npos)
            at.push_back(p);
    auto add = [&](std::size_t from, std::size_t to) {
        groups.push_back(std::string(LTCX_Text::Stripped(source.substr(from, to - from))));
        ++count;
    };
    if (at.empty()) {
        add(0, source.size());
        return;
    }
    // Positions were collected in table order; each piece ends where the next begins, so they must
    // ascend for the lengths to be right.
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    if (at[0] >= 1) add(0, at[0]);
    for (std::size_t k = 0; k < at.size(); ++k) add(at[k], k + 1 < at.size() ? at[k + 1] : source.size());
}

// Handles three forms of group text: blank applies the group with zero bounds, one to four numbers
// apply it with those bounds, and otherwise each word that is no number is a label with the
// numbers after it as its bounds. Labels are handled in turn, so those before a failing one stay
// applied.
void Parse_Vary_Line_NonAtomic(int group, std::string_view mode, std::string_view text, std::string_view name,
                               NonAtomic_Parameter_List_Type& list, std::string_view crystal, int phase) {
    Init_Err_Codes();
    const std::string all(Trimmed(text));
    if (all.empty()) {
        Set_Codes_NonAtomic(group, mode, name, {0.0f, 0.0f, 0.0f, 0}, list, crystal, phase);
        return;
    }
    const Group_Words g = Split_Group(all);
    if (g.Only_Numbers()) {
        Bounds b;
        if (!Numbers_Only(all, g, b)) {
            Set_Error(ERR_Codes, ERR_Codes_Mess, "Maximum of 4 numbers in " + std::string(Trimmed(name)));
            return;
        }
        Set_Codes_NonAtomic(group, mode, name, b, list, crystal, phase);
        return;
    }
    for (std::size_t k = 0; k < g.word.size(); ++k) {
        if (g.number[k]) continue;
        // A word such as a mistyped limit would otherwise end the numbers early and be looked up
        // as a label of its own.
        if (const std::size_t after = Words_After_Numbers(g, k); after < g.word.size() && Damaged_Number(g.word[after])) {
            Set_Error(ERR_Codes, ERR_Codes_Mess,
                      "The limit or step " + g.word[after] + " does not read as a number in " + all);
            return;
        }
        const Bounds b = Numbers_After(g, k);
        std::string label = U_Case(g.word[k]);
        // For phase 1, SCALEF becomes SCALEF_01, while a label already containing 01 stays as it
        // is.
        if (phase > 0 && label.find(Phase_Text(phase)) == std::string::npos) label += "_" + Phase_Text(phase);
        // An exact name first; a name containing the label only when no
        // other record's name contains it too.
        int found = 0, containing = 0, matches = 0;
        for (int r = 1; r <= Count(list) && found == 0; ++r) {
            const std::string upper = U_Case(Trimmed(list.Par[std::size_t(r - 1)].Name));
            if (upper == label) found = r;
            else if (upper.find(label) != std::string::npos && ++matches == 1) containing = r;
        }
        if (found == 0 && matches == 1) found = containing;
        if (found == 0) {
            Set_Error(ERR_Codes, ERR_Codes_Mess,
                      matches > 1 ? " NonAtomic label " + g.word[k] + " names several parameters in " + all
                                  : " NonAtomic label not found for " + all);
            return;
        }
        // The record's full name is passed on, since the setter accepts only a whole name for
        // group 0 and the label may be just part of it.
        Set_Codes_NonAtomic(group, mode, list.Par[std::size_t(found - 1)].Name, b, list, crystal, phase);
        // The next call would reset the error, so it has to stop the loop here.
        if (ERR_Codes) return;
    }
}

// Reads lines first to last, counted from 1 and clipped to the lines present, and acts on gfix and
// gvary only. Reading stops at the first error, and codes set by earlier groups remain.
void Read_RefCodes_NonAtomic(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                             NonAtomic_Parameter_List_Type& list, std::string_view crystal, int phase) {
    Init_Err_Codes();
    static const std::array<const char*, 8> words{"bkg", "cell", "uvw", "asize", "astrain", "extinct", "scalefs",
                                                   "all"};
    first = std::max(first, 1);
    last = std::min(last, std::clamp<int>(lines.nlines, 0, int(lines.line.size())));
    for (int ln = first; ln <= last; ++ln) {
        std::string line = Instruction_Text(lines.line[std::size_t(ln - 1)]);
        if (line.empty()) continue;
        // Padding to five characters lets a bare gfix match "gfix " while a longer word such as
        // gfixed does not.
        const std::string key = L_Case(LTCX_Text::Fixed_Text(line.substr(0, 5), 5));
        if (key != "gfix " && key != "gvary") continue;
        const std::string mode = key == "gfix " ? "gfix" : "gvar";
        // Kept for the error text, because the keyword is cut from `line` next.
        const std::string whole = line;
        LTCX_String_Utilities::Cutst(line);
        if (const std::string_view bad = Unusable_Number(line); !bad.empty())
            return Fail_Unusable_Number(bad, lines, ln, whole);
        int n = 0;
        std::vector<std::string> groups;
        Split_NonAtomic_Groups(line, n, groups);
        for (std::string& g : groups) {
            const std::string gname = L_Case(Trimmed(g)).substr(0, 20);
            int index = 0;
            // A group word counts only when it is the entire group text: "cell" gives index 2.
            // Anything else keeps index 0, and its words are looked up as parameter names.
            for (std::size_t k = 0; k < words.size(); ++k)
                if (gname == words[k]) index = int(k + 1);
            if (index != 0) LTCX_String_Utilities::Cutst(g);
            Parse_Vary_Line_NonAtomic(index, mode, g, gname, list, mode == "gvar" ? crystal : std::string_view{},
                                      phase);
            if (ERR_Codes) {
                // Named with its place, as the atoms' refusals are.
                Set_Error(ERR_Codes, ERR_Codes_Mess,
                          std::string(Trimmed(ERR_Codes_Mess)) + " (" + Line_Where(lines, ln) + ")");
                return;
            }
        }
    }
}

// Brings refined results back into the records. Mode v replaces a value by the entry's value times
// the multiplier, mode s adds the shift times the multiplier, and any other letter updates only
// the sigma. An empty mode counts as s.
void Vector_To_NonAtomic_Params(NonAtomic_Parameter_List_Type& list, std::string_view mode) {
    Init_Err_Codes();
    const char m = Mode_Char(mode);
    const Refinable_Vectors& v = Vectors;
    for (int k = 0; k < Count(list); ++k) {
        NonAtomic_Parameter_Type& p = list.Par[std::size_t(k)];
        if (p.Code <= 0) continue;
        // A code beyond the entries would index past the refined ones. Records before this one
        // have already been updated when the error is set.
        if (p.Code > v.Num_Refined) {
            Set_Error(ERR_Codes, ERR_Codes_Mess, "Number of Refinable parameters is wrong");
            return;
        }
        const std::size_t e = std::size_t(p.Code - 1);
        if (m == 'v' || m == 'V') p.Value = v.Refined_Value[e] * p.Multiplier;
        else if (m == 's' || m == 'S') p.Value += v.Refined_Shift[e] * p.Multiplier;
        // The absolute value keeps the sigma from turning negative under a negative multiplier.
        p.Sigma = std::fabs(p.Multiplier) * v.Refined_Sigma[e];
    }
}

// Writes one line for each record with a valid code, to standard output when out is null, and
// nothing at all without refined entries. Tied records each get a line with the same entry number.
void Write_NonAtomic_Params(const NonAtomic_Parameter_List_Type& list, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    const Refinable_Vectors& v = Vectors;
    if (v.Num_Refined < 1) return;
    os << "\n => Non-atomic refinable Parameters: " << Fmt_I(list.Num_Parameters, 5) << "\n\n"
       << "    Name      N.Param   Code-Name       Value        L.Bound       "
       << "U.Bound         Step    Condition   Multiplier   Order in Model\n"
       << " ==================================================================" << std::string(59, '=') << '\n';
    for (int k = 0; k < Count(list); ++k) {
        const NonAtomic_Parameter_Type& p = list.Par[std::size_t(k)];
        if (p.Code <= 0 || p.Code > v.Num_Refined) continue;
        const std::size_t e = std::size_t(p.Code - 1);
        Record r;
        // Value, bounds, step and condition come from the entry, while the name and multiplier are
        // the record's own, so the value shown can differ from p.Value until the vectors are
        // copied back.
        r << Fmt_T{5} << Trimmed(p.Name) << Fmt_T{16} << Fmt_I(p.Code, 3) << Fmt_T{27} << Trimmed(v.Refined_Name[e])
          << Fmt_T{33} << Fmt_TR{6} << Fmt_F(v.Refined_Value[e], 8, 4);
        for (float x : v.Refined_Limits[e]) r << Fmt_TR{6} << Fmt_F(x, 8, 4);
        r << Fmt_TR{8} << Fmt_I(v.Refined_Condition[e], 2) << Fmt_TR{6} << Fmt_F(p.Multiplier, 8, 3)
          << Fmt_I(v.Refined_Object[e], 9);
        os << r << '\n';
    }
}

// Lists the entries of the shared vectors themselves, one line each, whatever kind of parameter
// they belong to, so tied parameters appear once.
void Write_Refined_Count(std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    const Refinable_Vectors& v = Vectors;
    if (v.Num_Refined < 1) return;
    os << "\n => Number of Refinable Parameters: " << Fmt_I(v.Num_Refined, 5) << "\n\n";
    for (int n = 1; n <= v.Num_Refined; ++n) {
        const std::size_t e = std::size_t(n - 1);
        os << Fmt_I(n, 6) << "     " << LTCX_Text::Fixed_Text(v.Refined_Name[e], 20)
           << Fmt_F(v.Refined_Value[e], 14, 5);
        for (float x : v.Refined_Limits[e]) os << Fmt_F(x, 14, 5);
        os << Fmt_I(v.Refined_Condition[e], 4) << Fmt_I(v.Refined_Object[e], 6) << '\n';
    }
}

}  // namespace LTCX_Refcodes
