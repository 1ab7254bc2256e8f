// The listing of a reflection list with its structure factors.
#include "math/fixed_format.hpp"
#include "structure_factors/strfac_lists.hpp"

namespace LTCX_Structure_Factors {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// The radiation selects the title and nothing else; the columns are the same for all kinds. A
// missing or unknown radiation gets the X-ray title, and a missing one also leaves out the two
// blank lines in front.
void Write_Structure_Factors(std::ostream& out, const Refl_List_Type& reflections,
                             std::optional<std::string_view> radiation) {
    const Radiation_Kind kind = Radiation_Of(radiation);
    if (radiation) out << "\n\n";
    if (kind == Radiation_Kind::Neutrons) {
        out << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n";
        out << "    ===================================================\n";
    } else if (kind == Radiation_Kind::Electrons) {
        out << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)\n";
        out << "    ====================================================\n";
    } else {
        out << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n";
        out << "    =================================================\n";
    }
    out << "\n   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        F-Imag"
           "       |Fc|^2      Num\n\n";
    // The smaller of the stated count and the stored length is used, so a negative NRef lists
    // nothing and a too large one stops at the last stored reflection.
    const int nr = std::max(0, std::min<int>(reflections.NRef, int(reflections.Ref.size())));
    std::string line;
    for (int n = 1; n <= nr; ++n) {
        const auto& r = reflections.Ref[std::size_t(n - 1)];
        line.clear();
        for (int m = 0; m < 3; ++m) line += Fmt_I(r.H[std::size_t(m)], 4);
        line += Fmt_I(r.Mult, 5);
        // This value is 1/(2d), so the next field is 0.5 divided by it: 0.25 gives a spacing of 2.
        line += Fmt_F(r.SinTh_Lda, 14, 5);
        // The reflection 0 0 0 has no spacing: its field holds asterisks.
        line += r.SinTh_Lda > 0.0f ? Fmt_F(0.5 / double(r.SinTh_Lda), 14, 5) : std::string(14, '*');
        line += Fmt_F(r.Fc, 14, 5) + Fmt_F(r.Phase, 14, 5) + Fmt_F(r.A, 14, 5) + Fmt_F(r.B, 14, 5);
        // Fc is widened before squaring, so the product is not rounded to single precision before
        // its three decimals are printed.
        line += Fmt_F(double(r.Fc) * double(r.Fc), 14, 3);
        line += Fmt_I(n, 8);
        out << line << '\n';
    }
}

}  // namespace LTCX_Structure_Factors
