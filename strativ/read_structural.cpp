// The STRUCTURAL section: cell, Laue symmetry, layer count, lateral widths,
// and the outputs' average cell, its space group and the viewer commands.
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

#include "math/data_lines.hpp"
#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Strativ {

using Detail::Contains;
using Detail::Left;

namespace {

// Laue symmetry symbols and their codes; UNKNOWN asks the engine to find it.
struct Symmetry_Code {
    std::string_view symbol;
    int code;
};
constexpr std::array<Symmetry_Code, 12> Point_Groups = {{{"-1", 1},
                                                         {"2/M(1)", 2},
                                                         {"2/M(2)", 3},
                                                         {"MMM", 4},
                                                         {"-3", 5},
                                                         {"-3M", 6},
                                                         {"4/M", 7},
                                                         {"4/MMM", 8},
                                                         {"6/M", 9},
                                                         {"6/MMM", 10},
                                                         {"AXIAL", 11},
                                                         {"UNKNOWN", -1}}};

// The text of the line as written after its keyword of `n` letters.
std::string After_Keyword(std::string_view raw, std::size_t n) {
    // Clipping n to the line length keeps substr from throwing std::out_of_range when the line is
    // shorter than the keyword.
    return std::string(Left(raw.substr(std::min(n, raw.size()))));
}

}  // namespace

// Keyword lines are taken in whatever order they come, and the first fault ends the reading with
// false. Cell and width values are also mirrored into global_par_value, with their refinement
// codes in the same slots of global_par_code: 10 to 13 for a, b, c and gamma, 14 and 15 for the
// two widths. Layer numbers are checked after the loop, because NLAYERS may stand below the lines
// that name layers.
bool READ_STRUCTURAL(Strativ_Job& job) {
    STACK_INPUT& in = job.input;
    Input_Extras& ex = job.extras;
    auto& g = job.tables.global_par_value;
    auto& c = job.tables.global_par_code;
    ex.n_kvw_cmd = 0;
    // LWIDTH INFINITE changes no width field, so it relies on this false; two numeric widths turn
    // it to true.
    in.finite_width = false;
    // One flag for each mandatory keyword, tested together after the loop; SPGR, AVERCELL,
    // CALCAVERCELL and KVW_CMD are optional and have none here.
    bool cell = false, symm = false, nlayers = false, width = false;
    int aver_layers_line = 0;
    std::vector<std::pair<int, int>> seq_layers;  // layer of a KVW_CMD SEQ command, its line
    Detail::Section_Reader r(job, S_Structural);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        const std::string& a = kl.args;
        const std::string& k = kl.keyword;
        if (k == "CELL") {
            if (!Read_List(a, in.cell_a, in.cell_b, in.cell_c, in.cell_gamma))
                return r.Fail("ERROR reading cell parameters");
            if (!(Detail::Within(in.cell_a, Min_Cell_Length, Max_Cell_Length) &&
                  Detail::Within(in.cell_b, Min_Cell_Length, Max_Cell_Length) &&
                  Detail::Within(in.cell_c, Min_Cell_Length, Max_Cell_Length) &&
                  Detail::Within(in.cell_gamma, 1.0, 179.0)))
                return r.Fail("ERROR: the cell lengths must lie between 0.1 and 1000 Angstroms, gamma between 1 "
                              "and 179 degrees");
            job.extras.cell_line = r.Line();
            // The table gets gamma in degrees, so this copy must come before the conversion to
            // radians on the next statement. For gamma = 120, g[13] holds 120 while in.cell_gamma
            // ends as about 2.0944. APPLY_REFINED_VALUES relies on the same split: it takes gamma
            // in degrees and converts it for the model.
            g[10] = in.cell_a, g[11] = in.cell_b, g[12] = in.cell_c, g[13] = in.cell_gamma;
            in.cell_gamma = float(double(in.cell_gamma) * 0.017453292519943295);
            if (!r.Code_Line({&c[10], &c[11], &c[12], &c[13]},
                             "ERROR reading the refinement codes of the cell parameters"))
                return false;
            cell = true;
        } else if (k == "SYMM") {
            if (a.empty()) return r.Fail("ERROR reading the SYMM instruction");
            // The symbol runs to the first blank, and the rest is the optional tolerance in
            // percent. "2/M(1) 0.5" gives blank = 6, symbol "2/M(1)" and tolerance 0.5; without a
            // blank, substr(0, npos) takes the whole text.
            const std::size_t blank = a.find(' ');
            const std::string symbol = a.substr(0, blank);
            in.point_group_text = symbol;
            float tolerance = 1.0f;
            if (blank != std::string::npos && !LTCX_Lines::Unfit_Single(std::string_view(a).substr(blank)).empty())
                return r.Fail("ERROR: the tolerance of the SYMM instruction is no finite number");
            // Empty when the line has no blank. A remainder of just blanks and tabs also counts as
            // no tolerance, so the default of 1 % stays and no message is written.
            const std::string_view after = blank == std::string::npos ? std::string_view() : std::string_view(a).substr(blank);
            if (after.find_first_not_of(" \t") != std::string_view::npos && !Read_List(after, tolerance)) {
                // The default tolerance takes its place; the line is named.
                tolerance = 1.0f;
                // Unlike the other faults of this section, this one is just reported and the
                // reading goes on.
                r.job.Console() << " => The tolerance of the SYMM instruction does not read: 1 % is used" << r.Where()
                                << '\n';
            }
            // One part in 100000 at the finest (as the listing states it);
            // beyond 100 % nothing is tested.
            if (!Detail::Within(tolerance, Min_Symm_Tolerance, Max_Symm_Tolerance))
                return r.Fail("ERROR: the tolerance of the SYMM instruction must lie between 0.001 and 100 %");
            // Percent becomes a fraction: the default 1 is stored as 0.01, and the lower limit
            // 0.001 as 0.00001.
            in.symm_tolerance = tolerance * 0.01f;
            // A separate flag is needed because -1 is a valid code here (UNKNOWN), so the code
            // itself can't tell a match from a miss. The comparison is exact, and since the
            // symbols differ from one another at most one entry matches.
            bool known = false;
            for (const Symmetry_Code& p : Point_Groups)
                if (symbol == p.symbol) in.point_group_code = p.code, known = true;
            // An unknown symbol would leave the engine without a symmetry:
            // only the rod (0, 0) would be integrated.
            if (!known) return r.Fail("ERROR: unknown diffraction point symmetry " + symbol);
            symm = true;
        } else if (k == "NLAYERS") {
            if (!Read_List(a, in.n_layers)) return r.Fail("ERROR reading number of layer types");
            if (in.n_layers == 0) return r.Fail("ERROR reading number of layer types. It can not be zero.");
            // Layer numbers index tables of Max_Layers entries, so a larger count would let later
            // loops run past their ends.
            if (in.n_layers < 0 || in.n_layers > Max_Layers)
                return r.Fail("ERROR: the number of layer types must be between 1 and " +
                              std::to_string(Max_Layers));
            nlayers = true;
        } else if (k == "LWIDTH") {
            if (!Contains(a, "INFINITE")) {
                // The outcome is held back so that a zero width is reported as such first, even
                // when the line as a whole did not read.
                const bool read = Read_List(a, in.diameter_a, in.diameter_b);
                g[14] = in.diameter_a, g[15] = in.diameter_b;
                in.finite_width = true;
                if (in.diameter_a == 0.0f || in.diameter_b == 0.0f)
                    return r.Fail("ERROR reading layer width parameters: width along a or b cannot be zero");
                if (!read) return r.Fail("ERROR reading layer width parameters");
                // Narrower than an angstrom a layer is none; beyond 1e6 angstroms
                // (0.1 mm) it broadens nothing: INFINITE says so.
                if (!Detail::Within(in.diameter_a, Min_Layer_Width, Max_Layer_Width) ||
                    !Detail::Within(in.diameter_b, Min_Layer_Width, Max_Layer_Width))
                    return r.Fail("ERROR: the layer widths must lie between 1 and 1e6 Angstroms (else INFINITE)");
                if (!r.Code_Line({&c[14], &c[15]},
                                 "ERROR reading the refinement codes of layer width parameters"))
                    return false;
            }
            // Set for INFINITE as well: the keyword must be present, whichever form it takes.
            width = true;
        } else if (k == "SPGR") {
            // The symbol comes from the raw line instead of kl.args, so it keeps its spelling and
            // inner blanks. A remark from '!' on is cut first and the blanks before it after that;
            // the other order would leave them at the end of the symbol.
            std::string symbol = After_Keyword(kl.raw, 4);
            if (const std::size_t bang = symbol.find('!'); bang != std::string::npos) symbol.erase(bang);
            while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
            ex.aver_spg_symbol = symbol;
            // Success is read from the ERR_Symm flag and not from a return value, so the flag has
            // to be tested directly after this call.
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, ex.aver_spg);
            if (LTCX_Crystallographic_Symmetry::ERR_Symm)
                return r.Fail("Error in space group symbol: " + symbol);
            ex.aver_spg_given = true;
        } else if (k == "AVERCELL") {
            // Three lengths, then three angles in degrees. The range test below is a negated chain
            // of conditions, so an angle that is NaN fails its comparisons and is refused too.
            auto& p = ex.aver_cell_par;
            if (!Read_List(a, p[0], p[1], p[2], p[3], p[4], p[5]))
                return r.Fail("ERROR reading average cell parameters");
            // The same range as the layer cell's, c for a stack of layers.
            if (!(Detail::Within(p[0], Min_Cell_Length, Max_Cell_Length) &&
                  Detail::Within(p[1], Min_Cell_Length, Max_Cell_Length) &&
                  Detail::Within(p[2], Min_Cell_Length, Max_Cell_Length * Max_Aver_Layers) && p[3] > 0 &&
                  p[3] < 180 && p[4] > 0 && p[4] < 180 && p[5] > 0 && p[5] < 180))
                return r.Fail("ERROR: the average cell lengths must lie between 0.1 and 1000 Angstroms (c up to "
                              "32000), its angles between 0 and 180 degrees");
            ex.aver_cell_given = true;
            LTCX_Crystal_Metrics::Set_Crystal_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, ex.aver_cell);
        } else if (k == "CALCAVERCELL") {
            job.Console() << " => An average cell will be calculated at the end of the refinement.\n";
            if (!Read_List(a, ex.n_aver_layers))
                return r.Fail(
                    "ERROR reading the number of transition vectors for calculating the average cell");
            // The count must stay below Max_Aver_Layers, not just reach it, because one more slot
            // is used to close the cycle further down.
            if (ex.n_aver_layers < 1 || ex.n_aver_layers >= Max_Aver_Layers)
                return r.Fail("ERROR: the number of layers for the average cell must be between 1 and " +
                              std::to_string(Max_Aver_Layers - 1));
            std::string raw;
            bool got = false;
            // The list stands on the next line that does not begin with '!'. An empty line is not
            // skipped here: it is taken as the list itself.
            while (r.Next_Raw(raw))
                if (raw.empty() || raw[0] != '!') {
                    got = true;
                    break;
                }
            List_Input list(raw);
            bool ok = got;
            // Having ok in the loop condition stops at the first value that does not read, and
            // skips the loop altogether when the section ended before a list line was found.
            for (int i = 0; ok && i < ex.n_aver_layers; ++i) ok = list.Get(ex.aver_layers[std::size_t(i)]);
            if (!ok) return r.Fail("ERROR reading the transition vectors for calculating the average cell");
            aver_layers_line = r.Line();
            // The first layer is repeated at the end, so each transition of the cycle is a pair of
            // neighbours. Three layers 1 2 3 are stored as 1 2 3 1, which holds the transitions
            // 1-2, 2-3 and 3-1.
            ex.aver_layers[std::size_t(ex.n_aver_layers)] = ex.aver_layers[0];
            ex.calc_aver_cell = true;
        } else if (k == "KVW_CMD") {
            if (ex.n_kvw_cmd >= Max_Kvw_Cmd)
                return r.Fail("ERROR: more than " + std::to_string(Max_Kvw_Cmd) + " KVW_CMD lines");
            if (Contains(a, "SEQ")) ex.kvw_seq = true;
            // The command is stored as written after the seven letters of KVW_CMD, and cmd refers
            // to the stored entry. The count goes up in the same step, so the limit has to be
            // tested before it.
            const std::string& cmd = ex.kvw_cmd[std::size_t(ex.n_kvw_cmd++)] = After_Keyword(kl.raw, 7);
            // The layers of a SEQ command, as the 3D-viewer file takes them
            // (its number of layers, then each layer type): a number that
            // does not read would leave a file of no atoms.
            if (const std::size_t p = Detail::Upper(std::string_view(cmd).substr(0, 16)).find("SEQ");
                p != std::string::npos) {
                // Reading starts just past the three letters of SEQ. For "seq 3 1 2 1" this gives
                // n = 3 and then the layers 1, 2 and 1.
                List_Input values(std::string_view(cmd).substr(p + 3));
                int n = 0;
                // A count of 0 passes and adds no layers; a missing, unreadable or negative one is
                // refused.
                if (!values.Get_Written(n) || n < 0)
                    return r.Fail("ERROR: the number of layers of the KVW_CMD SEQ command is no whole number of 0 or "
                                  "more");
                // The limit holds for the SEQ commands taken together. Comparing n with the room
                // that is left avoids adding n to the size, which could overflow for a huge count.
                if (n > Max_Kvw_Layers - int(seq_layers.size()))
                    return r.Fail("ERROR: the KVW_CMD SEQ commands give more than " + std::to_string(Max_Kvw_Layers) +
                                  " layers");
                for (int i = 0; i < n; ++i) {
                    int layer = 0;
                    if (!values.Get_Written(layer))
                        return r.Fail("ERROR: layer " + std::to_string(i + 1) + " of the KVW_CMD SEQ command is " +
                                      (values.Refused_Word().empty() ? std::string("missing")
                                                                     : "no whole number: " + values.Refused_Word()));
                    // The line is kept with each layer so that the check after the loop can still
                    // point to the command it came from.
                    seq_layers.push_back({layer, r.Line()});
                }
            }
        } else {
            return r.Unknown(kl);
        }
    }
    if (!cell || !symm || !nlayers || !width)
        return r.Fail(
            "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing!");
    // The layers of the average cell's cycle, once the number of layer types is known.
    for (int i = 0; ex.calc_aver_cell && i < ex.n_aver_layers; ++i)
        if (const int l = ex.aver_layers[std::size_t(i)]; l < 1 || l > in.n_layers)
            return r.Fail_At(aver_layers_line, "ERROR: " + std::to_string(l) +
                                                   " in the layers for calculating the average cell is not a layer type");
    // Layer types are numbered from 1, so with three types the values 1 to 3 pass and 0 or 4 is
    // reported at the line of its own command.
    for (const auto& [l, line] : seq_layers)
        if (l < 1 || l > in.n_layers)
            return r.Fail_At(line, "ERROR: " + std::to_string(l) + " in the KVW_CMD SEQ command is not a layer type");
    return true;
}

}  // namespace Strativ
