// The model written back as an input file that the readers take again: the
// refined values with every refinement code in its explicit form (number
// and multiplier), after a refinement or for the template of a CIF file.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I_Wide;
using LTCX_Format::Fmt_X;
using LTCX_Text::Trimmed;

namespace {

// A file name in a field of at least w characters: never cut, so a long
// path reads back whole.
std::string Right_Aligned(std::string_view name, std::size_t w) {
    // "a.dat" in a field of 20 gets 15 blanks in front; a name of 30 characters is written whole
    // and pushes the rest of the line to the right.
    const std::string_view s = Trimmed(name);
    return std::string(s.size() < w ? w - s.size() : 0, ' ') + std::string(s);
}

}  // namespace

// Reverses the split made by Number_Refinement_Codes: number 3 with multiplier -0.5 becomes
// -30.50. The change is made in place, so it must run once per decoding; a second run would turn
// 21 into 41. The multipliers already copied into ref_multiplier are not touched.
void ENCODE_REFINEMENT_CODES(Strativ_Job& job) {
    Refinement_Tables& t = job.tables;
    auto encode = [](float& code, std::int16_t number) {
        const float m = code;
        // The sign is applied to the whole sum, since the reader takes it off the whole code. A
        // fixed item with number 0 and multiplier 0 stays 0.
        code = (m < 0.0f ? -1.0f : 1.0f) * (10.0f * float(number) + std::fabs(m));
    };
    // These loops must cover the same items as For_Each_Item in the reader. A code left out would
    // be written as a bare multiplier and be given a different number when read back.
    for (int i = 0; i < std::min(t.n_global_par, Max_Global); ++i)
        encode(t.global_par_code[std::size_t(i)], t.global_par_number[std::size_t(i)]);
    for (int l = 0; l < std::min(job.input.n_fund_layers, Max_Layers); ++l)
        for (int a = 0; a < std::min(job.input.layer_n_atoms[std::size_t(l)], Max_Atoms); ++a)
            for (int k = 0; k < 5; ++k)
                encode(t.atom_par_code[std::size_t(l)][std::size_t(a)][std::size_t(k)],
                       t.atom_par_number[std::size_t(l)][std::size_t(a)][std::size_t(k)]);
    // Transitions are stored for every pair of layers, including layers declared equal to another,
    // so the full layer count is used here.
    const int n = std::min(job.input.n_layers, Max_Layers);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < 10; ++k)
                encode(t.trans_par_code[std::size_t(i)][std::size_t(j)][std::size_t(k)],
                       t.trans_par_number[std::size_t(i)][std::size_t(j)][std::size_t(k)]);
}

// Encodes the tables first, so from here on they hold codes as written and no longer multipliers.
// Values come partly from the model and partly from the input, and each line of values is followed
// by the codes in the same column order.
void WRITE_INPUT_FILE(Strativ_Job& job, std::ostream& f) {
    ENCODE_REFINEMENT_CODES(job);
    const STACK_INPUT& in = job.input;
    const STACK_MODEL& m = job.model;
    const Calc_Settings& c = job.calc;
    const Observed_Data& d = job.data;
    const Input_Extras& x = job.extras;
    const Refinement_Tables& t = job.tables;
    // Numbering from 1 as in the names: 1 is the scale, 2 to 4 the aberrations, 5 to 10 the
    // broadening, 11 to 14 the cell, 15 and 16 the layer width, 17 the number of layers, and from
    // 18 the background.
    auto g = [&](int i) { return t.global_par_code[std::size_t(i - 1)]; };  // code of global i
    // The model keeps atom positions multiplied by two pi; dividing by it gives back the cell
    // fractions of the input file.
    const double two_pi = 6.283185307179586;

    f << "TITLE\n" << Trimmed(in.title) << "\n  \nINSTRUMENTAL  AND  SIZE  BROADENING\n";
    f << "!type of radiation\n"
      << (in.rad_code == 0 ? " Radiation      X-RAY" : in.rad_code == 1 ? " Radiation      NEUTRON" : " Radiation      ELECTRON")
      << '\n';
    f << "!               lambda1    lambda2   ratio \n Wavelength  " << Fmt_F_Wide(in.lambda, 10, 4)
      << Fmt_F_Wide(in.lambda2, 10, 4) << Fmt_F_Wide(in.ratio, 10, 4) << '\n';
    f << "!instrumental aberrations      zero      sycos     sysin\n Aberrations               "
      << Fmt_F_Wide(in.zero_shift, 10, 4) << Fmt_F_Wide(in.sycos, 10, 4) << Fmt_F_Wide(in.sysin, 10, 4) << '\n'
      << Fmt_X(25) << Fmt_F_Wide(g(2), 10, 2) << Fmt_F_Wide(g(3), 10, 2) << Fmt_F_Wide(g(4), 10, 2) << '\n';
    {
        // Code 4 writes Dg only, 5 writes Dl only, and any other writes both. The heading, the
        // values and the codes must drop the same column, or the codes would fall under the wrong
        // parameter.
        const int b = in.broadening_code;
        const char* comment = b == 4 ? "!instr. broadening       u           v           w           x         Dg"
                              : b == 5 ? "!instr. broadening       u           v           w           x         Dl"
                                       : "!instr. broadening       u           v           w           x         Dg         Dl";
        f << comment << '\n'
          << (b == 4 ? "    Gaussian    " : b == 5 ? "   Lorentzian   " : " Pseudo-Voigt   ") << Fmt_F_Wide(m.u, 12, 6)
          << Fmt_F_Wide(m.v, 12, 6) << Fmt_F_Wide(m.w, 12, 6) << Fmt_F_Wide(m.x, 12, 6);
        if (b != 5) f << Fmt_F_Wide(m.Dg, 11, 2);
        if (b != 4) f << Fmt_F_Wide(m.Dl, 11, 2);
        if (in.trim_origin) f << " TRIM";
        // The three profile names are padded to 16 characters, so this indent puts each code under
        // its value.
        f << '\n' << Fmt_X(16);
        for (int i = 5; i <= 8; ++i) f << Fmt_F_Wide(g(i), 12, 2);
        if (b != 5) f << Fmt_F_Wide(g(9), 11, 2);
        if (b != 4) f << Fmt_F_Wide(g(10), 11, 2);
        f << '\n';
    }

    // The angle is held in radians and written in degrees: pi / 2 comes out as 90.00.
    f << "  \n STRUCTURAL  \n!         a            b            c          gamma \n Cell  " << Fmt_F_Wide(m.cell_a, 12, 6)
      << Fmt_F_Wide(m.cell_b, 12, 6) << Fmt_F_Wide(m.cell_c, 12, 6) << Fmt_F_Wide(m.cell_gamma * 180.0 / m.pi, 12, 2) << '\n'
      << Fmt_X(7);
    for (int i = 11; i <= 14; ++i) f << Fmt_F_Wide(g(i), 12, 2);
    f << "\n!Laue symmetry\n Symm  " << LTCX_Text::Fixed_Text(m.point_group, 12) << '\n';
    f << "!number of layer types\n NLAYERS  " << Fmt_I_Wide(m.n_layers, 2) << '\n';
    f << "!layer width\n";
    // Only a finite width has diameters, and so a line of codes; the infinite form is a single
    // line.
    if (in.finite_width)
        f << " Lwidth" << Fmt_F_Wide(m.diameter_a, 10, 2) << Fmt_F_Wide(m.diameter_b, 10, 2) << '\n'
          << Fmt_F_Wide(g(15), 10, 2) << Fmt_F_Wide(g(16), 10, 2) << '\n';
    else
        f << " Lwidth  Infinite\n";
    if (x.calc_aver_cell) {
        f << "!Layers to be stacked to calculate the average cell (for Bragg positions in PRF file)\nCalcAverCell "
          << Fmt_I_Wide(x.n_aver_layers, 2) << '\n';
        for (int i = 0; i < x.n_aver_layers; ++i) {
            f << Fmt_I_Wide(x.aver_layers[std::size_t(i)], 3);
            // Ends the line after every 25th entry and after the last one: 30 layers give lines of
            // 25 and 5, and exactly 25 give one line with no blank line after it.
            if (i % 25 == 24 || i + 1 == x.n_aver_layers) f << '\n';
        }
    }
    if (x.aver_cell_given) {
        f << "!Average cell parameters (for Bragg positions in PRF file) \nAverCell ";
        for (float v : x.aver_cell_par) f << Fmt_F_Wide(v, 12, 5);
        f << '\n';
    }
    if (x.aver_spg_given)
        f << "!Average Space Group (for Bragg positions in PRF file) \nSpGR " << Trimmed(x.aver_spg_symbol) << '\n';
    if (x.kvw_seq) {
        f << "!Commands for structural visualization output (files *.cif, *.vesta and *.kvw)\n";
        for (int i = 0; i < x.n_kvw_cmd; ++i) f << "KVW_CMD  " << Trimmed(x.kvw_cmd[std::size_t(i)]) << '\n';
    }
    f << " \n";

    // Counts only the layers that have atoms of their own, because the model's atom arrays are
    // indexed by these. If layer 2 equals layer 1, layer 3 uses index 1.
    int fund = 0;
    for (int i = 1; i <= m.n_layers; ++i) {
        f << "  \n";
        // A new layer is written with its symmetry and atoms. A repeated one needs only the
        // reference to the layer it equals, and does not advance the counter.
        if (in.layer_is_new[std::size_t(i - 1)]) {
            const std::size_t F = std::size_t(fund++);
            f << " LAYER" << Fmt_I_Wide(i, 6) << "\n!Layer symmetry   \n"
              << LTCX_Text::Fixed_Text(std::string(" LSYM   ") + (m.layer_symmetry[F] == 1 ? "CentroSymmetric" : "None"), 80)
              << "\n!Atom name   number   x         y         z         Biso      Occ  \n";
            for (int a = 0; a < in.layer_n_atoms[F]; ++a) {
                const std::size_t A = std::size_t(a);
                const Vec3d& p = m.atom_pos[F][A];
                f << " Atom " << LTCX_Text::Fixed_Text(m.atom_name[F][A], 4) << Fmt_I_Wide(m.atom_number[F][A], 9)
                  << Fmt_F_Wide(p[0] / two_pi, 10, 5) << Fmt_F_Wide(p[1] / two_pi, 10, 5) << Fmt_F_Wide(p[2] / two_pi, 10, 5)
                  << Fmt_F_Wide(m.atom_Biso[F][A], 10, 5) << Fmt_F_Wide(m.atom_occ[F][A], 10, 5) << '\n'
                  << Fmt_X(19);
                // The five codes follow the order of the values above: x, y, z, Biso, Occ.
                for (int k = 0; k < 5; ++k) f << Fmt_F_Wide(t.atom_par_code[F][A][std::size_t(k)], 10, 2);
                f << '\n';
            }
        } else {
            // Both numbers share one width that grows with the layer number, so layer 12 gets
            // three columns.
            const int w = i <= 9 ? 2 : i <= 99 ? 3 : 6;
            f << " LAYER" << Fmt_I_Wide(i, w) << " =" << Fmt_I_Wide(in.layer_same_as[std::size_t(i - 1)], w) << '\n';
        }
    }

    f << "  \n STACKING\n!stacking type\n";
    if (in.explicit_) {
        f << " EXPLICIT \n";
        // The three forms are tested in this order and the first flag that is set decides; with
        // none set, only the word EXPLICIT is written.
        if (in.explicit_semirandom) {
            f << "!number of layers\n SEMIRANDOM " << Fmt_F_Wide(m.l_cnt, 6, 1) << '\n'
              << " SEQ" << Fmt_I_Wide(in.seq_first, 5) << Fmt_I_Wide(in.seq_last, 5) << Fmt_I_Wide(in.seq_layer_a, 5)
              << Fmt_I_Wide(in.seq_layer_b, 5) << '\n';
        } else if (in.explicit_specific) {
            f << " SPECIFIC\n";
            // The count is held as a floating value, so it is rounded rather than cut: 2.9999
            // gives 3. The limit keeps the loop inside layer_seq.
            const int n = std::min(int(std::lround(double(in.l_cnt))), Max_Sequence);
            for (int i = 0; i < n; ++i) {
                f << Fmt_I_Wide(in.layer_seq[std::size_t(i)], 2);
                if (i % 25 == 24 || i + 1 == n) f << '\n';
            }
        } else if (in.explicit_random) {
            f << "!number of layers\n RANDOM " << Fmt_F_Wide(m.l_cnt, 6, 1) << '\n';
        }
    } else {
        f << " RECURSIVE\n!number of layers\n";
        // An infinite stack has no number to refine, so its code, global 17, appears only with a
        // finite count.
        if (in.infinite_stack)
            f << " INFINITE\n";
        else
            f << Fmt_F_Wide(m.l_cnt, 6, 1) << '\n' << Fmt_F_Wide(g(17), 6, 1) << '\n';
    }

    f << "  \n TRANSITIONS\n";
    // Every ordered pair is written, including a layer to itself: 3 layers give 9 blocks. Codes 0
    // to 3 belong to the LT line (probability, then the shift) and codes 4 to 9 to the FW line.
    for (int i = 0; i < m.n_layers; ++i) {
        f << "  \n  \n";
        for (int j = 0; j < m.n_layers; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            const auto& code = t.trans_par_code[I][J];
            f << "!layer " << Fmt_I_Wide(i + 1, 2) << " to layer " << Fmt_I_Wide(j + 1, 2) << '\n'
              << "LT " << Fmt_F_Wide(m.alpha_ij[I][J], 12, 6) << Fmt_F_Wide(m.R_ij[I][J][0], 12, 6)
              << Fmt_F_Wide(m.R_ij[I][J][1], 12, 6) << Fmt_F_Wide(m.R_ij[I][J][2], 12, 6) << '\n'
              << Fmt_F_Wide(code[0], 15, 2) << Fmt_F_Wide(code[1], 12, 2) << Fmt_F_Wide(code[2], 12, 2) << Fmt_F_Wide(code[3], 12, 2)
              << '\n'
              << "FW " << Fmt_F_Wide(m.C11[I][J], 12, 6) << Fmt_F_Wide(m.C22[I][J], 12, 6) << Fmt_F_Wide(m.C33[I][J], 12, 6)
              << Fmt_F_Wide(m.C12[I][J], 12, 6) << Fmt_F_Wide(m.C13[I][J], 12, 6) << Fmt_F_Wide(m.C23[I][J], 12, 6) << '\n'
              << Fmt_F_Wide(code[4], 15, 2);
            // The first code is 15 wide to cover the three characters of "FW " plus a 12-wide
            // value; the others match the 12-wide columns.
            for (int k = 5; k < 10; ++k) f << Fmt_F_Wide(code[std::size_t(k)], 12, 2);
            f << '\n';
        }
    }

    f << "  \n";
    // The tables start with the three shift components and have the probability fourth, while the
    // codes have the probability first. An index into one order must not be used for the other.
    static constexpr const char* table_title[10] = {" TABLE A",    " TABLE B",    " TABLE C",    " TABLE ALPHA",
                                                    " TABLE FW11", " TABLE FW22", " TABLE FW33", " TABLE FW12",
                                                    " TABLE FW13", " TABLE FW23"};
    for (int k = 0; k < 10; ++k) {
        // A table is written only if the input gave one; it repeats values from the LT and FW
        // lines as a matrix, with four decimals.
        if (!x.table_given[std::size_t(k)]) continue;
        // The five characters of the heading plus three for the first number make 8, the width of
        // a column.
        f << table_title[k] << "\n! \\TO" << Fmt_I_Wide(1, 3);
        for (int j = 2; j <= m.n_layers; ++j) f << Fmt_I_Wide(j, 8);
        f << '\n' << (k < 3 ? "!FROM\\ " : "!FROM\\") << '\n';
        for (int i = 0; i < m.n_layers; ++i) {
            // Rows are the layer left and columns the layer reached, the same order as the index
            // pairs in the transitions above.
            for (int j = 0; j < m.n_layers; ++j) {
                const std::size_t I = std::size_t(i), J = std::size_t(j);
                const double v = k < 3    ? m.R_ij[I][J][std::size_t(k)]
                                 : k == 3 ? m.alpha_ij[I][J]
                                 : k == 4 ? m.C11[I][J]
                                 : k == 5 ? m.C22[I][J]
                                 : k == 6 ? m.C33[I][J]
                                 : k == 7 ? m.C12[I][J]
                                 : k == 8 ? m.C13[I][J]
                                          : m.C23[I][J];
                f << Fmt_F_Wide(v, 8, 4);
            }
            f << '\n';
        }
    }

    f << " CALCULATION  \n";
    // Any mode other than LMA is written as a simulation. Its scale and background level go on the
    // POWDER line, because no EXPERIMENTAL section follows to hold them.
    if (c.opt_mode == LMA) {
        const auto& q = c.lsq_conditions;
        f << " LMA\n Corrmax    " << Fmt_I_Wide(q.corrmax, 4) << "\n Maxfun     " << Fmt_I_Wide(q.maxfun, 4) << "\n Tol     "
          << Fmt_E(q.tol, 14, 6) << "\n Nprint     " << Fmt_I_Wide(q.nprint, 2) << '\n';
    } else {
        f << " SIMULATION\n ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level\n"
          << "POWDER" << Fmt_F_Wide(c.thmin_sp, 10, 4) << Fmt_F_Wide(c.thmax_sp, 10, 4) << Fmt_F_Wide(c.step_sp, 10, 4)
          << "    ScaleF " << Fmt_E(in.Scale_Factor, 14, 5) << "   Bckg_Level " << Fmt_F_Wide(in.Bckg_Level, 10, 4) << '\n';
    }
    if (c.replace_files) f << " Replace_Files\n";
    if (c.unbroaden) f << " Unbroaden\n";
    // Matches the reader, which asks for EXPERIMENTAL only outside a simulation. Everything below,
    // the background included, is therefore written for a refinement alone.
    if (c.opt_mode != LMA) return;

    f << "  \n EXPERIMENTAL\n!Filename                    Scale factor     code\n";
    // Streaks put the scale and its code on the heading line, once for all files, then one line
    // per file with its two indices.
    if (d.exp_streak) {
        f << "EXPSTREAK" << Fmt_I_Wide(c.n_streaks, 4) << Fmt_F_Wide(in.Scale_Factor, 30, 10) << Fmt_F_Wide(g(1), 12, 5) << '\n';
        for (int s = 0; s < c.n_streaks; ++s)
            // A blank ends the name, however long: the reader takes words.
            f << LTCX_Text::Padded_Text(d.streak_file[std::size_t(s)], 30) << ' '
              << Fmt_I_Wide(c.h_streak[std::size_t(s)], 4) << Fmt_I_Wide(c.k_streak[std::size_t(s)], 3) << '\n';
    } else {
        // The field is at least 20 wide and grows with the name, so a path of 35 characters is not
        // cut.
        f << " File  " << LTCX_Text::Fixed_Text(d.pattern_file, std::max<std::size_t>(20, d.pattern_file.size()))
          << Fmt_E(in.Scale_Factor, 14, 6) << Fmt_F_Wide(g(1), 9, 2) << '\n';
    }
    if (d.n_excluded != 0) {
        f << " Excluded_Regions  " << Fmt_I_Wide(d.n_excluded, 2) << '\n';
        for (int r = 0; r < d.n_excluded; ++r)
            f << Fmt_F_Wide(d.excluded_low[std::size_t(r)], 10, 4) << Fmt_F_Wide(d.excluded_high[std::size_t(r)], 10, 4) << '\n';
    }
    f << " Fformat  " << LTCX_Text::Fixed_Text(d.pattern_format, 20) << '\n';
    if (in.bgr_interp)
        f << "!Linear interpolation\n BgrInter    "
          << LTCX_Text::Fixed_Text(d.bgr_file, std::max<std::size_t>(20, d.bgr_file.size())) << '\n';
    if (in.cheb_given) {
        f << "!Polynomial  Number of coefficients\n BgrCheb          " << Fmt_I_Wide(in.n_cheb, 2)
          << "\n!Chebychev Polynomial coefficients\n";
        for (int k = 0; k < in.n_cheb; ++k) f << Fmt_F_Wide(in.cheb_coeff[std::size_t(k)], 12, 5);
        f << '\n';
        // The Chebyshev codes start at global 18, directly after the 17 fixed ones, which is where
        // the reader's names also place them.
        for (int k = 0; k < in.n_cheb; ++k) f << Fmt_F_Wide(g(18 + k), 12, 2);
        f << '\n';
    }
    f << "!Number of background patterns\n BgrNum " << Fmt_I_Wide(in.n_bgr_patterns, 2) << '\n';
    if (in.bgr_patterns_given) {
        bool hkl = false;
        // One pattern with an hkl file is enough to add the column to the heading; patterns
        // without one leave it blank.
        for (int p = 0; p < in.n_bgr_patterns; ++p) hkl |= !Trimmed(in.bgr_hkl_file[std::size_t(p)]).empty();
        f << (hkl ? "!Pattern file           Filename      Scale factor     code        hkl-file\n"
                  : "!Pattern file           Filename      Scale factor     code\n");
        // The codes of the background scales come after those of the polynomial. With 3
        // coefficients the first pattern uses global 21; without a polynomial, n_cheb being 0, it
        // uses 18.
        for (int p = 0; p < in.n_bgr_patterns; ++p)
            f << " BgrPatt    " << Right_Aligned(in.bgr_pattern_file[std::size_t(p)], 20)
              << Fmt_E(in.bgr_scale[std::size_t(p)], 18, 5) << Fmt_F_Wide(g(18 + in.n_cheb + p), 10, 2) << Fmt_X(4)
              << Trimmed(in.bgr_hkl_file[std::size_t(p)]) << '\n';
    }
}

}  // namespace Strativ
