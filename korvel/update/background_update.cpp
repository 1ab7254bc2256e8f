// The background lines of a pattern after its slots moved: refined
// background points, the model selected by Nba, the additional profiles and
// the transforming coefficients of a background read from a file, whose
// runaway values are reset with a warning.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "update/global_lines.hpp"
#include "update/update.hpp"

namespace Korvel {

namespace {

const std::string Margin5(5, ' '), Margin29(29, ' ');

struct Background_Lines {
    std::ostream& out;
    std::ostream& sum;
    std::ostream& rpa;
    const Update_Cycle& uc;
    const Global_Values& v;
    bool rpa_on;

    // Slots first .. last, one per line: value, shift, deviation to the
    // listing, value and deviation to the summary.
    void Rows(int first, int last, int w, int d, bool general) const {
        if (uc.list_flag)
            for (int k = first; k <= last; ++k) out << Margin5 << v.VSD(k, w, d, general) << '\n';
        if (uc.summary_flag)
            for (int k = first; k <= last; ++k) sum << Margin29 << v.VS(k, w, d, general) << '\n';
    }
    // A keyword line of the values of slots first .. last, then their
    // deviations.
    void Keyword(const char* key, int first, int last) const {
        if (!(uc.summary_flag && rpa_on)) return;
        rpa << key;
        for (int k = first; k <= last; ++k) rpa << LTCX_Format::Fmt_G(v.V(k), 12, 4);
        rpa << "\nSIGM ";
        for (int k = first; k <= last; ++k) rpa << LTCX_Format::Fmt_G(v.g.Sigma(k), 12, 4);
        rpa << '\n';
    }
    // A series of `groups` rows of six coefficients from slot 14, each group
    // with its keyword lines.
    void Series(const char* list_head, const char* sum_head, int groups) const {
        if (uc.list_flag) out << list_head << '\n';
        if (uc.summary_flag) sum << sum_head << '\n';
        Rows(14, 13 + 6 * groups, 12, 5, true);
        if (uc.summary_flag) sum << " \n";
        for (int r = 0; r < groups; ++r) Keyword("BACK ", 14 + 6 * r, 19 + 6 * r);
    }
};

// Resets a runaway transforming coefficient: the value goes to 0 with a
// deviation of 0.9999, the parameter records it, and the user is told.
void Reset_Transform(Job_State& job, int pattern, int k, const char* name, Global_Changes& g) {
    const std::size_t ix = Pattern_Globals::Index(k, pattern);
    float& value = job.globals.value[ix];
    const float before_cycle = value - g.Shift(k);
    value = 0.0f;
    g.sigma[std::size_t(k - 1)] = 0.9999f;
    if (g.recorded_here[std::size_t(k - 1)]) {
        const int n = job.globals.number[ix];
        job.work.param.VALX(std::size_t(n)) = 0.0f;
        job.work.param.SVALX(std::size_t(n)) = 0.9999f;
        job.work.param.DVX(std::size_t(n - 1)) = -before_cycle;
    }
    const std::string c(name);
    WRITE_MESSAGE(job, " Warning! Background transforming coefficient " + c + " out of range, reset to 0 !");
    job.run.Out(7) << "\n ----> Warning! Background transforming coefficient " << c << " out of range!\n"
                         << "       Program is resetting " << c << " to 0 (s.d. unreliable)\n";
}

}  // namespace

void UPDATE_BACKGROUND(Job_State& job, Update_Cycle& uc, int pattern, Global_Changes& g) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const Global_Values v{job, pattern, g};
    const Background_Lines b{job.run.Out(7), job.run.Out(8), job.run.Out(2), uc, v,
                             job.kvc.Rpa > 0};
    const int kind = p.Nba;
    const bool negative = p.Nba_Sign < 0;

    const bool points = negative ? kind > 5 : kind > 1;
    if (p.Bkg_Refined && points) {
        const char* head = " => Background Parameters (linear interpolation)  ==>";
        if (uc.list_flag) b.out << head << '\n';
        if (uc.summary_flag) b.sum << head << '\n';
        b.Rows(14, 13 + std::min(kind, IBACP), 15, 6, true);
    }

    if (kind == 0 || (negative && (kind == 1 || kind == 3))) {
        const char* head = " => Background Polynomial Parameters ==>";
        if (uc.list_flag) b.out << head << '\n';
        if (uc.summary_flag) b.sum << head << '\n';
        b.Rows(14, kind == 3 ? 25 : 19, 12, 5, true);
        if (uc.summary_flag) b.sum << " \n";
        b.Keyword("BACK ", 14, 19);
        if (kind == 3) b.Keyword("BACK ", 20, 25);
    }
    if (negative && kind == 1) {
        const char* head = " => Background Debye-Parameters ==>";
        if (uc.list_flag) {
            b.out << '\n' << head << "\n\n     Bc       DBc       SBc           d       Dd        Sd\n\n";
            for (int i = 0; i < 6; ++i) b.out << v.VSD(26 + i, 10, 4) << "  " << v.VSD(32 + i, 10, 4) << '\n';
        }
        if (uc.summary_flag) {
            b.sum << '\n' << head << "\n\n      Bc        SBc            d       Sd\n\n";
            for (int i = 0; i < 6; ++i) b.sum << v.VS(26 + i, 10, 4) << "  " << v.VS(32 + i, 10, 4) << '\n';
            b.sum << " \n";
        }
        b.Keyword("BACQ ", 26, 31);
        b.Keyword("BACD ", 32, 37);
    }
    // Every coefficient of a series reaches the keyword file, as it does the
    // listing and the summary.
    if (negative && kind == 4)
        b.Series(" =>  Cosine Fourier Background Parameters ==>", " => Cosine Fourier Background Parameters ==>", 3);
    if (negative && kind == 5)
        b.Series(" =>  Chebychev Polynomials Background Parameters ==>",
                 " => Chebychev Polynomials Background Parameters ==>", 4);

    if (p.MORE == 2 || p.MORE == 3) {
        const char* head = " => Additional background coefficients (linear combination of user-given profiles)";
        if (uc.list_flag) b.out << head << '\n';
        if (uc.summary_flag) b.sum << head << '\n';
        b.Rows(391, 390 + std::clamp(p.Nadd_Back, 0, 10), 15, 6, false);
    }

    if (kind == 1 && !negative) {
        if (v.Refined(Global_Slot::Bck(2)) && std::fabs(v.V(Global_Slot::Bck(2))) > 0.1f)
            Reset_Transform(job, pattern, 16, "c", g);
        if (v.Refined(Global_Slot::Bck(3)) && std::fabs(v.V(Global_Slot::Bck(3))) > 3.0f)
            Reset_Transform(job, pattern, 17, "d", g);
        if (uc.list_flag) {
            b.out << "\n => Background transforming coefficients ==>\n";
            for (int k = 14; k <= 17; ++k) b.out << std::string(10, ' ') << v.VSD(k, 16, 6) << '\n';
        }
        if (uc.summary_flag) {
            b.sum << "\n => Background transforming coefficients  ==>\n\n"
                  << "         a/Sa          b/Sb          c/Sc          d/Sd \n\n";
            for (int k = 14; k <= 17; ++k) b.sum << LTCX_Format::Fmt_F(v.V(k), 14, 5);
            b.sum << '\n';
            for (int k = 14; k <= 17; ++k) b.sum << LTCX_Format::Fmt_F(g.Sigma(k), 14, 5);
            b.sum << "\n \n";
        }
        b.Keyword("BACT ", 14, 17);
    }
}

}  // namespace Korvel
