// The last stage of the profile update of a phase in a pattern: the shift,
// orientation, strain and size blocks in their fixed order. The strain and
// size blocks are here; each strain block lists the slots STRAIN evaluates
// for the phase's model.
#include <ostream>
#include <span>
#include <string>

#include "math/fixed_format.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "update/micro_listing.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;

namespace {

// A group of S_HKL coefficients: its slots and its two headings; the
// summary's values and deviations in F12.<vd> and F12.<sd>.
struct Strain_Group {
    // Slots run from first to first + count - 1 in the 1-based numbering that Micro_Listing::V,
    // Shift and Sigma take. Both headings must name the coefficients in slot order, because the
    // numbers below them are printed by slot alone.
    int first, count;
    const char* listed;
    const char* summary;
    int vd = 6, sd = 6;
};

constexpr const char* L1_Out = " =>           S_400                      S_040                      S_004                      S_220                        S_202 ";
constexpr const char* L1_Sum = " =>    S_400       S_040       S_004       S_220       S_202 ";

// Fifteen coefficients in slots 18 to 32, split so that each group fills one line: 18 to 22, 23 to
// 27 and 28 to 32. The trailing numbers are the summary decimals: the first group prints values in
// F12.6 and deviations in F12.5, the second the reverse, and the third takes the default of 6 for
// both.
constexpr Strain_Group Laue_1[] = {
    {18, 5, L1_Out, L1_Sum, 6, 5},
    {23, 5, " =>           S_022                      S_211                      S_121                      S_112                        S_310",
     " =>    S_022       S_211       S_121       S_112       S_310", 5, 6},
    {28, 5, " =>           S_301                      S_130                      S_103                      S_013                        S_031",
     " =>    S_301       S_130       S_103       S_013       S_031"}};
// Nine coefficients in slots 18 to 26. The second group has only four, so its count must stay at 4
// or slot 27 would be printed without a heading.
constexpr Strain_Group Laue_2[] = {
    {18, 5, " =>           S_400                      S_040                      S_004                      S_220                      S_202 ",
     L1_Sum},
    {23, 4, " =>           S_022                      S_121                      S_301                      S_103",
     " =>    S_022       S_121       S_301       S_103"}};
// Occupies the same slots 18 to 26 as code 2, but 24, 25 and 26 are headed S_112, S_310 and S_130
// here instead of S_121, S_301 and S_103. The two tables therefore can't be merged.
constexpr Strain_Group Laue_m2[] = {
    {18, 5, L1_Out, L1_Sum},
    {23, 4, " =>           S_022                      S_112                      S_310                      S_130",
     " =>    S_022       S_112       S_310       S_130"}};
constexpr Strain_Group Laue_3[] = {
    {18, 6,
     " =>            S_400                       S_040                       S_004                       S_220                         "
     "S_202                       S_022",
     " =>    S_400       S_040       S_004       S_220       S_202       S_022"}};
constexpr Strain_Group Laue_4[] = {
    {18, 4, " =>             S_400                        S_004                        S_220                        S_202",
     " =>    S_400       S_004       S_220       S_202"}};
constexpr Strain_Group Laue_6[] = {
    {18, 4, " =>             S_400                        S_004                        S_112                        S_211",
     " =>    S_400       S_004       S_112       S_211"}};
constexpr Strain_Group Laue_8[] = {
    {18, 3, " =>             S_400                        S_004                        S_112",
     " =>    S_400       S_004       S_112"}};
constexpr Strain_Group Laue_13[] = {
    {18, 2, " =>             S_400                        S_220", " =>    S_400       S_220"}};

// The S_HKL groups of a strain Laue code; empty where STRAIN has no quartic
// form for the code (it then computes the generalized model).
std::span<const Strain_Group> Strain_Groups(int code) {
    // Several codes may share one table, as 8 to 12 do. The span returned points into a constexpr
    // array at namespace scope, so it stays valid after the call.
    switch (code) {
        case 1: return Laue_1;
        case 2: return Laue_2;
        case -2: return Laue_m2;
        case 3: return Laue_3;
        case 4: case 5: return Laue_4;
        case 6: case 7: return Laue_6;
        case 8: case 9: case 10: case 11: case 12: return Laue_8;
        case 13: case 14: return Laue_13;
        // Code 0, codes above 14 and negative codes other than -2 end here. With Str equal to 1,
        // the empty span makes UPDATE_MICROSTRUCTURE list the ten generalized coefficients
        // instead.
        default: return {};
    }
}

void Additional_Strain(const Micro_Listing& m) {
    if (m.uc.list_flag)
        m.out << "\n\n => Additional strain parameters:\n\n\n " << m.Triples(21, 25, 8, 2, 1) << "\n\n\n\n";
    if (m.uc.summary_flag)
        m.sum << "\n => Additional strain parameters ==>\n\n" << m.Column(21, 25, 10, 5, false) << '\n'
              << m.Column(21, 25, 10, 5, true) << '\n';
}

void Size_Block(const Micro_Listing& m, int model) {
    const auto& pr = m.job.profile.phase[std::size_t(m.phase - 1)];
    // The negated model is the number of hkl conditions: model -3 prints three lines, for
    // conditions 1 to 3 and slots 51 to 53. Model -1 is outside this range and prints nothing.
    if (model >= -9 && model <= -2) {
        const char* heading = "\n => Size-broadening parameters + hkl-conditions:\n";
        // Builds the text in front of a size parameter from the 1-based condition number. Both
        // outputs use it, so their condition texts agree; the caller appends the numbers.
        const auto Condition = [&](int i) {
            const auto& c = pr.Size_Cond[std::size_t(i - 1)];
            return "   " + Fmt_F(c[0], 6, 2) + " H + " + Fmt_F(c[1], 6, 2) + " K + " + Fmt_F(c[2], 6, 2) + " L = " +
                   Fmt_F(c[3], 6, 2) + " n +/- " + Fmt_F(c[4], 6, 2) + "   Size-param:";
        };
        if (m.uc.list_flag) {
            m.out << heading;
            for (int i = 1; i <= -model; ++i) m.out << Condition(i) << m.Triples(50 + i, 50 + i, 12, 5, 0) << '\n';
        }
        if (m.uc.summary_flag) {
            m.sum << heading;
            // The summary gives value and deviation only; the shift appears just in the listing.
            for (int i = 1; i <= -model; ++i)
                m.sum << Condition(i) << Fmt_F(m.V(Phase_Slot::Size(i)), 12, 5)
                      << Fmt_F(m.Sigma(Phase_Slot::Size(i)), 12, 5) << '\n';
        }
        return;
    }
    // Models from -1 to 14, and those below -9, have no size block to print.
    if (model < 15) return;
    // Slots 54 to 56 hold the 2kl, 2hl and 2hk coefficients.
    const char* heading = model == 30 ? "\n => Quadratic form coefficients (size): h2  k2  l2  2kl  2hl  2hk\n"
                                      : "\n => Spherical Harmonics coeff.(size):\n";
    if (m.uc.list_flag) {
        m.out << heading;
        // Three rows of three slots: row 0 covers 51 to 53, row 1 covers 54 to 56 and row 2 covers
        // 57 to 59.
        for (int row = 0; row < 3; ++row) {
            m.out << '\n';
            for (int k = 51 + 3 * row; k < 54 + 3 * row; ++k) m.out << ' ' << m.Triples(k, k, 14, 6, 0);
        }
        m.out << '\n';
    }
    if (m.uc.summary_flag) {
        m.sum << heading;
        for (int row = 0; row < 3; ++row) {
            m.sum << '\n';
            for (int k = 51 + 3 * row; k < 54 + 3 * row; ++k)
                m.sum << ' ' << Fmt_F(m.V(k), 11, 5) << Fmt_F(m.Sigma(k), 11, 5);
        }
        m.sum << '\n';
    }
}

void S_HKL_Block(const Micro_Listing& m, std::span<const Strain_Group> groups) {
    if (m.uc.list_flag) m.out << "\n => Generalized S_HKL strain parameters:\n\n";
    if (m.uc.summary_flag) m.sum << "\n => Generalized S_HKL strain parameters ==>\n\n";
    for (const Strain_Group& g : groups) {
        // The last slot is inclusive, as Triples and Column expect: first 23 with count 4 gives
        // 26.
        const int last = g.first + g.count - 1;
        if (m.uc.list_flag) m.out << g.listed << "\n " << m.Triples(g.first, last, 12, 6, 1) << '\n';
        if (m.uc.summary_flag)
            m.sum << g.summary << '\n'
                  << m.Column(g.first, last, 12, g.vd, false) << '\n'
                  << m.Column(g.first, last, 12, g.sd, true) << '\n';
        // The group's own decimals apply to the summary alone; here values and deviations are both
        // F12.6. Rpa() already requires the summary flag, so these records are never written
        // without the summary block.
        if (m.Rpa())
            m.rpa << "GSTR " << m.Column(g.first, last, 12, 6, false) << "\nSIGM " << m.Column(g.first, last, 12, 6, true)
                  << '\n';
    }
}

// The ten coefficients of the generalized model (Str 2 and 3, and Str 1
// without a quartic Laue code), or the harmonic ones of Str 4, in two rows
// of five.
void Two_Row_Strain(const Micro_Listing& m, bool harmonic) {
    // w and d format the listing, sw and sd the summary. Harmonics use F12.6 in both, while the
    // generalized model uses F8.2 in the listing and F10.5 in the summary.
    const int w = harmonic ? 12 : 8, d = harmonic ? 6 : 2, sw = harmonic ? 12 : 10, sd = harmonic ? 6 : 5;
    const std::string title = harmonic ? "Spherical harmonics strain parameters" : "Generalized strain parameters";
    if (m.uc.list_flag)
        m.out << "\n\n => " << title << ":\n\n\n " << m.Triples(18, 22, w, d, 1) << "\n\n\n\n " << m.Triples(23, 27, w, d, 1)
              << '\n';
    if (m.uc.summary_flag) {
        m.sum << "\n => " << title << " ==>\n\n";
        // Each pass writes five values and then their deviations, for slots 18 to 22 and then 23
        // to 27.
        for (int first : {18, 23})
            m.sum << m.Column(first, first + 4, sw, sd, false) << '\n' << m.Column(first, first + 4, sw, sd, true) << '\n';
        m.sum << " \n";
    }
    // Harmonic coefficients get no GSTR and SIGM records; only the generalized model writes them
    // from here.
    if (!harmonic && m.Rpa())
        for (int first : {18, 23})
            m.rpa << "GSTR " << m.Column(first, first + 4, 10, 5, false) << "\nSIGM " << m.Column(first, first + 4, 10, 5, true)
                  << '\n';
}

void Mixing_Parameter(const Micro_Listing& m) {
    const char* heading = "\n =>   Lorentzian-Anisotropic-Strain Mixing Parameter\n";
    if (m.uc.list_flag) m.out << heading << "     " << m.Triples(33, 33, 12, 6, 0) << '\n';
    if (m.uc.summary_flag)
        m.sum << heading << "     " << Fmt_F(m.V(Phase_Slot::LorStr), 12, 6)
              << Fmt_F(m.Sigma(Phase_Slot::LorStr), 12, 6) << '\n';
}

void Generalized_Size(const Micro_Listing& m) {
    const char* heading = " => Generalized size parameters ==>";
    if (m.uc.list_flag)
        m.out << "\n\n" << heading << "\n\n\n  " << m.Triples(51, 53, 12, 4, 0) << "\n  " << m.Triples(54, 56, 12, 4, 0)
              << '\n';
    // One line of six values and one of six deviations, built once so that the summary and the
    // keyword file receive identical text.
    const std::string record = m.Column(51, 56, 12, 6, false) + '\n' + m.Column(51, 56, 12, 6, true) + '\n';
    if (m.uc.summary_flag) m.sum << '\n' << heading << "\n\n" << record << " \n";
    // The record the keyword file asks for goes to the keyword file.
    if (m.Rpa()) m.rpa << record;
}

}  // namespace

// Pattern n and phase p are 1-based, hence the - 1 in the lookups. The order of the two differs
// between calls: Micro_Listing takes pattern then phase, In_Pattern takes phase then pattern. The
// listing object holds references to the arguments and gets its streams from job through its
// default initializers.
void UPDATE_MICROSTRUCTURE(Job_State& job, Update_Cycle& uc, const Profile_Slots& ps, int n, int p) {
    const Micro_Listing m{job, uc, ps, n, p};
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const auto& pf = job.phase.In_Pattern(p, n);
    const auto& pr = job.profile.phase[std::size_t(p - 1)];
    const int nor = job.patt.pattern[std::size_t(n - 1)].Nor;
    const int code = pr.Strain_Model, size = pr.Size_Model;

    if (pf.Ph_Shift != 0) LIST_PHASE_SHIFTS(m);
    if (nor == 2 || nor == 3) MULTI_AXIAL_ORIENTATION(m);
    if (f.Sol != 0) LIST_SHIFT_MODEL(m);
    // Slots 21 to 25 also belong to the ranges of the strain blocks below. Those need a nonzero
    // Str, so the same slots are not listed twice under different headings.
    if (f.Str == 0 && code > 8) Additional_Strain(m);
    // Called without a condition, since Size_Block itself decides from the model whether to print.
    Size_Block(m, size);
    // STRAIN evaluates the quartic S_HKL form only for Str 1 with a Laue
    // code, the harmonics for Str 4 and the generalized model for Str 1
    // without one, 2 and 3: the listing follows it.
    if (f.Str == 1 && !Strain_Groups(code).empty())
        S_HKL_Block(m, Strain_Groups(code));
    else if (f.Str == 4)
        Two_Row_Strain(m, true);
    else if (f.Str == 1 || f.Str == 2 || f.Str == 3)
        Two_Row_Strain(m, false);
    // Depends on the strain code and the profile function, not on Str, so it can follow any of the
    // strain blocks above or none.
    if (code != 0 && Profile_Of(pf.Npr).lorentzian_strain) Mixing_Parameter(m);
    // Str 2 and 3 have already listed their strain coefficients through Two_Row_Strain; this adds
    // the size part from slots 51 to 56.
    if (f.Str == 2 || f.Str == 3) Generalized_Size(m);
    if (pf.Nsp_Ref != 0 && uc.list_flag) LIST_SPECIAL_REFLECTIONS(m);
}

}  // namespace Korvel
