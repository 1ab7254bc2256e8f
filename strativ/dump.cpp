// The listing's account of the model as the engine will use it.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// Unlike Pad, the width here is 80 whatever the length of the name, so a short name such as "NONE"
// is followed by blanks to the end of the field.
std::string Name80(std::string_view s) { return Fixed_Text(s, 80); }

// A text field of n characters; a longer text is written whole.
std::string Pad(std::string_view s, std::size_t n) { return Fixed_Text(s, std::max(n, s.size())); }

}  // namespace

// The listing is built in one pass straight from the job, which is not changed. The order inside
// matters in one place: the loop over fundamental layers fills the composition table that the
// average crystal composition reads later. Unknown radiation types and calculation modes are
// reported on the job's console, and the listing then goes on without the lines concerned, so a
// caller learns of them from the console alone.
void DUMP(const Strativ_Job& job, std::string_view file_name, std::ostream& out) {
    const STACK_MODEL& m = job.model;
    const Scattering_Tables& s = job.sfc;
    const Calc_Settings& c = job.calc;
    const std::string dashes = " ---------------------------------------------------------------------";
    const std::string blank_line = "  ";  // (1X,A) of " "
    // Only the view is shortened, not the caller's text. A name of nothing but blanks shrinks to
    // an empty view, and the empty() test has to come first because back() needs at least one
    // character.
    std::string_view file = file_name;
    while (!file.empty() && file.back() == ' ') file.remove_suffix(1);

    out << '\n' << dashes << '\n';
    out << " Writing input data parameter read in file " << file << '\n';
    out << dashes << "\n\n";
    out << "TITLE:\n" << Pad(m.title, 132) << '\n';
    out << ' ' << Fmt_A("Number of layers = ", 40) << Fmt_I(m.n_layers, 4) << '\n';
    out << ' ' << Fmt_A("Number of unique layers = ", 40) << Fmt_I(m.n_unique_layers, 4) << '\n';
    out << ' ' << Fmt_A("Number of different atom types = ", 40) << Fmt_I(s.n_atom_types, 4) << '\n';
    // The model holds gamma in radians, hence the factor: pi/2 is written as 90.00. The three cell
    // lengths go out unchanged.
    out << " cell_a,      cell_b,      cell_c,      cell_gamma " << Fmt_F(m.cell_a, 12, 6)
        << Fmt_F(m.cell_b, 12, 6) << Fmt_F(m.cell_c, 12, 6) << Fmt_F(m.cell_gamma * m.rad2deg, 12, 2) << '\n';
    if (m.finite_width) {
        // A width of 10000 or more is left out of the listing. The width along b is looked at only
        // once the one along a has passed, so 500 and 20000 give one line, and 20000 and 500 give
        // none.
        if (m.diameter_a < 10000.0) {
            out << " layer characteristic width along a = " << Fmt_F(m.diameter_a, 9, 2) << " Angstroms\n";
            if (m.diameter_b < 10000.0)
                out << " layer characteristic width along b = " << Fmt_F(m.diameter_b, 9, 2)
                    << " Angstroms\n";
        }
    } else {
        job.Console() << " => Layers are to be treated as having infinite lateral width.\n";
        out << " Layers are to be treated as having infinite lateral width.\n";
    }
    // The order of the names has to follow the values 0, 1 and 2 of rad_type, which serves
    // directly as the index. Any other value selects an empty name instead of reading outside the
    // array.
    static constexpr std::string_view radiation[] = {"X-RAY ", "NEUTRON ", "ELECTRON "};
    out << " radiation type = "
        << Name80(m.rad_type >= 0 && m.rad_type <= 2 ? radiation[m.rad_type] : std::string_view()) << '\n';
    // A lambda2 of 0 means a single wavelength: PV then forms no second profile and ratio has no
    // effect there.
    out << " Wavelength lambda = " << Fmt_G(m.lambda, 12, 5) << Fmt_G(m.lambda2, 12, 5)
        << Fmt_G(m.ratio, 12, 5) << '\n';
    out << " Diffraction point group symmetry specified = " << Fixed_Text(m.point_group, 12) << '\n';
    // The tolerance is kept as a fraction and written in percent, so 0.01 appears as 1 %. It is
    // listed only when the group number is -1.
    if (m.point_group_no == -1)
        out << " Tolerance on intensities in symmetry evaluation = +/-"
            << Fmt_G(100.0 * m.symm_tolerance, 12, 5) << " %\n";
    // "NONE" is the starting value, so it is written for No_Broadening and equally for a value
    // that none of the tests below knows, which GOSPEC reports as undefined.
    std::string_view broadening = "NONE";
    if (m.broadening == Pseudo_Voigt)
        broadening = "PSEUDO-VOIGT";
    else if (m.broadening == Gaussian)
        broadening = "GAUSSIAN";
    else if (m.broadening == Lorentzian)
        broadening = "LORENTZIAN";
    out << " Instrumental broadening to be simulated = " << Name80(broadening) << '\n';
    const std::string pad21(21, ' ');
    if (m.broadening == Pseudo_Voigt) {
        out << " Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl\n";
        // The blanks before each field widen it when the value needs them:
        // a size of 100000 (no size broadening) is written, not starred.
        out << pad21 << Fmt_F(m.u, 9, 3) << Fmt_F(m.v, 9, 3) << Fmt_F(m.w, 9, 3) << Fmt_F(m.x, 9, 3)
            << Fmt_F(m.Dg, 13, 3) << Fmt_F(m.Dl, 13, 3) << '\n';
    } else if (m.broadening == Gaussian || m.broadening == Lorentzian) {
        out << (m.broadening == Gaussian ? " Gaussian parameters:      u,       v,       w\n"
                                         : " Lorentzian parameters:    u,       v,       w\n");
        out << pad21 << Fmt_F(m.u, 9, 3) << Fmt_F(m.v, 9, 3) << Fmt_F(m.w, 9, 3) << '\n';
    }
    // This reports the flag alone. GOSPEC searches for the end of the origin peak only if th2_min
    // is also 0.
    if (m.broadening != No_Broadening)
        out << (m.trim_origin ? "   Intensity near origin will be ignored\n"
                              : "   Intensity near origin will be included\n");

    out << blank_line << '\n';
    // Layers count from 0 in the arrays and from 1 in the listing, hence i + 1. The values in
    // layer_equiv already count from 1 and are written as they stand.
    for (int i = 0; i < m.n_layers; ++i) {
        out << " LAYER " << Fmt_I(i + 1, 4) << " is equivalent to fundamental LAYER "
            << Fmt_I(m.layer_equiv[std::size_t(i)], 4) << '\n';
        out << "    Existence probability = " << Fmt_G(m.existence_prob[std::size_t(i)], 12, 5) << '\n';
    }

    // Composition of each fundamental layer by atom type (a centre of
    // symmetry doubles the atoms).
    std::array<std::array<double, Max_Atom_Types>, Max_Layers> composition{};
    out << blank_line << '\n';
    for (int u = 0; u < m.n_unique_layers; ++u) {
        const std::size_t U = std::size_t(u);
        out << " fundamental LAYER " << Fmt_I(u + 1, 4) << '\n';
        out << " symmetry = " << Name80(m.layer_symmetry[U] == 1 ? "CENTROSYMMETRIC " : "NONE ") << '\n';
        out << " LAYER composition is:\n";
        // Two atoms of one type with occupancy 0.5 each add up to 1.00 in a layer without a centre
        // and to 2.00 in a centrosymmetric one.
        const double weight = m.layer_symmetry[U] == 1 ? 2.0 : 1.0;
        // Highest type met in this layer, which sets how many composition rows are written. With
        // atoms of types 1 and 3 only, three rows appear and the second shows 0.00.
        int last_type = 0;
        for (int k = 0; k < m.layer_n_atoms[U]; ++k) {
            const int t = s.atom_type_index[U][std::size_t(k)];
            // Types count from 1, and one outside the table would index beyond the row. Such an
            // atom adds nothing to the composition but is still listed with the others below.
            if (t < 1 || t > Max_Atom_Types) continue;
            composition[U][std::size_t(t - 1)] += m.atom_occ[U][std::size_t(k)] * weight;
            last_type = std::max(last_type, t);
        }
        for (int t = 0; t < last_type; ++t)
            out << std::string(23, ' ') << Fixed_Text(s.atom_type_name[std::size_t(t)], 4) << ':'
                << Fmt_F(composition[U][std::size_t(t)], 7, 2) << '\n';
        out << blank_line << '\n';
        // This second pass lists the atoms as the model stores them: the doubling for a centre of
        // symmetry enters the composition only, not the number of atoms or their occupancies here.
        for (int k = 0; k < m.layer_n_atoms[U]; ++k) {
            const std::size_t K = std::size_t(k);
            out << blank_line << '\n';
            out << " ATOM number" << Fmt_I(m.atom_number[U][K], 3) << " in layer" << Fmt_I(u + 1, 2)
                << " is '" << Fixed_Text(m.atom_name[U][K], 4) << "'\n";
            out << "    x_rel        y_rel        z_rel          DW          Occ\n";
            // Positions are written exactly as held. Once the engine has scaled them they carry a
            // factor of 2 pi, which is not taken out here, so relative coordinates appear only if
            // this runs before the scaling.
            out << ' ' << Fmt_G(m.atom_pos[U][K][0], 13, 5) << Fmt_G(m.atom_pos[U][K][1], 13, 5)
                << Fmt_G(m.atom_pos[U][K][2], 13, 5) << Fmt_G(m.atom_Biso[U][K], 13, 5)
                << Fmt_G(m.atom_occ[U][K], 13, 5) << '\n';
            const int t = s.atom_type_index[U][K];
            // Clamping keeps the table access in range for an atom without a valid type: 0 takes
            // the first entry, and a number past the end takes the last. The coefficients shown
            // for such an atom are therefore those of a neighbouring entry.
            const std::size_t T = std::size_t(std::clamp(t, 1, Max_Atom_Types) - 1);
            const auto& a = s.xray_sf_coeff[T];
            auto coefficients = [&]() {
                for (int q = 0; q < 5; ++q) out << Fmt_G(a[std::size_t(q)], 13, 5);
                out << '\n';
                // The second row is left without its line end, because the electron case puts the
                // atomic number on the same line while the X-ray case closes it at once.
                for (int q = 5; q < 9; ++q) out << Fmt_G(a[std::size_t(q)], 13, 5);
            };
            if (m.rad_type == X_Ray) {
                out << " X-ray scattering factor data Ai, Bi\n";
                coefficients();
                out << '\n';
            } else if (m.rad_type == Neutron) {
                out << " Neutron scattering factor data\n" << Fmt_G(s.neutron_sf[T], 13, 5) << '\n';
            } else if (m.rad_type == Electron) {
                out << " Electron scattering factor data Ai, Bi and Z\n";
                coefficients();
                out << Fmt_I(s.atomic_number[T], 4) << '\n';
            } else {
                // This sits inside the atom loop, so an unknown radiation type gives one console
                // message per atom.
                job.Console() << " ERROR: Illegal radiation type in DUMP\n";
            }
        }
        out << blank_line << '\n';
    }

    // Each layer adds the composition of its fundamental layer, weighted by its existence
    // probability, and the sums are then scaled to total 1. Take two layers of probability 0.5,
    // the first with 2 atoms of type 1, the second with 1 each of types 1 and 2: the sums are 1.5
    // and 0.5, written as 0.7500 and 0.2500. An explicit stack skips this part.
    if (!m.explicit_) {
        std::array<double, Max_Atom_Types> average{};
        double total = 0.0;
        for (int i = 0; i < m.n_layers; ++i) {
            const int f = m.layer_equiv[std::size_t(i)];
            // A layer with no valid fundamental layer is left out of the sums and so out of the
            // total too, which keeps the fractions relative to the layers that do count.
            if (f < 1 || f > Max_Layers) continue;
            for (int t = 0; t < s.n_atom_types; ++t)
                average[std::size_t(t)] +=
                    m.existence_prob[std::size_t(i)] * composition[std::size_t(f - 1)][std::size_t(t)];
        }
        for (int t = 0; t < s.n_atom_types; ++t) total += average[std::size_t(t)];
        out << blank_line << '\n' << " Average crystal composition is:\n";
        // The total is complete before the first division. If it is 0, as with no atoms at all,
        // each type is written as 0.0000 instead of the result of dividing by zero.
        for (int t = 0; t < s.n_atom_types; ++t)
            out << std::string(23, ' ') << Fixed_Text(s.atom_type_name[std::size_t(t)], 4) << ':'
                << Fmt_F(total != 0.0 ? average[std::size_t(t)] / total : 0.0, 7, 4) << '\n';
        out << blank_line << '\n';
    }

    out << blank_line << '\n' << " STACKING\n";
    // Recursive treatment is tested first and wins if both flags are set; with neither, the
    // section consists of its heading alone.
    if (m.recursive) {
        out << " Stacking is to be treated RECURSIVELY by STRATIV.\n";
        if (m.infinite_stack)
            out << " Number of layers along the fault direction is INFINITE\n";
        else
            out << " There are " << Fmt_I(int(std::lround(m.l_cnt)), 5)
                << " layers along the fault direction\n";
    } else if (m.explicit_) {
        // The random flag is tested before the semirandom one, and a sequence given by the user is
        // what remains when both are off.
        if (m.explicit_random)
            out << " Sequencing is defined RANDOMLY by STRATIV.\n";
        else if (m.explicit_semirandom)
            out << " Sequencing is defined SEMIRANDOMLY by STRATIV.\n";
        else
            out << " Sequencing is defined EXPLICITLY by the user.\n";
        // The layer count is a floating-point value, so it is rounded: 99.9999 gives 100, where a
        // plain conversion would give 99.
        const int n = int(std::lround(m.l_cnt));
        out << " Sequence for " << Fmt_I(n, 4) << " layers is:\n";
        // With no layers the loop below writes nothing, so this keeps an empty line in place of
        // the sequence.
        if (n < 1) out << '\n';
        // Rows hold 25 layers: 60 layers give rows of 25, 25 and 10. Both loops also stop at
        // Max_Sequence, the limit taken for the stored sequence, while the count in the heading
        // above stays the full one.
        for (int first = 0; first < std::min(n, Max_Sequence); first += 25) {
            out << ' ';
            for (int q = first; q < std::min({first + 25, n, Max_Sequence}); ++q)
                out << Fmt_I(m.layer_seq[std::size_t(q)], 3);
            out << '\n';
        }
    }

    out << blank_line << '\n'
        << blank_line << '\n'
        << " TRANSITIONS\n"
        << " Layer stacking probabilities and stacking vectors.\n"
        << "   i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij\n"
        << "   -----|-------------------------------------------------\n";
    // The first index is the layer the transition leaves, the second the one it goes to. Every
    // pair is written, including those of zero probability, so n layers give n * n rows with a
    // separator before each group.
    for (int i = 0; i < m.n_layers; ++i) {
        out << "        |\n";
        for (int j = 0; j < m.n_layers; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            out << ' ' << Fmt_I(i + 1, 3) << Fmt_I(j + 1, 3) << " |" << ' ' << Fmt_G(m.alpha_ij[I][J], 12, 5);
            for (int q = 0; q < 3; ++q) out << ' ' << Fmt_G(m.R_ij[I][J][std::size_t(q)], 12, 5);
            out << '\n';
        }
    }
    out << blank_line << '\n'
        << " Anisotropic Layer stacking 'UNCERTAINTY' FACTORS.\n"
        << "   i  j |     C11      C22      C33      C12      C13      C23\n"
        << "   -----|-------------------------------------------------------\n";
    for (int i = 0; i < m.n_layers; ++i) {
        out << "        |\n";
        for (int j = 0; j < m.n_layers; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            out << ' ' << Fmt_I(i + 1, 3) << Fmt_I(j + 1, 3) << " |";
            // The order of this list has to match the column heading above, where C33 is followed
            // by C12, C13 and C23.
            for (double v : {m.C11[I][J], m.C22[I][J], m.C33[I][J], m.C12[I][J], m.C13[I][J], m.C23[I][J]})
                out << ' ' << Fmt_F(v, 8, 3);
            out << '\n';
        }
    }

    out << blank_line << '\n' << blank_line << '\n' << " CALCULATION  \n";
    const auto& lsq = c.lsq_conditions;
    switch (c.opt_mode) {
        case Simulation:
            out << " SIMULATION\n";
            if (c.calc_type == Powder) {
                out << " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background "
                       "Level\n";
                // The angles go out in the unit the settings hold at the time of the call. Nothing
                // is converted here, unlike gamma above, whereas PV takes th2_min and d_theta as
                // radians. Scale factor and background come from the job's input, not from the
                // calculation settings.
                out << "POWDER" << Fmt_F(c.th2_min, 10, 4) << Fmt_F(c.th2_max, 10, 4)
                    << Fmt_F(c.d_theta, 10, 4) << "    ScaleF " << Fmt_G(job.input.Scale_Factor, 14, 5)
                    << "   Bckg_Level " << LTCX_Format::Fmt_F_Wide(job.input.Bckg_Level, 10, 4) << '\n';
            } else {
                out << " !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness\n";
                out << "SADP" << Fmt_I(c.i_plane, 7) << Fmt_F(c.l_upper, 11, 4) << Fmt_I(c.loglin, 7)
                    << LTCX_Format::Fmt_F_Wide(c.brightness, 10, 4) << '\n';
            }
            break;
        case Local_Optimizer:
            out << " LOCAL_OPTIMIZER   " << Pad(c.local.method, 20) << '\n';
            out << " MXFUN  " << LTCX_Format::Fmt_I_Wide(c.local.mxfun, 4) << '\n';
            out << " EPS  " << LTCX_Format::Fmt_F_Wide(c.local.eps, 10, 4) << '\n';
            out << " IOUT  " << LTCX_Format::Fmt_I_Wide(c.local.iout, 2) << '\n';
            out << " ACC  " << LTCX_Format::Fmt_F_Wide(c.local.acc, 10, 7) << '\n';
            break;
        case LMA:
            out << " LMA\n";
            // The box limit is listed only for a constrained fit.
            if (lsq.constr) out << " BOXP    " << Fmt_F(lsq.boxp, 5, 2) << '\n';
            out << " CORRMAX    " << LTCX_Format::Fmt_I_Wide(lsq.corrmax, 4) << '\n';
            out << " MAXFUN     " << LTCX_Format::Fmt_I_Wide(lsq.maxfun, 4) << '\n';
            out << " TOL     " << Fmt_F(lsq.tol, 10, 4) << '\n';
            out << " Nprint     " << LTCX_Format::Fmt_I_Wide(lsq.nprint, 2) << '\n';
            break;
        default:
            job.Console() << " ERROR writing *.dmp file: Problem with calculation section\n";
    }
    out << blank_line << '\n' << blank_line << '\n';

    // Observed data belong to the two fitting modes; a simulation ends its listing before this
    // section.
    if (c.opt_mode == Local_Optimizer || c.opt_mode == LMA) {
        const Observed_Data& d = job.data;
        out << "  \n"
            << " EXPERIMENTAL\n";
        out << " FILE  " << Pad(d.pattern_file, 20) << '\n';
        if (d.n_excluded != 0) {
            out << " EXCLUDED_REGIONS  " << LTCX_Format::Fmt_I_Wide(d.n_excluded, 2) << '\n';
            // The line above gives the full count, while the rows stop at Max_Excluded.
            for (int r = 0; r < std::min(d.n_excluded, Max_Excluded); ++r)
                out << Fmt_F(d.excluded_low[std::size_t(r)], 10, 4)
                    << Fmt_F(d.excluded_high[std::size_t(r)], 10, 4) << '\n';
        }
        out << " FFORMAT  " << Pad(d.pattern_format, 20) << '\n';
    }
}

}  // namespace Strativ
