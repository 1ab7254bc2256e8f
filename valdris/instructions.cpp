// The instruction lines of a Valdris input file and the command line.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "formats/element_tables.hpp"
#include "formats/vesta_writer.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "valdris/keywords.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

namespace {

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

std::string Left_Adjusted(std::string_view s) {
    const auto p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

std::string Trim_Right(std::string s) {
    const auto p = s.find_last_not_of(' ');
    s.erase(p == std::string::npos ? 0 : p + 1);
    return s;
}

bool Starts(std::string_view u, std::string_view key) { return u.substr(0, key.size()) == key; }

// The text after the first blank, left-adjusted, cut to n characters.
std::string After_First_Word(std::string_view s, std::size_t n) {
    const auto p = s.find(' ');
    std::string rest = p == std::string_view::npos ? std::string() : Left_Adjusted(s.substr(p));
    return Trim_Right(rest.substr(0, n));
}

// Free-format values: words separated by blanks or commas.
std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '\t') ++i;
        if (i > b) w.emplace_back(s.substr(b, i - b));
    }
    return w;
}

bool Real_Word(const std::string& w, float& v) { return LTCX_Number_Words::Read_Real(w, v); }

bool Int_Word(const std::string& w, int& v) {
    char* end = nullptr;
    const long n = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || end != w.c_str() + w.size() || n < -1000000000L || n > 1000000000L) return false;
    v = int(n);
    return true;
}

// n reals from column `col` (from 1); false when fewer can be read.
bool Read_Reals(std::string_view u, std::size_t col, std::span<float> out) {
    const auto w = Words(u.size() >= col ? u.substr(col - 1) : std::string_view());
    if (w.size() < out.size()) return false;
    for (std::size_t k = 0; k < out.size(); ++k)
        if (!Real_Word(w[k], out[k])) return false;
    return true;
}

// Whether the words from column `col` hold numbers that do not read: the
// first `count` words (as many as there are; `need` of them at least, when
// any word is written) as reals, or as integers where `ints` says so. A line
// without any word takes its defaults.
bool Unreadable(std::string_view u, std::size_t col, std::size_t count, std::size_t need = 0,
                std::string_view kinds = {}) {
    const std::string_view values = u.size() >= col ? u.substr(col - 1) : std::string_view();
    const auto w = Words(values);
    if (w.empty()) return false;
    if (w.size() < need) return true;
    // A decimal comma ("DMAX 3,5") would split one value in two.
    if (LTCX_Lines::Decimal_Comma(values)) return true;
    for (std::size_t k = 0; k < std::min(count, w.size()); ++k) {
        const char kind = k < kinds.size() ? kinds[k] : 'r';
        float r = 0.0f;
        int i = 0;
        if ((kind == 'r' && !Real_Word(w[k], r)) || (kind == 'i' && !Int_Word(w[k], i))) return true;
    }
    return false;
}

// A digit read in one column: a blank is 0, any other non-digit fails.
bool Digit_At(std::string_view s, std::size_t pos, int& d) {
    const char c = pos <= s.size() ? s[pos - 1] : ' ';
    if (c == ' ') return d = 0, true;
    if (c >= '0' && c <= '9') return d = c - '0', true;
    return false;
}

// A limit as written in a message: 5, 0.1, 30.
std::string Plain(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// One value of a user's parameter line and its range: above `low` (or
// from it, when `from_low`), up to `high`.
struct Parameter_Range {
    const char* name;
    float low;
    bool from_low;
    float high;
};

// The values of a user's parameter line "cation anion v1 v2 ...", `need`
// words at least: "" when they read and lie within their ranges; "unread"
// when a written value is no number; else why the values cannot be taken.
std::string Parameter_Fault(std::string_view key, std::string_view rest, std::size_t need,
                            std::span<const Parameter_Range> ranges) {
    const auto w = Words(rest);
    if (w.size() < need) {
        std::string names;
        for (std::size_t k = 0; k + 2 < need && k < ranges.size(); ++k) names += std::string(", ") + ranges[k].name;
        return "The " + std::string(key) + " line needs its cation, anion" + names;
    }
    std::string why;
    for (std::size_t k = 0; k < ranges.size() && k + 2 < w.size(); ++k) {
        float v = 0.0f;
        if (!Real_Word(w[k + 2], v)) return "unread";
        const Parameter_Range& r = ranges[k];
        if (why.empty() && !((r.from_low ? v >= r.low : v > r.low) && v <= r.high))
            why = "The " + std::string(r.name) + " of the " + std::string(key) + " line must lie " +
                  (r.from_low ? "from " + Plain(r.low) + " to " : "above " + Plain(r.low) + " and up to ") +
                  Plain(r.high) + ": " + w[k + 2];
    }
    return why;
}

void Read_Map_Line(std::string_view u, Valdris_Instructions& ins) {
    const auto w = Words(u.size() >= 5 ? u.substr(4) : std::string_view());
    int n[3]{};
    float dmax = 0.0f, delta = 0.0f;
    bool ok = w.size() >= 5 && Int_Word(w[0], n[0]) && Int_Word(w[1], n[1]) && Int_Word(w[2], n[2]) &&
              Real_Word(w[4], dmax);
    if (ok && w.size() >= 6 && Real_Word(w[5], delta)) ins.Delta = delta;
    if (ok) {
        ins.Na = n[0], ins.Nb = n[1], ins.Nc = n[2];
        ins.Test_Ion = LTCX_Text::Fixed_Text(w[3], 4);
        ins.Map_Dmax = dmax;
    } else {
        ins.Na = ins.Nb = ins.Nc = 32;
        ins.Test_Ion = "    ";
        ins.Map_Dmax = 4.0f;
    }
    ins.Test_Charge = Test_Ion_Charge(ins.Test_Ion);
    std::string chem;
    LTCX_Element_Tables::Get_Element_Z(Upper(ins.Test_Ion), chem);
    ins.Test_Chem = Upper(LTCX_Text::Fixed_Text(chem, 2));
    ins.Test_Ion = Normalised_Ion(ins.Test_Ion);
    if (Starts(u, "MAP")) ins.Map_BVS = true;
    else ins.Map_BVEL = true;
}

}  // namespace

float Test_Ion_Charge(std::string_view symbol) {
    const std::string s = LTCX_Text::Fixed_Text(symbol, 4);
    auto from_sign = [&](std::size_t k) {
        int d = 0;
        switch (k) {
            case 2: return Digit_At(s, 3, d) ? d : 0;
            case 3: return Digit_At(s, 2, d) ? d : (Digit_At(s, 4, d) ? d : 0);
            case 4: return Digit_At(s, 3, d) ? d : 0;
            default: return 0;  // a sign in position 1 names no charge
        }
    };
    if (const auto k = s.find('+'); k != std::string::npos) return float(from_sign(k + 1));
    if (const auto k = s.find('-'); k != std::string::npos) return -float(from_sign(k + 1));
    return 0.0f;  // no sign: no charge
}

std::string Normalised_Ion(std::string_view symbol) {
    std::string s = LTCX_Text::Fixed_Text(symbol, 4);
    const std::size_t len = LTCX_Text::Len_Trim(s);
    const auto sign = s.find_first_of("+-");
    if (len == 4 && sign == 3 && s.find(' ') == std::string::npos) s = {s[0], s[1], s[3], s[2]};
    else if (len < 4 && sign == 2) s = {s[0], s[2], s[1], s[3]};
    return s;
}

void Read_Instructions(std::span<const std::string> lines, const Reading_Mode& mode, Valdris_Instructions& ins) {
    ins.Tol = 30.0f;
    ins.BVPAR_Lines.clear();
    ins.BVELPAR_Lines.clear();
    ins.BVPAR_Line_Numbers.clear();
    ins.BVELPAR_Line_Numbers.clear();
    ins.KVW_Lines.clear();
    ins.Dmax_Line = ins.Map_Line = ins.Beyond_Line = ins.Unread_Line = 0;
    ins.Unread_Key.clear();
    ins.Range_Fault.clear();
    ins.Range_Line = 0;
    int line_no = 0;
    const auto unread = [&](std::string_view key, bool bad) {
        if (bad && ins.Unread_Line == 0) ins.Unread_Key = std::string(key), ins.Unread_Line = line_no;
    };
    const auto out_of_range = [&](std::string why) {
        if (!why.empty() && ins.Range_Line == 0) ins.Range_Fault = std::move(why), ins.Range_Line = line_no;
    };
    // A user's parameters are refused at their own line: the tables take
    // them only for the pairs they lack, and a value that does not read
    // or that no bond has would otherwise pass unseen or as infinities.
    const auto parameters = [&](std::string_view key, std::string_view rest, std::size_t need,
                                std::span<const Parameter_Range> ranges) {
        std::string why = Parameter_Fault(key, rest, need, ranges);
        if (why == "unread") unread(key, true);
        else out_of_range(std::move(why));
    };
    static constexpr Parameter_Range bv_ranges[] = {
        {"d0", 0.0f, false, Max_BV_d0}, {"B0", Min_BV_b, true, Max_BV_b}, {"Nc", 0.0f, false, Max_Coordination}};
    static constexpr Parameter_Range bvel_ranges[] = {
        {"Nc", 0.0f, false, Max_Coordination}, {"R0", 0.0f, false, Max_BV_d0},
        {"cutoff", 0.0f, false, Max_Distance},  {"D0", 0.0f, false, Max_Morse_D0},
        {"Rmin", 0.0f, false, Max_BV_d0},       {"alpha", 0.0f, false, Max_Morse_Alpha}};
    for (const std::string& raw : lines) {
        ++line_no;
        const std::string L = Left_Adjusted(raw);
        const std::string U = Upper(L);
        // A value beyond single precision reads as no value (and the default
        // would be taken): it is refused with its line instead.
        for (const char* key : {"DMAX", "RESTDA", "TOL", "PERCOLATION", "MAP ", "BVEL ", "BVPAR", "BVELPAR"})
            if (Starts(U, key) && ins.Beyond_Line == 0)
                if (const std::string_view w = LTCX_Lines::Beyond_Single(U); !w.empty())
                    ins.Beyond_Value = std::string(w), ins.Beyond_Line = line_no;
        if (Starts(U, "TITL")) {
            ins.Title = Trim_Right(U.size() > 5 ? U.substr(5) : std::string());
        } else if (Starts(U, "BVPAR")) {
            ins.BVPAR_Lines.push_back(After_First_Word(U, 80));
            ins.BVPAR_Line_Numbers.push_back(line_no);
            ins.BVPAR = true;
            parameters("BVPAR", ins.BVPAR_Lines.back(), 3, bv_ranges);  // B0 optional
        } else if (Starts(U, "KVW_CMD")) {
            ins.KVW_Lines.push_back(After_First_Word(L, 80));
            // The bond rules and the box go to the VESTA file as written: one
            // whose numbers do not read is refused here, at its line.
            if (const std::string why = LTCX_Structure_Files::Viewer_Command_Fault(ins.KVW_Lines.back()); !why.empty())
                out_of_range("The KVW_CMD line cannot be used: " + why);
        } else if (Starts(U, "DMAX")) {
            // DMAX d [angle]: one number is the distance, with no angle cut-off.
            float v[2];
            if (Read_Reals(U, 5, v)) ins.Dmax = v[0], ins.Dangl = v[1];
            else if (Read_Reals(U, 5, std::span(v, 1))) ins.Dmax = v[0], ins.Dangl = 0.0f;
            else ins.Dmax = 3.2f, ins.Dangl = 0.0f;
            ins.Dmax_Line = line_no;
            unread("DMAX", Unreadable(U, 5, 2));
        } else if (Starts(U, "RESTDA")) {
            float v[2];
            if (Read_Reals(U, 7, v)) ins.Rest_Dist = v[0], ins.Rest_Angle = v[1];
            else ins.Rest_Dist = 2.5f, ins.Rest_Angle = 45.0f;
            unread("RESTDA", Unreadable(U, 7, 2, 2));
        } else {
            if (Starts(U, "RESTR_FILE")) {
                ins.Restr_File = true;
                ins.Restr_File_Name = After_First_Word(L, 256);
            }
            if (Starts(U, "SOFTBVS")) {
                ins.SoftBVS = true;
                continue;
            }
            if (Starts(U, "TOL")) {
                float v[1];
                ins.Tol = Read_Reals(U, 4, v) && v[0] >= 0.001f ? v[0] : 30.0f;
                unread("TOL", Unreadable(U, 4, 1));
                if (Read_Reals(U, 4, v) && !(v[0] >= 0.0f && v[0] <= Max_Tolerance))
                    out_of_range("The tolerance of TOL must lie from 0 to " + std::to_string(int(Max_Tolerance)) +
                                 " percent");
                continue;
            }
            if (Starts(U, "DISTAN")) ins.Distan = true;
            if (Starts(U, "RESTR")) ins.Restr = true;
            if (Starts(U, "OUTMAP")) {
                ins.Outmap = true;
                if (U.find("JORR") != std::string::npos) ins.Jorr = true;
            }
            if (!mode.GII_Only) {
                if (Starts(U, "BVELPAR")) {
                    ins.BVELPAR_Lines.push_back(After_First_Word(U, 80));
                    ins.BVELPAR_Line_Numbers.push_back(line_no);
                    ins.BVELPAR = true;
                    parameters("BVELPAR", ins.BVELPAR_Lines.back(), 8, bvel_ranges);
                    continue;
                }
                if (!mode.No_Percolation && Starts(U, "PERCOLATION")) {
                    float v[1];
                    ins.Percol_Energy = Read_Reals(U, 12, v) ? v[0] : 3.0f;
                    ins.Percolation = true;
                    unread("PERCOLATION", Unreadable(U, 12, 1));
                    // The search climbs in steps of 0.5 eV up to Emax.
                    if (!(ins.Percol_Energy > 0.0f && ins.Percol_Energy <= Max_Window))
                        out_of_range("The energy of PERCOLATION must lie above 0 and up to " +
                                     std::to_string(int(Max_Window)) + " eV");
                }
                if (Starts(U, "MAP ") || Starts(U, "BVEL")) {
                    Read_Map_Line(U, ins);
                    ins.Map_Line = line_no;
                    // The species is cut to 4 characters: a longer word
                    // ("LI+9E18") would be another ion, read in silence.
                    if (const auto w = Words(U.substr(std::min<std::size_t>(U.size(), 4))); w.size() >= 4)
                        if (w[3].size() > 4 || ins.Test_Charge == 0.0f)
                            out_of_range("The test ion " + w[3] + " of the " +
                                         std::string(Starts(U, "MAP") ? "MAP" : "BVEL") +
                                         " line is no species with its charge, such as LI+1");
                    // Divisions, the species (no number), the cutoff and Delta.
                    unread(Starts(U, "MAP") ? "MAP" : "BVEL", Unreadable(U, 5, 6, 5, "iiiwrr"));
                    if (!(ins.Delta >= 0.0f && ins.Delta <= Max_Window))
                        out_of_range("The Delta of " + std::string(Starts(U, "MAP") ? "MAP" : "BVEL") +
                                     " must lie from 0 to " + std::to_string(int(Max_Window)) +
                                     (Starts(U, "MAP") ? " valence units" : " eV"));
                    continue;
                }
            }
            if (Starts(U, "VDIST")) ins.VDist = true;
        }
    }
}

std::vector<std::string> Look_Alike_Lines(std::span<const std::string> lines, std::string_view file) {
    const auto where = [&](std::size_t i) { return " (file " + std::string(file) + ", line " + std::to_string(i + 1) + ")"; };
    std::vector<std::string> named = LTCX_Keyword_Table::Look_Alike_Lines(Keywords, lines, Shared_Words, "Valdris", where);
    for (std::string& text : LTCX_Keyword_Table::Repeated_Lines(Keywords, lines, where)) named.push_back(std::move(text));
    return named;
}

std::string Instruction_Size_Fault(const Valdris_Instructions& ins, std::string_view file) {
    const auto at = [&](int line) { return " (file " + std::string(file) + ", line " + std::to_string(line) + ")"; };
    const auto limit = [](float v) { return std::to_string(int(v)) + " angstroms"; };
    if (ins.Beyond_Line > 0)
        return " => The value " + ins.Beyond_Value + " lies beyond single precision" + at(ins.Beyond_Line);
    if (ins.Unread_Line > 0) return " => The numbers of the " + ins.Unread_Key + " line cannot be read" + at(ins.Unread_Line);
    if (ins.Range_Line > 0) return " => " + ins.Range_Fault + at(ins.Range_Line);
    if (!(ins.Dmax > 0.0f && ins.Dmax <= Max_Distance && ins.Dangl >= 0.0f && ins.Dangl <= Max_Distance))
        return " => The distances of DMAX must lie above 0 and up to " + limit(Max_Distance) + at(ins.Dmax_Line);
    if (!ins.Map_BVS && !ins.Map_BVEL) return {};
    const int n[3] = {ins.Na, ins.Nb, ins.Nc};
    for (int v : n)
        if (v < 1 || v > Max_Map_Side)
            return " => The map divisions must be 1 to " + std::to_string(Max_Map_Side) + " on each axis" +
                   at(ins.Map_Line);
    if ((long long)n[0] * n[1] * n[2] > Max_Map_Points)
        return " => The map would have " + std::to_string((long long)n[0] * n[1] * n[2]) +
               " points, above the limit of " + std::to_string(Max_Map_Points) + at(ins.Map_Line);
    if (!(ins.Map_Dmax > 0.0f && ins.Map_Dmax <= Max_Distance) || !std::isfinite(ins.Delta))
        return " => The distance cutoff of the map must lie above 0 and up to " + limit(Max_Distance) +
               at(ins.Map_Line);
    return {};
}

Command_Line Parse_Command_Line(std::span<const std::string> args, bool no_wait) {
    Command_Line c;
    c.No_Wait = no_wait;
    if (args.empty()) return c;
    const std::string& first = args[0];
    c.Code = first;
    // Each extension is looked for in the file's own name, never in a
    // folder ("runs.lcf.d/x", "old.buffers/x.lcf").
    const std::size_t name_start = LTCX_String_Utilities::Folder_Of(first).size();
    auto in_name = [name_start](const std::string& text, std::string_view ext) { return text.find(ext, name_start); };
    if (const auto p = in_name(c.Code, ".lcf"); p != std::string::npos) c.Code.erase(p);
    if (const auto p = in_name(c.Code, ".cif"); p != std::string::npos) c.Code.erase(p);
    if (const auto p = in_name(first, ".buf"); p != std::string::npos) {
        c.List_Mode = true;
        c.List_File = first;
        c.Glb_File = first.substr(0, p) + "_glb.res";
    }
    if (args.size() >= 2) {
        if (Upper(args[1]).find("DUMMY") != std::string::npos) {
            c.Wait = true;
        } else {
            std::string line;
            for (const std::string& a : args) line += a + " ";
            line = Upper(line);
            if (line.find("GII_ONLY") != std::string::npos) c.Mode.GII_Only = true;
            else if (line.find("NBVEL") != std::string::npos || line.find("NPERCOLATION") != std::string::npos)
                c.Mode.No_Percolation = true;
        }
    }
    return c;
}

}  // namespace Valdris
