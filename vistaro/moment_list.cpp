// The listing of every magnetic moment the scene puts into the box.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "vistaro/viewer.hpp"

namespace Vistaro {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Writes the magnetic symmetry and then, atom by atom, the moment of each orbit position in each
// cell where it falls inside the box. The moments come from Term_Moment, as for the arrows, but
// without the display scale, and hidden atoms are listed too. Each term has its own line, followed
// by the sum over the terms and, if a cell is known, its length.
void Write_Magnetic_List(Viewer_State& s, std::ostream& out) {
    if (s.mag_atoms.empty()) {
        out << "No moments found\n";
        return;
    }
    const auto& ms = s.mag_symmetry;
    if (ms) out << " Magnetic lattice type : " << ms->lattice << '\n';
    out << " \n";
    if (ms && !ms->k_vectors.empty()) {
        out << " Magnetic k-vectors :\n";
        for (const auto& k : ms->k_vectors) out << Fmt_F(k[0], 8, 3) << Fmt_F(k[1], 8, 3) << Fmt_F(k[2], 8, 3) << '\n';
    }
    out << " \n";
    if (ms && !ms->operators.empty() && !ms->moment_parts.empty()) {
        out << " Symmetry operations :\n";
        for (std::size_t i = 0; i < ms->operators.size(); ++i) {
            out << "SYMM " << Pad(ms->operators[i], 80) << '\n';
            if (i < ms->moment_parts.size())
                for (const auto& part : ms->moment_parts[i]) out << Pad(part, 80) << '\n';
        }
    }
    out << " \n";
    const std::array<float, 6> box = s.box ? *s.box : std::array<float, 6>{0, 1, 0, 1, 0, 1};
    // The widths line the columns up: 30 blanks and the 16 characters of the translation make 46,
    // and two index fields of 5 make 56, where the components start.
    const std::string blank46(46, ' '), blank56(56, ' ');
    for (const auto& a : s.mag_atoms) {
        out << "Atom : " << Pad(a.label, 10) << Pad(a.symbol, 2) << '\n';
        out << std::string(84, '-') << '\n';
        out << "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
        for (std::size_t o = 0; o < a.orbit.size(); ++o) {
            const Vec3f& p = a.orbit[o];
            out << Fmt_F(p[0], 9, 3) << Fmt_F(p[1], 9, 3) << Fmt_F(p[2], 9, 3) << '\n';
            // The conversion cuts towards zero, so one more cell is taken on each side and
            // Point_In_Box decides. A lower limit of -0.5 becomes 0 and then -1, which is needed
            // for a position 0.75 that lies at -0.25 in that cell.
            const int lo[3] = {int(box[0]) - 1, int(box[2]) - 1, int(box[4]) - 1};
            const int hi[3] = {int(box[1]) + 1, int(box[3]) + 1, int(box[5]) + 1};
            for (int i = lo[0]; i <= hi[0]; ++i)
                for (int j = lo[1]; j <= hi[1]; ++j)
                    for (int k = lo[2]; k <= hi[2]; ++k) {
                        const Vec3f q{p[0] + float(i), p[1] + float(j), p[2] + float(k)};
                        if (!Point_In_Box(s, q)) continue;
                        std::string line(30, ' ');
                        line += "(" + Fmt_I(i, 4) + "," + Fmt_I(j, 4) + "," + Fmt_I(k, 4) + ")";
                        out << Pad(line, 80) << '\n';
                        const Vec3<double> T{double(i), double(j), double(k)};
                        Vec3<double> M{};
                        for (const auto& t : a.terms) {
                            // Orbit positions count from 1 in Term_Moment, hence the added 1.
                            const Vec3<double> m = Term_Moment(s, a, t, int(o) + 1, T);
                            for (int c = 0; c < 3; ++c) M[c] += m[c];
                            out << blank46 << Fmt_I(t.k_index, 5) << Fmt_I(t.set_index, 5) << Fmt_F(m[0], 9, 3)
                                << Fmt_F(m[1], 9, 3) << Fmt_F(m[2], 9, 3) << '\n';
                        }
                        // The 36 dashes span four fields of 9: the three components and Mtot.
                        out << blank56 << std::string(36, '-') << '\n';
                        out << blank56 << Fmt_F(M[0], 9, 3) << Fmt_F(M[1], 9, 3) << Fmt_F(M[2], 9, 3);
                        if (s.cell) {
                            const auto& c = s.cell->moment_to_cart;
                            double len2 = 0;
                            for (int r = 0; r < 3; ++r) {
                                // The components run along crystal axes that need not be at right
                                // angles, so they are made Cartesian before squaring. If the
                                // matrix is the identity, (3, 4, 0) gives 5.
                                const double v = c[r][0] * M[0] + c[r][1] * M[1] + c[r][2] * M[2];
                                len2 += v * v;
                            }
                            out << Fmt_F(std::sqrt(len2), 9, 3) << '\n';
                        } else {
                            // The length needs the cell's metric: the components stand alone.
                            out << "  (Mtot needs a cell)\n";
                        }
                    }
        }
    }
}

}  // namespace Vistaro
