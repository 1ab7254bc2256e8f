// The profile block of a phase in a pattern after a cycle: value, shift and
// deviation of every group in the listing, value and deviation in the
// summary, the keyword lines of the .rpa file; the integrated-intensity
// phases (Irf +-4) list their scale factors or domain fractions and the
// extinction parameters instead.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>

#include "cycle/cell_covariance.hpp"
#include "math/fixed_format.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Format::Put_F;
using LTCX_Format::Put_F_Wide;

namespace {

// Scale factor r (0 to 5) of group g (0 to 3); domain fraction d (1 to 23).
constexpr int Scale_Slot(int g, int r) { return Scale_Factor_Slots[6 * g + r]; }
// Index 0 of the table is the overall scale factor, so domain d sits at index d, which is the same
// slot as Scale_Slot(d / 6, d % 6): domain 8 is row 2 of group 1. Both listings of the domains
// depend on this numbering.
constexpr int Domain_Slot(int d) { return Scale_Factor_Slots[d]; }

// Formats the rows of phase p in pattern n, both counted from 1. Triple and Pair hand back a
// reference to the one shared buffer, so a row must be streamed or copied before the next call
// refills it; two references kept side by side would show the same text.
struct Block {
    const Job_State& job;
    const Profile_Slots& ps;
    int p, n;
    std::string line;  // reused for every row

    float V(int k) const { return job.phase_params.value[Phase_Params::Index(p, k, n)]; }
    // Value, shift, deviation of slot k (the cell: of direct parameter k - 5);
    // a number wider than its field widens it (a diverging fit's shift or
    // deviation is shown, not a row of asterisks).
    const std::string& Triple(int k, int w, int d) {
        line.clear();
        // The cell is read from the profile table and from the cell arrays of ps, not from the
        // parameter slots: slot 8 takes Cell[2], cell_shift[2] and cell_sigma[2]. The caller can
        // therefore list slots 6 to 11 like any others.
        if (k >= 6 && k <= 11) {
            const std::size_t i = std::size_t(k - 6);
            Put_F_Wide(line, job.profile.In_Pattern(p, n).Cell[i], w, d);
            Put_F_Wide(line, ps.cell_shift[i], w, d);
            Put_F_Wide(line, ps.cell_sigma[i], w, d);
            return line;
        }
        Put_F_Wide(line, V(k), w, d);
        // Slots count from 1 and the arrays of ps from 0, hence k - 1. UPDATE_PROFILE_SLOTS sets
        // shift and sigma to 0 for a slot without a parameter number, and for a step stopped at a
        // limit it stores the shift really taken.
        Put_F_Wide(line, ps.shift[std::size_t(k - 1)], w, d);
        Put_F_Wide(line, ps.sigma[std::size_t(k - 1)], w, d);
        return line;
    }
    // There is no cell case here, unlike in Triple: slots 6 to 11 would give the raw parameter
    // slots. The summary writes the cell from the profile table itself.
    const std::string& Pair(int k, int w, int d) {
        line.clear();
        Put_F_Wide(line, V(k), w, d);
        Put_F_Wide(line, ps.sigma[std::size_t(k - 1)], w, d);
        return line;
    }
    // The last domain fraction closes the sum of the others; its deviation
    // is that of their sum, their correlations (and shared codes) counted.
    std::string Last_Domain(int nd) const {
        // Builds its own string and leaves the shared buffer alone. With three domains and stored
        // fractions 0.2 and 0.3 it gives 0.5; with a single domain neither loop runs, and the
        // result is 1 with deviation 0.
        const auto& pp = job.phase_params;
        float fraction = 1.0f;
        double var = 0.0;
        for (int d = 1; d < nd && d <= 23; ++d) {
            const std::size_t k = Phase_Params::Index(p, Domain_Slot(d), n);
            fraction -= pp.value[k];
            for (int e = 1; e < nd && e <= 23; ++e) {
                const std::size_t l = Phase_Params::Index(p, Domain_Slot(e), n);
                // A fraction follows its parameter through its code, so the variance of the sum is
                // the double sum of code * code * covariance, taken over all pairs, d = e
                // included. Two fractions tied to one parameter with codes 1 and -1 give four
                // terms that cancel, as their sum cannot change. Closing the sum to 1 only flips
                // the sign, which the square removes.
                var += double(pp.code[k]) * pp.code[l] * Parameter_Covariance(job, pp.number[k], pp.number[l]);
            }
        }
        std::string s;
        Put_F(s, fraction, 16, 6);
        // Strongly correlated fractions can leave a tiny negative variance through rounding;
        // without the floor at 0 the square root would be NaN.
        Put_F_Wide(s, std::sqrt(std::max(var, 0.0)), 16, 6);
        return s;
    }
    // The scale factors in groups of six, as many groups as the phase has
    // factors: triples in the listing, pairs in the summary.
    void Scale_Factors(std::ostream& o, bool triples) {
        const char* labels[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                 " => Scale factors (13:18): ", " => Scale factors (19:24): "};
        const int count = job.profile.In_Pattern(p, n).Num_ScaleFact;
        for (int g = 0; g < 4; ++g) {
            // The first group is written whatever the count, and a group that is reached is
            // written with all six rows. A count of 7 gives groups 0 and 1, twelve rows, and stops
            // at g = 2 because 7 <= 12.
            if (g > 0 && count <= 6 * g) break;
            o << '\n' << labels[g] << '\n';
            for (int r = 0; r < 6; ++r)
                o << "     " << (triples ? Triple(Scale_Slot(g, r), 16, 6) : Pair(Scale_Slot(g, r), 16, 6))
                  << '\n';
            o << '\n';
        }
    }
};

bool Integrated(const Job_State& job, int p, int n) { return std::abs(job.phase.In_Pattern(p, n).Irf) == 4; }

// Reads the vectors themselves from the crystal tables and their shifts and deviations from ps.
// NEW_PROFILE_PARAMETERS runs the vector update with the same ps before the listing, and that
// order has to stay.
void Vector_Listing(const Job_State& job, const Profile_Slots& ps, int p, std::ostream& out) {
    const int nvk = std::min(job.phase.phase[std::size_t(p - 1)].Nvk, Max_Listed_Kvec);
    const auto& kv = job.crystal.phase[std::size_t(p - 1)].Kvec;
    const auto& keq = job.setup.phase[std::size_t(p - 1)].KeqMinusK;
    const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
    bool header = false;
    for (int j = 1; j <= nvk && std::size_t(j) <= kv.size(); ++j) {
        // A vector beyond the end of the equivalence table counts as not equivalent to -K.
        const bool eq = std::size_t(j) <= keq.size() && keq[std::size_t(j - 1)] == 1;
        // In the second half of the set, vectors equivalent to -K are passed over. With four
        // vectors, 1 and 2 are listed in any case, 3 and 4 only if they are not equivalent to -K.
        if (!(j <= nvk / 2 || !eq)) continue;
        // The column heading waits for the first vector that passes the test above, so a phase
        // with none to list leaves no orphan heading.
        if (!header) {
            out << '\n'
                << std::string(35, ' ')
                << "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz\n";
            header = true;
        }
        std::string s = " => Propagation Vector" + Fmt_I(j, 3) + " [K]=";
        for (int c = 0; c < 3; ++c) {
            Put_F_Wide(s, kv[std::size_t(j - 1)][std::size_t(c)], 8, 4);
            Put_F_Wide(s, ps.vector_shift[std::size_t(j - 1)][std::size_t(c)], 8, 4);
            Put_F_Wide(s, ps.vector_sigma[std::size_t(j - 1)][std::size_t(c)], 8, 4);
            s += ' ';
        }
        s += jbt == 5 ? " " : eq ? " -> K equivalent to -K " : " -> K non-equivalent to -K (1/2 * Fourier_C)";
        out << s << '\n';
    }
}

}  // namespace

// Called after the slots are moved and before REPAIR_PROFILE_PARAMETERS. In the listing, the
// warnings of the slot update thus stand above this heading and those of the later repairs below
// it.
void WRITE_PROFILE_HEADING(Job_State& job, const Update_Cycle& uc, int n, int p) {
    const std::string text = std::string(job.phase.In_Pattern(p, n).Irf == 4
                                             ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                             : " ==> PROFILE PARAMETERS FOR PATTERN#") +
                             Fmt_I(n, 3) + '\n';
    if (uc.list_flag) job.run.Out(7) << '\n' << text;
    if (uc.summary_flag) job.run.Out(8) << '\n' << text;
}

void WRITE_PROFILE_LISTING(Job_State& job, const Update_Cycle& uc, const Profile_Slots& ps, int n, int p) {
    if (!uc.list_flag) return;
    std::ostream& out = job.run.Out(7);
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const Profile_Code& code = Profile_Of(job.phase.In_Pattern(p, n).Npr);
    // A time-of-flight pattern uses the same slots as a constant-wavelength one but gives many of
    // them another meaning, so this flag mostly picks labels. A slot added to a row needs a label
    // that is right for both.
    const bool tof = job.patt.pattern[std::size_t(n - 1)].Uni == 1;
    const bool integrated = Integrated(job, p, n);
    Block b{job, ps, p, n, {}};
    const auto Rows = [&](std::initializer_list<int> ks, const char* lead, int w, int d) {
        for (int k : ks) out << lead << b.Triple(k, w, d) << '\n';
    };

    // Only an integrated-intensity phase with Str equal to 0 skips this block. One with another
    // Str gets these rows first and then its scale, domain and extinction rows as well.
    if (f.Str != 0 || !integrated) {
        // Several Triple calls share one buffer within this statement. It works because C++17
        // evaluates a chain of << from left to right, so each row is written before the next call
        // overwrites it.
        out << "\n => Overall scale factor: " << b.Triple(1, 16, 9) << '\n'
            << (tof ? " => T.O.F. extinct. parameter : " : " => Eta(p-Voigt) or m(Pearson VII): ")
            // The constant-wavelength block of the strain groups is narrower.
            << b.Triple(17, (!tof && f.Str == 0) ? 10 : 12, 6) << '\n'
            << " => Overall tem. factor: " << b.Triple(2, 12, 6) << '\n';
        out << (tof ? " => T.O.F. FWHM: sig2,sig1,sig0: " : " => Halfwidth parameters: ") << '\n';
        Rows({3, 4, 5}, "     ", 12, 6);
        out << " => Cell parameters: \n";
        Rows({6, 7, 8, 9, 10, 11}, "    ", 12, 6);
        out << " => Preferred orientation: \n";
        Rows({12, 13}, "     ", 12, 6);
        out << (tof ? " => T.O.F. shape a0,b0,a1,b1/kappa: " : " => Asymmetry parameters: ") << '\n';
        // The four values of this group are not neighbours in the table: the first is slot 14, the
        // others 35 to 37.
        Rows({14, 35, 36, 37}, "     ", 12, 6);
        out << (tof ? " => Xtof and Ytof parameters: " : " => X and Y parameters: ") << '\n';
        Rows({15, 16}, "     ", 12, 6);
        if (f.Str == 0) {
            out << (tof ? " => Strain parameters s2,s1,s0: " : " => Strain parameters: ") << '\n';
            Rows({18, 19, 20}, "     ", 12, 6);
        }
        out << (tof ? " => Size   parameters z1,z0: " : " => Size   parameters (G,L): ");
        for (int k : {34, 51}) out << "\n     " << b.Triple(k, 12, 6);
        out << '\n';
        if (f.Str == 0) {
            // Slots 46 to 50 have two uses: the widths and shape of a split profile here, and for
            // time of flight 46 to 48 as Lorentzian widths and 49 as the strain parameter below.
            if (code.width == Width_Rule::Split) {
                out << " => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ";
                for (int k = 46; k <= 50; ++k) out << "\n     " << b.Triple(k, 12, 6);
                out << '\n';
            }
            if (tof) {
                out << "\n => T.O.F. FWHM: GAM2,GAM1,GAM0: \n";
                Rows({46, 47, 48}, "     ", 12, 6);
                out << " => STRAIN PARAMETER  LSTR : \n     " << b.Triple(49, 12, 6) << "\n\n";
            }
        }
    }

    if (integrated) {
        // With domains, slot 1 is one common scale factor and the rest of the scale-factor table
        // holds the fractions. Without them the whole table is scale factors.
        const int nd = f.N_Domains;
        if (nd > 0) {
            out << "\n => Scale factor : " << b.Triple(1, 16, 6) << "\n\n";
            const char* labels[4] = {" => Domain Fractions ( 1: 5): ", " => Domain Fractions ( 6:11): ",
                                     " => Domain Fractions (12:17): ", " => Domain Fractions (18:23): "};
            for (int g = 0; g < 4; ++g) {
                if (g > 0 && nd <= 6 * g) break;
                out << labels[g] << '\n';
                // Row 0 of group 0 is the overall scale factor already printed above, so that
                // group starts at 1. With six domains only this group is written, fractions 1 to
                // 5, and the sixth comes from Last_Domain.
                for (int r = g == 0 ? 1 : 0; r < 6; ++r)
                    out << "     " << b.Triple(Scale_Slot(g, r), 16, 6) << '\n';
            }
            out << " => Domain Fraction  ( " << Fmt_I(nd, 2) << "): " << b.Last_Domain(nd) << "\n\n";
        } else {
            b.Scale_Factors(out, true);
        }
        out << "\n => Extinction Parameters: \n";
        // In an integrated-intensity phase slots 13 to 19 are extinction parameters, while the
        // block above labels the same numbers as orientation, asymmetry, X and Y, and strain. The
        // meaning of a slot depends on Irf.
        Rows({13, 14, 15, 16, 17, 18, 19}, "     ", 16, 6);
        out << '\n';
        // Slot 35 also changes meaning here, from asymmetry to the lambda/2 parameter; patterns
        // with Uni 10 get no such row.
        if (job.patt.pattern[std::size_t(n - 1)].Uni != 10)
            out << "\n => Lambda/2 param: \n      " << b.Triple(35, 16, 6) << '\n';
    } else {
        if (job.patt.pattern[std::size_t(n - 1)].Ratio_Sign == 1) {
            out << " => U,V,W for Lambda(2): ";
            for (int k : {43, 44, 45}) out << "\n     " << b.Triple(k, 8, 5);
            out << '\n';
        }
        // The profile code decides whether slots 41 and 42 are shown at all; the pattern type is
        // then tested first for the label, since time of flight uses them for absorption.
        if (code.sl_dl != Sl_Dl_Line::None) {
            out << (tof                                    ? " => Absorption parameters: "
                    : code.sl_dl == Sl_Dl_Line::Orientation ? " => Further shape parameters (S_L and D_L): "
                                                            : " => Further shape parameters : ");
            for (int k : {41, 42}) out << "\n     " << b.Triple(k, 10, 6);
            out << '\n';
        }
    }
    // Stands outside both branches, so integrated-intensity phases list their propagation vectors
    // too.
    Vector_Listing(job, ps, p, out);
}

void WRITE_PROFILE_SUMMARY(Job_State& job, const Update_Cycle& uc, const Profile_Slots& ps, int n, int p) {
    if (!uc.summary_flag) return;
    std::ostream& sum = job.run.Out(8);
    std::ostream& rpa = job.run.Out(2);
    // Each write to the .rpa stream below is guarded by this flag; a new keyword line needs the
    // same guard.
    const bool keywords = job.kvc.Rpa > 0;
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const Profile_Code& code = Profile_Of(job.phase.In_Pattern(p, n).Npr);
    const bool tof = job.patt.pattern[std::size_t(n - 1)].Uni == 1;
    Block b{job, ps, p, n, {}};
    // The pad is as long as the group labels below, 27 characters, so that later values line up
    // under the first. A label of another length would break the column.
    const std::string pad(27, ' ');

    // An integrated-intensity phase ends here: it gets no cell, vector or profile groups in the
    // summary and no keyword lines.
    if (Integrated(job, p, n)) {
        sum << "\n ==> OVERALL PARAMETERS:\n\n\n";
        const int nd = f.N_Domains;
        if (nd > 0) {
            sum << "\n => Scale factor           : " << b.Pair(1, 16, 6) << "\n\n";
            for (int d = 1; d <= nd && d <= 24; ++d) {
                std::string s = " => Domain fraction ( " + Fmt_I(d, 2) + "):  ";
                // The stored fractions come from their slots and the closing one is computed. For
                // three domains, rows 1 and 2 are Pairs and row 3 is 1 minus their sum.
                s += d < nd ? b.Pair(Domain_Slot(d), 16, 6) : b.Last_Domain(nd);
                sum << s << '\n';
            }
        } else {
            b.Scale_Factors(sum, false);
        }
        sum << "\n => Extinction parameters: \n";
        for (int k = 13; k <= 19; ++k) sum << "     " << b.Pair(k, 16, 6) << '\n';
        sum << '\n';
        return;
    }

    // The cell and the propagation vectors.
    const auto& cell = job.profile.In_Pattern(p, n).Cell;
    sum << "\n => Cell parameters      :\n";
    for (int i = 0; i < 6; ++i) {
        std::string s = pad;
        Put_F_Wide(s, cell[std::size_t(i)], 10, 5);
        Put_F_Wide(s, ps.cell_sigma[std::size_t(i)], 10, 5);
        sum << s << '\n';
    }
    sum << " \n";
    const int nvk = std::min(f.Nvk, Max_Listed_Kvec);
    // Values and deviations grow in step with the same field width, so each SIGM number stands
    // under its CELL number as long as none outgrows its field.
    if (keywords) {
        std::string c = "CELL ", s = "SIGM ";
        for (int i = 0; i < 6; ++i) {
            Put_F_Wide(c, cell[std::size_t(i)], 10, 5);
            Put_F_Wide(s, ps.cell_sigma[std::size_t(i)], 10, 5);
        }
        rpa << c << '\n' << s << "\nNNVK " << Fmt_I(f.Nvk, 5) << '\n';
    }
    if (nvk > 0) {
        const auto& kv = job.crystal.phase[std::size_t(p - 1)].Kvec;
        const auto& keq = job.setup.phase[std::size_t(p - 1)].KeqMinusK;
        const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
        sum << "\n => Propagation vectors [K]:\n\n";
        // Unlike the listing, the summary shows each vector up to the limit, the ones equivalent
        // to -K in the second half included.
        for (int j = 1; j <= nvk && std::size_t(j) <= kv.size(); ++j) {
            const bool eq = std::size_t(j) <= keq.size() && keq[std::size_t(j - 1)] == 1;
            std::string v, s;
            for (int c = 0; c < 3; ++c) {
                Put_F_Wide(v, kv[std::size_t(j - 1)][std::size_t(c)], 10, 5);
                Put_F_Wide(s, ps.vector_sigma[std::size_t(j - 1)][std::size_t(c)], 10, 5);
            }
            sum << Fmt_I(j, 5) << v << " ->"
                << (jbt == 5 ? " "
                    : eq     ? " K equivalent to -K "
                             : "K non-equivalent to -K (1/2 * Fourier_C)")
                << '\n'
                << "     " << s << '\n';
            if (keywords) rpa << "VECK" << Fmt_I(j, 2) << v << "\nSIGM " << s << '\n';
        }
        sum << " \n";
    }

    // The profile groups, one pair a line after the first.
    const auto Group = [&](const char* label, std::initializer_list<int> ks, int w, int d) {
        bool first = true;
        for (int k : ks) {
            sum << (first ? std::string(label) : pad) << b.Pair(k, w, d) << '\n';
            first = false;
        }
    };
    // The scale factor gets nine decimals where the other groups get five: a value of 0.000004
    // would otherwise be printed as 0.00000.
    Group(tof ? " => Overall scale factor : " : " => overall scale factor : ", {1}, 16, 9);
    Group(tof ? " => T.O.F. extinction    : " : " => Eta(p-v) or m(p-vii) : ", {17}, 10, 5);
    Group(" => Overall tem. factor  : ", {2}, 10, 5);
    Group(tof ? " => T.O.F. FWHM sig-2,1,0: " : " => Halfwidth parameters : ", {3, 4, 5}, 10, 5);
    Group(" => Preferred orientation: ", {12, 13}, 10, 5);
    Group(tof ? " => T.O.F.   a0,b0,a1,b1 : " : " => Asymmetry parameters : ", {14, 35, 36, 37}, 10, 5);
    Group(tof ? " => Xtof and ytof params : " : " => X and y parameters   : ", {15, 16}, 10, 5);
    if (f.Str == 0)
        Group(tof ? " => Strain par. s2,s1,s0 : " : " => Strain parameters    : ", {18, 19, 20}, 10, 5);
    Group(tof ? " => Size parameters z1,z0: " : " => Size parameters (G,L): ", {34, 51}, 10, 5);
    if (f.Str == 0) {
        if (code.width == Width_Rule::Split) {
            sum << " => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ";
            for (int k = 46; k <= 50; ++k) sum << '\n' << pad << b.Pair(k, 10, 5);
            sum << '\n';
        }
        if (tof) {
            sum << "\n => T.O.F. FWHM gam-2,1,0: " << b.Pair(46, 10, 5) << '\n'
                << pad << b.Pair(47, 10, 5) << '\n'
                << pad << b.Pair(48, 10, 5) << '\n'
                << " => Strain parameter LSTR: " << b.Pair(49, 10, 5) << '\n';
        }
    }

    if (keywords) {
        // Puts value and deviation in turn on one line after the keyword, copying each Pair before
        // the buffer is reused. HUVW thus carries six numbers, 5 + 6 * 9 = 59 characters when all
        // fit their fields.
        const auto Line = [&](const char* key, std::initializer_list<int> ks, int w, int d) {
            std::string s = key;
            for (int k : ks) s += b.Pair(k, w, d);
            rpa << s << '\n';
        };
        Line("SCAL ", {1}, 14, 9);
        Line("SHAP ", {17}, 9, 5);
        Line("BOVE ", {2}, 9, 4);
        Line("HUVW ", {3, 4, 5}, 9, 4);
        Line("PREF ", {12, 13}, 9, 4);
        Line("ASYM ", {14, 35, 36, 37}, 9, 4);
        Line("XYPA ", {15, 16}, 9, 4);
        // With Str other than 0 the SIZE line is left out altogether, while STRA stays as a bare
        // keyword.
        if (f.Str == 0) {
            Line("STRA ", {18, 19, 20}, 9, 4);
            Line("SIZE ", {34, 51}, 9, 4);
        } else {
            // The keyword line whose values are not given keeps its keyword.
            rpa << "STRA \n";
        }
    }

    // The widths for the second wavelength appear under the same Ratio_Sign test as in the
    // listing; the two tests should change together.
    if (job.patt.pattern[std::size_t(n - 1)].Ratio_Sign == 1) {
        sum << " => U,V,W for Lambda(2)  : \n";
        for (int k : {43, 44, 45}) sum << pad << b.Pair(k, 10, 5) << '\n';
        sum << "\n\n";  // the closing slash and the end of the format
    }
    if (code.sl_dl != Sl_Dl_Line::None) {
        sum << '\n' << (tof ? " => Absorption parameters: " : " => Add. shape parameters: ") << '\n';
        for (int k : {41, 42}) sum << pad << b.Pair(k, 10, 5) << '\n';
        sum << "\n\n";
    }
}

}  // namespace Korvel
