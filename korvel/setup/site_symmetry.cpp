// The site of an atom in the .sym file: position and multiplicity, the site
// point group with its symmetry elements, the automatic codes, and the
// complete orbit with the operator of each image.
#include <array>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/norms.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {
// Writes the symmetry block of one atom to a stream. The stored position is reduced once, and that
// reduced point feeds both the orbit search and the stabilizer search. The stabilizer decides
// whether operators, elements and codes are listed or the atom is reported as general. The orbit,
// with the operator number kept beside each image, closes the block. Max_Orbit sizes the work
// arrays of both searches, so it also bounds the printing of the images.
constexpr int Max_Orbit = 192;
}

// p and n count from 1. code_width is the field width of each printed code, always with two
// decimals.
void WRITE_SITE_SYMMETRY(Job_State& job, int p, int n, std::ostream& sym, int code_width) {
    const auto& g = job.crystal.phase[std::size_t(p - 1)].SpG;
    const std::size_t a = std::size_t(n - 1);
    auto value = [&](int k) { return job.atoms.value[Atom_Tables::Index(n, k)]; };
    auto code = [&](int k) { return job.atoms.code[Atom_Tables::Index(n, k)]; };
    const Vec3<float> x{value(1), value(2), value(3)};
    const Vec3<float> r = LTCX_Math_General::Modulo_Lat(x);

    std::array<Vec3<float>, Max_Orbit> orbit{};
    std::array<int, Max_Orbit> orbit_op{};
    int mult = 0;
    {
        // The images the multiplicity counts: a site written to four
        // decimals near a special position lists those of the exact one.
        const LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
        LTCX_Crystallographic_Symmetry::Get_Orbit(r, g, mult, orbit, orbit_op);
    }
    std::array<int, Max_Orbit> stab{};
    std::array<Vec3<float>, Max_Orbit> shift{};
    int order = 0;
    // stab receives operator numbers counted from 1, and shift the translation that goes with each
    // of them.
    LTCX_Crystallographic_Symmetry::Get_Stabilizer(r, g, order, stab, shift);

    const std::string label = Fixed_Text(job.atoms.Label[a], 6);
    sym << "\n  -> Information on Atom: " << label << " at position: " << Fmt_F(x[0], 10, 5) << Fmt_F(x[1], 10, 5)
        << Fmt_F(x[2], 10, 5) << "  Multiplicity: " << Fmt_I(job.atoms.Mult[a], 3) << '\n';
    // Entry 1 is passed over in the list, so an order of 1 leaves nothing to show and the atom
    // counts as general.
    if (order >= 2) {
        sym << "     List of symmetry operators and symmetry elements of the site point group:\n";
        for (int j = 2; j <= order; ++j) {
            const auto& op = g.SymOp[std::size_t(stab[std::size_t(j - 1)] - 1)];
            Vec3<float> t = op.Translation;
            // The shift makes the printed operator return the point itself and not a translated
            // copy: at x = 1/2, -x gives -1/2 and needs +1.
            for (int c = 0; c < 3; ++c) t[std::size_t(c)] += shift[std::size_t(j - 1)][std::size_t(c)];
            const std::string symbol = LTCX_Crystallographic_Symmetry::Get_SymSymbI(op.Rotation, t);
            const std::string element = LTCX_Crystallographic_Symmetry::Symmetry_Symbol_Xyz(symbol);
            std::string line = "     Operator " + Fmt_I(j, 2) + ": ";
            line = Fixed_Text(line, 19) + symbol;
            // Taking the larger width keeps a long symbol whole; the element then follows it
            // directly instead of starting at column 50.
            line = Fixed_Text(line, std::max<std::size_t>(49, line.size())) + std::string(Trimmed(element));
            sym << line << '\n';
        }
        if (job.kvc.Aut != 0) {
            sym << "     Codes for atom coordinates  (Automatic Constraints):";
            for (int k = 1; k <= 3; ++k) sym << Fmt_F(code(k), code_width, 2);
            sym << "\n     Codes for anisotropic betas (Automatic Constraints):";
            for (int k = 13; k <= 18; ++k) sym << Fmt_F(code(k), code_width, 2);
            sym << '\n';
        }
    } else {
        sym << "     The above atom is in a general position (no constraints in atom positions)\n";
    }
    sym << "\n     --> Complete orbit of the atom: " << label << "\n\n";
    for (int i = 1; i <= mult && i <= Max_Orbit; ++i) {
        std::string line = std::string(9, ' ') + std::string(Trimmed(label)) + "(" + Fmt_I(i, 3) + ")";
        // A four-character label gives 18 characters and is padded to 19; a six-character one
        // gives 20 and must not be cut.
        line = Fixed_Text(line, std::max<std::size_t>(19, line.size()));
        const auto& o = orbit[std::size_t(i - 1)];
        line += Fmt_F(o[0], 9, 5) + Fmt_F(o[1], 9, 5) + Fmt_F(o[2], 9, 5) + "    ";
        const int k = orbit_op[std::size_t(i - 1)];
        // An operator number outside the symbol list leaves the image with its coordinates alone.
        if (k >= 1 && std::size_t(k) <= g.SymopSymb.size()) line += std::string(Trimmed(g.SymopSymb[std::size_t(k - 1)]));
        sym << line << '\n';
    }
}

}  // namespace Korvel
