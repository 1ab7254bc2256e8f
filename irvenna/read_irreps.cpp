// The report of the operators and irreps that the input gives instead of
// having them computed: the space group, the kind of block, the k-vector
// and the block echoed line by line.
#include <string>

#include "irvenna/irvenna_detail.hpp"
#include "irvenna/little_group.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace Irvenna {

using Detail::Fail;
using LTCX_Format::Fmt_F;
using LTCX_Text::Trimmed;

// Prints the space-group report, a heading and the k-vector, then echoes the input's block of
// representations. The text is not parsed here: the counts and phases already in state.tables tell
// how many lines the block must have, so tables and Input_Lines have to be filled from the same
// input beforehand.
bool Report_Read_Irreps(Irvenna_State& state, std::ostream& unit, const LTCX_Math::Vec3<float>& k,
                        std::string_view label, std::string_view symbol) {
    if (!Get_SpG_Generators(state, unit, symbol, false)) return false;
    const auto& T = state.tables;
    // The counts serve below as irrep and operator indices into the phase table, so larger ones
    // would read outside it.
    if (T.Num_Read_Ops < 0 || T.Num_Read_Ops > Max_Read_Ops || T.Num_Read_Irreps < 0 ||
        T.Num_Read_Irreps > Max_Read_Irreps)
        return Fail(state, " => The read representations hold " + std::to_string(T.Num_Read_Ops) + " operators and " +
                               std::to_string(T.Num_Read_Irreps) + " irreps; the tables hold " +
                               std::to_string(Max_Read_Ops) + " and " + std::to_string(Max_Read_Irreps));

    const char* rule = "  ------------------------------------------------------";
    unit << '\n' << rule << '\n';
    if (state.Full_Group_IR_Given)
        unit << "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS\n";
    else if (state.Extended_Little_Group_Given)
        unit << "  EXTENDED LITTLE GROUP OPERATORS AND PHYSICALLY IRREPS\n";
    else
        unit << "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS\n";
    unit << rule << "\n\n";
    unit << " => The conventional k-vector is: (" << Fmt_F(k[0], 9, 5) << Fmt_F(k[1], 9, 5) << Fmt_F(k[2], 9, 5)
         << " )  with label: " << Trimmed(label) << "\n \n";

    // The smaller of the two sizes is used, so a count beyond the stored lines cannot lead past
    // the vector.
    const int nlines = std::min<int>(state.Num_Input_Lines, int(state.Input_Lines.size()));
    int first = 0;
    for (int i = 1; i <= nlines && first == 0; ++i) {
        const std::string_view line = state.Input_Lines[std::size_t(i - 1)];
        // The keyword must start in the first column in upper case, and the first such line wins.
        if (line.starts_with("LITTLE_GROUP") || line.starts_with("FULL_GROUP_IR") ||
            line.starts_with("EXTENDED_LITTLE_GROUP"))
            first = i;
    }
    // An input without a block is no failure; the heading simply stands alone.
    if (first == 0) return true;

    int at = first;
    // Does no range check itself, so at must be compared with nlines before each call. The first
    // call needs none, since at is the keyword line just found.
    const auto echo = [&]() {
        unit << Trimmed(state.Input_Lines[std::size_t(at - 1)]) << '\n';
        ++at;
    };
    const auto short_block = [&]() {
        return Fail(state, " => The block of read representations at line " + std::to_string(first) +
                               " ends before its last line (input has " + std::to_string(nlines) + " lines)");
    };
    echo();
    for (int j = 1; j <= T.Num_Read_Ops; ++j) {
        if (at > nlines) return short_block();
        echo();
        for (int ir = 1; ir <= T.Num_Read_Irreps; ++ir) {
            if (at > nlines) return short_block();
            echo();
            // A line of phases is expected only when this matrix has a phase above zero. Two
            // operators and one irrep without phases make 1 + 2 * (1 + 1) = 5 lines; each matrix
            // with phases adds one.
            bool phases = false;
            for (int b = 1; b <= Max_Read_Dim && !phases; ++b)
                for (int a = 1; a <= Max_Read_Dim && !phases; ++a) phases = T.Phase(a, b, ir, j) > 0.0f;
            if (phases) {
                if (at > nlines) return short_block();
                echo();
            }
        }
    }
    return true;
}

}  // namespace Irvenna
