/*
 * Writes a column-major matrix as fixed-width text, either whole with a vector as its last column
 * or as its diagonal alone, both under the same header.
 */
#include "cycle/cycle_listing.hpp"

#include <string>

#include "math/fixed_format.hpp"

namespace Korvel {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

void Write_Dump_Header(std::ostream& out, std::string_view header, int cycle) {
    out << '\n' << header << Fmt_I(cycle, 5) << "\n\n";
}

void Write_Matrix_Rows(std::ostream& out, const float* rjac, int ld, const float* vx, int n) {
    for (int i = 0; i < n; ++i) {
        std::string line;
        // Columns lie ld floats apart, so ld may exceed n.
        for (int j = 0; j < n; ++j) line += Fmt_G(rjac[std::size_t(i) + std::size_t(ld) * std::size_t(j)], 10, 3);
        line += Fmt_G(vx[i], 14, 3);
        out << line << '\n';
    }
}

void Write_Matrix_Dump(std::ostream& out, std::string_view header, int cycle, const float* rjac, int ld,
                       const float* vx, int n) {
    Write_Dump_Header(out, header, cycle);
    Write_Matrix_Rows(out, rjac, ld, vx, n);
}

void Write_Diagonal_Dump(std::ostream& out, int cycle, const float* rjac, int ld, int n) {
    Write_Dump_Header(out, " => Diagonal of LSQ matrix before inversion at cycle:", cycle);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        // Stepping by ld + 1 follows the diagonal: with ld = 40, i = 3 reads element 82 = 2 + 40 *
        // 2.
        line += Fmt_I(i, 3) + ":" + Fmt_G(rjac[std::size_t(i - 1) * (std::size_t(ld) + 1)], 9, 2);
        // The second test flushes a short last line: n = 10 gives lines of 8 and 2.
        if (i % 8 == 0 || i == n) {
            out << line << '\n';
            line.clear();
        }
    }
}

}  // namespace Korvel
