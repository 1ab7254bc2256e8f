// The profile file and the report of the last calculation.
#include <string>

#include "crystal/atom_list_io.hpp"
#include "crystal/cell.hpp"
#include "structure_factors/strfac_lists.hpp"
#include "symmetry/space_group_report.hpp"

#include "dunmoor/dunmoor.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"

namespace Dunmoor {

// Writes the results held in the state as two text files: the profile, for plotting, and the
// report, for reading. Both functions open an Output_File, fill its stream and finish with Commit.
// If opening or committing fails, they put the whole file name and the error in st.message, set
// command_state to 1 and return false; on success they leave the state untouched.
bool Write_Profile_File(Dunmoor_State& st) {
    using LTCX_Format::Fmt_F;
    const auto& pat = st.pattern;
    LTCX_Files::Output_File file(st.profile_file);
    if (!file) {
        st.message = "Cannot create the file " + Whole_Name(st.profile_file) + ": " + file.Error();
        st.command_state = 1;
        return false;
    }
    auto& out = file.Stream();
    std::string title = pat.title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    out << '!' << title << '\n';
    // The points below carry no 2theta of their own, so this line gives their positions: point p
    // lies at thmin + p * step. With 1.0, 0.05 and 140.0, point 2780 falls on 140.0.
    out << Fmt_F(st.cond.thmin, 10, 4) << Fmt_F(st.cond.step, 10, 4) << Fmt_F(st.cond.thmax, 10, 4) << '\n';
    std::string line;
    for (int p = 0; p < pat.npts; ++p) {
        // The background is added only to the printed value; ycalc itself stays without it.
        line += Fmt_F(double(pat.ycalc[std::size_t(p)]) + double(st.cond.bkg), 16, 4);
        // Eight values a line; the second test flushes a short last line. 2781 points give 347
        // full lines and one of 5, while a multiple of 8 ends without an empty line.
        if ((p + 1) % 8 == 0 || p + 1 == pat.npts) {
            out << line << '\n';
            line.clear();
        }
    }
    // Writes to the stream are not checked one by one, so success is known only here.
    if (!file.Commit()) {
        st.message = "Cannot write the file " + Whole_Name(st.profile_file) + ": " + file.Error();
        st.command_state = 1;
        return false;
    }
    return true;
}

// Calculates nothing itself: cells, atoms, conditions and reflections must already be those of the
// finished calculation.
bool Write_Powder_Report(Dunmoor_State& st) {
    using LTCX_Format::Fmt_F;
    // The report's values keep their columns and are widened, never starred.
    using LTCX_Format::Fmt_F_Wide;
    using LTCX_Format::Fmt_I;
    // An all-blank job code leaves just ".powder" as the name.
    std::string code = st.job_code;
    while (!code.empty() && code.back() == ' ') code.pop_back();
    const std::string name = code + ".powder";
    LTCX_Files::Output_File file(name);
    if (!file) {
        st.message = "Cannot create the file " + Whole_Name(name) + ": " + file.Error();
        st.command_state = 1;
        return false;
    }
    auto& out = file.Stream();
    const std::string stars = "    ***********************************************************************";
    out << "\n\n"
        << "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------\n"
        << "                     ---- Version 0.1 April-2009----\n"
        << stars << '\n'
        << "    * Calculates powder diffraction patterns from a *.LCF or a *.CIF file *\n"
        << stars << '\n'
        << std::string(28, ' ') << "(April 2009)\n\n";
    LTCX_Crystal_Metrics::Write_Crystal_Cell(st.cell, out);
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(st.spg, out);
    if (st.supercell) {
        // The distortion is the full side of the box: 0.3 moves an atom at most 0.15 either way
        // along an axis.
        out << "\n -- SUPERCELL Calculations, atoms randomly generated around ideal positions\n"
            << " -- The Effective Space Group after atom ramdomization is 'P 1' \n"
            << " -- Box side for atom generation in angstroms: " << Fmt_F_Wide(st.distortion, 8, 4) << '\n'
            << "    SuperCell : " << Fmt_I(st.multipliers[0], 3) << " x " << Fmt_I(st.multipliers[1], 3) << " x "
            << Fmt_I(st.multipliers[2], 3) << '\n'
            << "    Fractional (Subcell) Box Values for atom generation: " << Fmt_F_Wide(st.box[0], 9, 5)
            << Fmt_F_Wide(st.box[1], 9, 5) << Fmt_F_Wide(st.box[2], 9, 5) << '\n';
        LTCX_Crystal_Metrics::Write_Crystal_Cell(st.super_cell, out);
        out << "\n    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... \n";
    }
    LTCX_Atom_Lists::Write_Atom_List(st.work_atoms, 0, out);
    const auto& c = st.cond;
    // Only radiation 1 counts as neutrons, any other value as X-rays; the reflection list below
    // repeats this test, so change both together.
    out << " \n \n\n"
        << (c.radiation == 1 ? " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"
                             : " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN ")
        << '\n'
        << " => Resolution parameters UVWX: " << Fmt_F_Wide(c.U, 10, 5) << Fmt_F_Wide(c.V, 10, 5) << Fmt_F_Wide(c.W, 10, 5)
        << Fmt_F_Wide(c.X, 10, 5) << '\n'
        << " => Lambda: " << Fmt_F_Wide(c.lambda, 10, 5) << '\n'
        << " => Background level: " << Fmt_F_Wide(c.bkg, 10, 5) << " counts\n"
        << " => Lorentzian and Gaussian sizes: " << Fmt_F_Wide(c.Ls, 10, 2) << Fmt_F_Wide(c.Gs, 10, 2) << '\n'
        << " => 2Theta range and step: " << Fmt_F_Wide(c.thmin, 10, 5) << Fmt_F_Wide(c.step, 10, 5) << Fmt_F_Wide(c.thmax, 10, 5)
        << '\n'
        << " => Maximum sin(Theta)/Lambda (for generating reflections): " << Fmt_F_Wide(c.sintlmax, 10, 5) << '\n';
    // Without the list, the sin(Theta)/Lambda line stays last in the report, as the calculation
    // test expects.
    if (st.reflection_list_flag)
        LTCX_Structure_Factors::Write_Structure_Factors(out, st.reflections, c.radiation == 1 ? "NUC" : "XRA");
    if (!file.Commit()) {
        st.message = "Cannot write the file " + Whole_Name(name) + ": " + file.Error();
        st.command_state = 1;
        return false;
    }
    return true;
}

}  // namespace Dunmoor
