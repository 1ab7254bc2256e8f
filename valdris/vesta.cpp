// The VESTA file of a map run: the structure from code_gen.cif, the map's
// grid file, and the region, bonds and polyhedra of the KVW_CMD lines.
#include "formats/vesta_writer.hpp"
#include "math/fixed_text.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

namespace {

// Changes only a to z, one character for one, so a position found in the upper-case copy also
// holds in the original line.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string Left(std::string_view s) {
    const auto p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// First word and the rest after its ending blank.
std::pair<std::string, std::string> Split_Word(const std::string& s) {
    const auto p = s.find(' ');
    if (p == std::string::npos) return {s, std::string()};
    return {s.substr(0, p), s.substr(p + 1)};
}

}  // namespace

LTCX_Structure_Files::VESTA_Import Valdris_VESTA(const Valdris_State& st) {
    LTCX_Structure_Files::VESTA_Import v;
    const auto& ins = st.Ins;
    v.Title = ins.Title;
    v.Structure_File = st.Code + "_gen.cif";
    // The valence map takes precedence when both map flags are set; with neither, no grid file is
    // named here.
    if (ins.Map_BVS) v.Density_File = st.Code + "_bvs.pgrid";
    else if (ins.Map_BVEL) v.Density_File = st.Code + "_bvel.pgrid";
    for (const std::string& cmd : ins.KVW_Lines) {
        const auto p = Upper(cmd).find("BOX");
        // Only the first line holding BOX counts, and its text after the keyword keeps its
        // original case.
        if (p != std::string::npos) {
            v.Bound = cmd.substr(p + 3);
            break;
        }
    }
    std::vector<std::string> poly;
    for (const std::string& cmd : ins.KVW_Lines) {
        const std::string u = Upper(cmd);
        if (const auto p = u.find("CONN"); p != std::string::npos) {
            // "CONN Li O 2.5" splits into "Li", "O" and "2.5", giving a rule that begins "Li  O
            // 2.5".
            const auto [first, rest] = Split_Word(Left(cmd.substr(p + 4)));
            const auto [second, tail] = Split_Word(Left(rest));
            std::string rule = LTCX_Text::Fixed_Text(first, 2) + "  " + second + " " + "  " + Left(tail);
            v.Bonds.push_back({LTCX_Text::Fixed_Text(rule, 80), false});
        } else if (const auto q = u.find("POLY"); q != std::string::npos) {
            // Reached only when the line has no CONN. Trimming lets a one-letter symbol equal the
            // blank-ended word taken from a rule below.
            poly.push_back(std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(Left(cmd.substr(q + 4)), 2))));
            v.Polyhedra = true;
        }
    }
    // Matched after all lines are read, so POLY may stand before or after its CONN. Only the
    // bond's first atom is compared, and case counts: "LI" does not match "Li".
    for (auto& b : v.Bonds) {
        const std::string sp = b.Rule.substr(0, b.Rule.find(' '));
        for (const std::string& p : poly)
            if (!p.empty() && p == sp) b.Polyhedra = true;
    }
    return v;
}

bool WRITE_STR_VESTA(Valdris_State& st) {
    std::string error;
    if (LTCX_Structure_Files::Write_VESTA_Import(st.Code + "_str.vesta", Valdris_VESTA(st), error)) return true;
    File_Not_Written(st, error);
    return false;
}

}  // namespace Valdris
