// The shift and orientation blocks of the microstructure stage: the
// phase-dependent zero and displacement shifts, the multi-axial
// March-Dollase model (its repairs, then its table), the hkl-dependent shift
// models by ModS, and the parameters of the special reflections.
#include <algorithm>
#include <ostream>
#include <span>
#include <string>

#include "math/fixed_format.hpp"
#include "state/listed_reflections.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_state.hpp"
#include "update/micro_listing.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// A Laue-class group of shift coefficients: its slots, heading, and the
// width and decimals of its columns.
struct Shift_Group {
    // The group covers slots first to first + count - 1 in unbroken order. The labels in the
    // heading have to follow that same order and number, since nothing else ties a column to its
    // coefficient.
    int first, count;
    const char* heading;
    // These defaults serve the groups that give no format of their own; the six-column group of
    // Mods_101 narrows its columns to 7 and 3.
    int w = 8, d = 4;
};

// Headings used by more than one table, or too long to sit in one, are named here. Changing a
// shared one changes the listing of each model that uses it.
constexpr const char* D2_1 = " =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110";
constexpr const char* D4_1 = " =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ";
constexpr const char* D2_4 = " =>        D2_200              D2_002";

// The groups of this table fill slots 64 to 84 without a gap: 64-69, 70-74, 75-79 and 80-84. The
// smaller tables below keep the starts at 64, 70 and 75 and leave the unused slots between them
// unlisted.
constexpr Shift_Group Mods_101[] = {
    {64, 6, D2_1, 7, 3},
    {70, 5, D4_1},
    {75, 5, " =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_310"},
    {80, 5, " =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031"}};
constexpr Shift_Group Mods_102[] = {
    {64, 4, " =>        D2_200              D2_020              D2_002              D2_101"},
    {70, 5, D4_1},
    {75, 4, " =>        D4_022                   D4_121                   D4_301                   D4_103"}};
constexpr Shift_Group Mods_m102[] = {
    {64, 4, " =>        D2_200              D2_020              D2_002              D2_110"},
    {70, 5, D4_1},
    {75, 4, " =>        D4_022                   D4_112                   D4_310                   D4_130"}};
constexpr Shift_Group Mods_103[] = {
    {64, 3, " =>        D2_200              D2_020              D2_002"}, {70, 5, D4_1}, {75, 1, " =>        D4_022                 "}};
constexpr Shift_Group Mods_104[] = {
    {64, 2, D2_4}, {70, 4, " =>        D4_400                   D4_004                   D4_220                     D4_202 "}};
constexpr Shift_Group Mods_106[] = {
    {64, 2, D2_4}, {70, 4, " =>        D4_400                   D4_004                   D4_112                    D4_211 "}};
constexpr Shift_Group Mods_108[] = {{64, 2, D2_4}, {70, 3, " =>        D4_400                   D4_004                   D4_112"}};
constexpr Shift_Group Mods_113[] = {{64, 1, " =>        D2_200"}, {70, 2, " =>        D4_400                   D4_220"}};

// Models with the same coefficients share a table. The tables have static storage, so the returned
// span stays valid. Any other ModS gives an empty span, and the caller's loop then prints nothing.
std::span<const Shift_Group> Shift_Groups(int mods) {
    switch (mods) {
        case 101: return Mods_101;
        case 102: return Mods_102;
        case -102: return Mods_m102;
        case 103: return Mods_103;
        case 104: case 105: return Mods_104;
        case 106: case 107: return Mods_106;
        case 108: case 109: case 110: case 111: case 112: return Mods_108;
        case 113: case 114: return Mods_113;
        default: return {};
    }
}

// The text goes to the messages and to output 7 whatever the listing flags say, so a repair is
// reported even in a cycle that lists nothing.
void Both(Job_State& job, const char* text) {
    WRITE_MESSAGE(job, text);
    job.run.Out(7) << text << '\n';
}

}  // namespace

void LIST_PHASE_SHIFTS(const Micro_Listing& m) {
    static constexpr const char* labels[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
    const char* heading = "\n\n =>  Phase-dependent shift parameters \n";
    if (m.uc.list_flag) {
        m.out << heading;
        for (int i = 0; i < 3; ++i) m.out << labels[i] << m.Triples(95 + i, 95 + i, 14, 6, 0) << '\n';
    }
    if (m.uc.summary_flag) {
        // The summary gives just the value and its sigma for each parameter, read directly through
        // V and Sigma, whereas the listing goes through Triples.
        m.sum << heading;
        for (int i = 0; i < 3; ++i)
            m.sum << labels[i] << Fmt_F(m.V(Phase_Slot::Ph_Zero + i), 14, 6)
                  << Fmt_F(m.Sigma(Phase_Slot::Ph_Zero + i), 14, 6) << '\n';
    }
}

// The repairs run whether or not a listing was asked for, because they change the model itself.
// They also come before the table, which therefore shows the values the next cycle starts from.
void MULTI_AXIAL_ORIENTATION(const Micro_Listing& m) {
    const auto& pr = m.job.profile.In_Pattern(m.phase, m.pattern);
    // The clamp keeps the loops inside PO_Axes when the stored count is too large.
    const int naxes = std::clamp(pr.naxes, 0, Max_PO_Axes);
    if (naxes < 1) return;
    // Each axis takes two neighbouring slots, r first and then its fraction: axis 1 has 85 and 86,
    // axis 2 has 87 and 88.
    const auto R = [](int i) { return 83 + 2 * i; };
    const auto F = [](int i) { return 84 + 2 * i; };
    // A value outside its range goes back to where it was before this
    // cycle, and its parameter's multipliers are halved.
    const auto Set = [&](int k, float v, bool halve) { Set_Profile_Slot(m.job, m.uc, m.pattern, m.phase, k, v, halve); };
    const auto Repair = [&](int k, const char* text) {
        // Subtracting this cycle's shift restores the earlier value: 3.2 reached by a shift of 0.4
        // goes back to 2.8.
        Set(k, m.V(k) - m.Shift(k), true);
        Both(m.job, text);
    };
    for (int i = 1; i <= naxes; ++i) {
        // Both ends of the range are allowed, so an r of exactly 0 or 3 is kept.
        if (m.V(R(i)) < 0.0f || m.V(R(i)) > 3.0f)
            Repair(R(i), " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2");
        // The fraction of the last axis is not tested here, because it is recomputed from the
        // others further down and any repair would be overwritten.
        if (i < naxes && (m.V(F(i)) < 0.0f || m.V(F(i)) > 1.0f))
            Repair(F(i),
                   " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2");
    }
    // The last fraction closes the sum of the repaired others.
    float others = 0.0f;
    // The fractions are read again after the loop above so that the sum uses repaired values. For
    // three axes with 0.5 and 0.3 the last becomes 0.2; with a single axis the sum is empty and
    // its fraction is 1.
    for (int i = 1; i < naxes; ++i) others += m.V(F(i));
    Set(F(naxes), 1.0f - others, false);
    // Fractions that each lie within 0 to 1 can still add up to more than 1: 0.7 and 0.6 leave
    // -0.3. Only the negative side needs a test, since others that are not negative cannot push
    // the last above 1. All axes then restart equal, three of them at 1/3, with their multipliers
    // left alone.
    if (m.V(F(naxes)) < 0.0f) {
        Both(m.job, " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes");
        for (int i = 1; i <= naxes; ++i) Set(F(i), 1.0f / float(naxes), false);
    }

    std::string table = "\n\n =>  March-Dollase multi-axial model for preferred orientation \n";
    table += "     Number of Preferred Orientation Directions: " + Fmt_I(naxes, 5) + '\n';
    // The number of integration steps is listed only for a pattern whose Nor is 3.
    if (m.job.patt.pattern[std::size_t(m.pattern - 1)].Nor == 3)
        table += "     Number of Steps for Integration of cones around (hkl): " + Fmt_I(pr.N_Int_steps, 5) + '\n';
    table += "     Pref-hkl         March-Dollase(r)          Fraction  \n";
    for (int i = 1; i <= naxes; ++i) {
        const auto& axis = pr.PO_Axes[std::size_t(i - 1)];
        table += Fmt_F(axis[0], 6, 2) + Fmt_F(axis[1], 6, 2) + Fmt_F(axis[2], 6, 2) + Fmt_F(m.V(R(i)), 12, 4) +
                 Fmt_F(m.Sigma(R(i)), 9, 4) + Fmt_F(m.V(F(i)), 12, 4) + Fmt_F(m.Sigma(F(i)), 9, 4) + '\n';
    }
    if (m.uc.list_flag) m.out << table;
    if (m.uc.summary_flag) m.sum << table;
}

void LIST_SHIFT_MODEL(const Micro_Listing& m) {
    const int mods = m.job.profile.phase[std::size_t(m.phase - 1)].ModS;
    const auto& cond = m.job.profile.phase[std::size_t(m.phase - 1)].Shift_Cond;
    // ModS selects the layout. 1, -1 and 2 list slots 38 to 40; -2 to -10 list one line per
    // reflection condition, -mods of them; the larger codes go through Shift_Groups. -1 therefore
    // belongs to the first kind, and -102 lies outside the condition range.
    const bool axial = mods == 1 || mods == -1 || mods == 2, conditions = mods >= -10 && mods <= -2;
    const auto Condition = [&](int i) {
        const auto& c = cond[std::size_t(i - 1)];
        // The five integers are the H, K and L factors, the factor of n and the offset: 1, 1, 0,
        // 2, 1 reads 1H + 1K + 0L = 2n +/- 1.
        return "   " + Fmt_I(c[0], 3) + "H + " + Fmt_I(c[1], 3) + "K + " + Fmt_I(c[2], 3) + "L = " + Fmt_I(c[3], 3) +
               "n +/- " + Fmt_I(c[4], 3) + "   Shift-param:";
    };
    if (m.uc.list_flag) {
        m.out << "\n\n => Additional Shift Parameters\n\n";
        if (axial)
            m.out << "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma \n "
                  << m.Triples(38, 40, 8, 4, 1) << '\n';
        // The coefficient tables appear in the listing only; for these models the summary gets
        // just its heading.
        for (const Shift_Group& g : Shift_Groups(mods))
            m.out << g.heading << "\n " << m.Triples(g.first, g.first + g.count - 1, g.w, g.d, 1) << '\n';
        // Condition i is paired with slot 63 + i, so a ModS of -3 lists three conditions with
        // slots 64 to 66.
        if (conditions)
            for (int i = 1; i <= -mods; ++i) m.out << Condition(i) << m.Triples(63 + i, 63 + i, 12, 5, 0) << '\n';
        m.out << "\n\n\n";
    }
    if (m.uc.summary_flag) {
        m.sum << "\n => Additional Shift Parameters\n\n";
        const std::string indent(22, ' ');
        if (axial)
            m.sum << indent << " Shift1    Shift2    Shift3\n"
                  << indent << m.Column(38, 40, 10, 5, false) << '\n'
                  << indent << m.Column(38, 40, 10, 5, true) << '\n';
        if (conditions)
            for (int i = 1; i <= -mods; ++i)
                m.sum << Condition(i) << Fmt_F(m.V(Phase_Slot::Shf(i)), 12, 5)
                      << Fmt_F(m.Sigma(Phase_Slot::Shf(i)), 12, 5) << '\n';
    }
}

// Neither listing flag is tested here, and the heading is written even when the count is 0, so the
// caller decides whether the block is wanted.
void LIST_SPECIAL_REFLECTIONS(const Micro_Listing& m) {
    const auto& job = m.job;
    const auto& sr = job.special_refl;
    const int count = job.phase.In_Pattern(m.phase, m.pattern).Nsp_Ref;
    // The special reflections of the lower phases in this pattern come first.
    int before = 0;
    for (int q = 1; q < m.phase; ++q) before += std::max(0, job.phase.In_Pattern(q, m.pattern).Nsp_Ref);
    // This is the slot just before the first one of this phase, as q below starts at 1. With Furth
    // 6 and two special reflections in lower phases it is 97 + 6 + 10 = 113: the first reflection
    // uses 114 to 118 and the second 119 to 123.
    const int first = 97 + job.phase.phase[std::size_t(m.phase - 1)].Furth + 5 * before;
    const bool tof = job.patt.pattern[std::size_t(m.pattern - 1)].Uni == 1;
    m.out << "\n\n => Parameters of special reflections selected by the user:\n"
          << "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"
          << "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma\n";
    for (int j = 1; j <= count; ++j) {
        std::array<int, 4> hkl{};
        // The index table may be smaller than the counts; a reflection outside it keeps indices of
        // 0 but still lists its parameters.
        if (j <= sr.room && m.phase <= sr.phases && m.pattern <= sr.patterns)
            hkl = sr.hkl_nvk[std::size_t(j - 1) +
                             std::size_t(sr.room) * (std::size_t(m.phase - 1) + std::size_t(sr.phases) * std::size_t(m.pattern - 1))];
        std::string line = Fmt_I(hkl[0], 4) + Fmt_I(hkl[1], 4) + Fmt_I(hkl[2], 4) + Fmt_I(hkl[3], 5);
        for (int q = 1; q <= 5; ++q) {
            const int k = first + 5 * (j - 1) + q;
            // Slots end at MPAR; a row that would run past it is cut short but still written.
            if (k > MPAR) break;
            // The first parameter drops to 3 decimals when Uni is 1, leaving more of the 12
            // columns for its integer part while the headings stay aligned.
            const int d = tof && q == 1 ? 3 : 5;
            line += Fmt_F(m.V(k), 12, d) + Fmt_F(m.Sigma(k), 12, d);
        }
        m.out << line << '\n';
    }
}

}  // namespace Korvel
