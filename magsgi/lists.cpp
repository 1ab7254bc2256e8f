// Menu choices 6, 7 and 8: the family lists and the type-4 transformations.
#include <ostream>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_family.hpp"
#include "magsgi/magsgi.hpp"
#include "math/fixed_format.hpp"

namespace Magsgi {

using namespace LTCX_Magnetic_Database;
using LTCX_Format::Fmt_I;

namespace {

// Cuts as well as fills, so columns stay aligned: at width 12, "136.499" gets five blanks and a
// longer text loses its end.
std::string Padded(std::string t, std::size_t width) {
    t.resize(width, ' ');
    return t;
}

// Keeps asking until the answer is blank, so several families can be listed in one visit; side
// chooses whether OG or BNS numbers define the family.
void Family_List(Magsgi_State& s, Family_Side side) {
    for (;;) {
        *s.out << "\n";
        s.answer = Ask(s,
                       " => Enter the symbol (or the number) of the crystallographic space group "
                       "(eg: P2_12_12_1,P6_3/mmc,...): ",
                       14);
        if (Trim_Right(s.answer).empty()) return;
        const auto v = Family_Answer(s, s.answer);
        // An answer that gives no family number leads back to the question.
        if (!v) continue;
        int count = 0;
        for (int g : Family_Groups(*v, side)) {
            ++count;
            *s.out << "  #" << Fmt_I(count, 4) << " -> Group Number: " << Fmt_I(g, 4) << " BNS: "
                   << Padded(MagDB_BNS_Number(g), 12) << " " << Padded(MagDB_BNS_Symbol(g), 14)
                   << "  OG: " << Padded(MagDB_OG_Number(g), 12) << " " << Padded(MagDB_OG_Symbol(g), 14)
                   << "     Magnetic Group type:" << Fmt_I(MagDB_Group_Type(g), 1) << "\n";
            // Only groups of type 4 get the second line with the transformation.
            if (MagDB_Group_Type(g) == 4)
                *s.out << "           OG-BNS transformation: " << OG_BNS_Transformation_Text(g) << "\n";
        }
        if (count == 0) *s.out << " => No magnetic group has the family number " << *v << "\n";
    }
}

}  // namespace

void List_OG_Family(Magsgi_State& s) { Family_List(s, Family_Side::OG); }
void List_BNS_Family(Magsgi_State& s) { Family_List(s, Family_Side::BNS); }

void List_Type4_Transformations(Magsgi_State& s) {
    const MagDB_Store* t = MagDB_Tables();
    // Without tables n is 0, so the loop is skipped and only the blank line and the pause remain.
    const int n = t ? static_cast<int>(t->Groups.size()) : 0;
    for (int g = 1; g <= n; ++g) {
        if (MagDB_Group_Type(g) != 4) continue;
        // Of the 34 columns given to this text below, the label and number take 19, leaving 15 for
        // the symbol.
        const std::string bns = "  BNS:" + Padded(MagDB_BNS_Number(g), 12) + " " + Trim_Right(MagDB_BNS_Symbol(g));
        const std::string og = " OG:" + Padded(MagDB_OG_Number(g), 12) + " " + Trim_Right(MagDB_OG_Symbol(g));
        *s.out << Fmt_I(g, 5) << Padded(bns, 34) << Padded(og, 34) << "  " << OG_BNS_Transformation_Text(g)
               << "\n";
    }
    *s.out << " \n";
    Pause(s);
}

}  // namespace Magsgi
