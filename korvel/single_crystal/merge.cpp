// Merging of equivalent reflections of the final output.
#include "single_crystal/merge.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "crystal/cell.hpp"
#include "crystal/reflections.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/number_text.hpp"
#include "single_crystal/int_file_writer.hpp"
#include "single_crystal/intint.hpp"
#include "state/cycle_access.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_report.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using Cycle_Access::Phase_Param;

using LTCX_Format::Fmt_F;
// The files read back by their columns: a large value gives up decimals.
using LTCX_String_Utilities::Fixed_Field_Text;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

// Groups reflections that count as the same, averages each group, and writes a report and a list
// of the unique reflections. Two entry routines fill the Merge_Item list, one from a Fourier text
// file and one from the job's reflection arrays, and each passes its own equivalence test to
// Merge_Equivalents. Merge_Report turns the returned groups into text, and Write_Whole stores it.
// Groups refer to the sorted items by positions counted from 1, and the item at a group's ini
// supplies its indices and calculated values. The averaging divides by sigma squared, so both
// entry routines must deliver positive sigmas.
Merge_Result Merge_Equivalents(std::vector<Merge_Item> items,
                               const std::function<bool(const Merge_Item&, const Merge_Item&)>& equivalent) {
    Merge_Result m;
    std::stable_sort(items.begin(), items.end(), [](const Merge_Item& x, const Merge_Item& y) { return x.s < y.s; });
    m.sorted = std::move(items);
    const auto& L = m.sorted;
    const int N = int(L.size());
    // Holds, for each position from 1, the ini of the group that took it, or 0 while it is free.
    // Slot 0 stays unused.
    std::vector<int> marker(std::size_t(N) + 1, 0);
    double sum_sigma = 0.0, SF = 0.0, SA = 0.0, SWD = 0.0, SWF = 0.0;
    for (int i = 1; i <= N; ++i) {
        if (marker[std::size_t(i)] != 0) continue;
        Merge_Group g;
        marker[std::size_t(i)] = i;
        g.ini = g.fin = i;
        g.members.push_back(i);
        const Merge_Item& first = L[std::size_t(i - 1)];
        for (int j = i + 1; j <= N; ++j) {
            const Merge_Item& c = L[std::size_t(j - 1)];
            // The sort lets the scan stop here. Measuring from the first member, not the previous
            // one, bounds the group's width: with s = 0.100000, 0.100008 and 0.100016 the third
            // lies 1.6e-5 from the first and opens a group of its own.
            if (std::abs(c.s - first.s) > 1e-5) break;
            // A candidate another group holds already is not counted twice.
            if (marker[std::size_t(j)] != 0 || !equivalent(first, c)) continue;
            marker[std::size_t(j)] = i;
            // Members need not be adjacent: a position between ini and fin may belong to another
            // group of nearly equal s, so loops over a group must use members and not the range
            // ini to fin.
            g.fin = j;
            g.members.push_back(j);
        }
        g.neqv = int(g.members.size());
        double W = 0.0, mean = 0.0, S = 0.0;
        for (int p : g.members) W += 1.0 / (L[std::size_t(p - 1)].sigma * L[std::size_t(p - 1)].sigma);
        for (int p : g.members) {
            const Merge_Item& r = L[std::size_t(p - 1)];
            mean += r.F / (r.sigma * r.sigma) / W;
            S += r.sigma;
        }
        double V = 0.0;
        for (int p : g.members) {
            const Merge_Item& r = L[std::size_t(p - 1)];
            V += (mean - r.F) * (mean - r.F) / (r.sigma * r.sigma) / W;
        }
        g.mean = mean;
        // The larger of the spread and the scaled sum of sigmas wins. For F = 100 and 104, both
        // with sigma 2: W = 0.5, mean = 102, V = 4, S = 4, so sigma = max(2, 4/1) = 4. A lone
        // reflection has V = 0 and keeps its own sigma.
        g.sigma = std::max(std::sqrt(V), S / std::max(1, g.neqv - 1));
        sum_sigma += g.sigma;
        // Groups of one have no deviation from their mean; leaving them out keeps their F from
        // enlarging the denominators and lowering both R values.
        if (g.neqv >= 2) {
            for (int p : g.members) {
                const Merge_Item& r = L[std::size_t(p - 1)];
                const double d = mean - r.F;
                ++m.n_equivalent;
                SF += r.F;
                SA += std::abs(d);
                SWD += (d / r.sigma) * (d / r.sigma) / W;
                SWF += (r.F / r.sigma) * (r.F / r.sigma) / W;
            }
        }
        m.groups.push_back(std::move(g));
    }
    // The floor of 1 gives 0 instead of a division by zero when no group has two members. The pair
    // 100 and 104 gives SA = 4 and SF = 204, so R is 1.96 %.
    m.R_internal = 100.0 * SA / std::max(1.0, SF);
    m.R_weighted = 100.0 * std::sqrt(SWD / std::max(1.0, SWF));
    // This mean runs over all groups, those of a single reflection included, unlike the two R
    // values above.
    m.mean_sigma = m.groups.empty() ? 0.0 : sum_sigma / double(m.groups.size());
    return m;
}

std::string Merge_Report(const Merge_Result& m, bool magnetic, int nvk, const std::string& group_text,
                         const std::vector<std::array<float, 3>>& kvec, double rf) {
    std::string t = " DATA REDUCTION FILE \n\n" + group_text;
    t += "\n    DETAILED TREATMENT OF REFLECTIONS\n    =================================\n\n";
    // Column headings and rows both branch on this flag, so a layout change has to be made in both
    // places.
    const bool vk = magnetic && nvk != 0;
    if (!magnetic)
        t += "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda\n";
    else if (!vk)
        t += "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda\n";
    else
        t += "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda\n";
    auto hkl = [](const Merge_Item& r) { return Fmt_I(r.hkl[0], 4) + Fmt_I(r.hkl[1], 4) + Fmt_I(r.hkl[2], 4); };
    for (const Merge_Group& g : m.groups) {
        for (int p : g.members) {
            const Merge_Item& r = m.sorted[std::size_t(p - 1)];
            // The first column differs by kind: a magnetic row repeats its group's ini, a Fourier
            // row shows the reflection's own sorted position.
            t += Fmt_I(magnetic ? g.ini : p, 5) + hkl(r) + (vk ? Fmt_I(r.ivk, 3) : "") + Fmt_X(18) + Fmt_F(r.F, 12, 3) +
                 Fmt_F(r.sigma, 12, 3) + Fmt_X(12) + Fmt_F(r.s, 10, 4) + "\n";
        }
        const Merge_Item& f = m.sorted[std::size_t(g.ini - 1)];
        t += "   =>" + hkl(f) + (vk ? Fmt_I(f.ivk, 3) : "") + Fmt_I(g.neqv, 6) + Fmt_I(g.ini, 6) + Fmt_I(g.fin, 6) +
             Fmt_F(g.mean, 12, 3) + Fmt_F(g.sigma, 12, 3) + "\n\n";
    }
    t += "\n  FINAL LIST OF UNIQUE REFLECTIONS\n  ================================\n\n";
    if (!magnetic)
        t += "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda\n";
    else if (!vk)
        t += "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda\n";
    else
        t += "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L     h1      h2      h3\n";
    for (const Merge_Group& g : m.groups) {
        const Merge_Item& f = m.sorted[std::size_t(g.ini - 1)];
        if (!magnetic) {
            t += hkl(f) + Fmt_F(g.mean, 14, 8) + Fmt_F(g.sigma, 14, 8) + Fmt_F(f.a, 14, 8) + Fmt_F(f.b, 14, 8) +
                 Fmt_F(f.s, 14, 8) + "\n";
        } else if (!vk) {
            t += hkl(f) + Fmt_F(g.mean, 13, 4) + Fmt_F(g.sigma, 13, 4) + Fmt_I(f.cod, 3) + Fmt_F(f.a, 8, 4) +
                 Fmt_F(f.s, 8, 4) + "\n";
        } else {
            std::array<float, 3> v{};
            // ivk counts from 1. With 0, or a number beyond the list, the shift stays zero and the
            // plain indices are printed.
            if (f.ivk > 0 && std::size_t(f.ivk) <= kvec.size()) v = kvec[std::size_t(f.ivk - 1)];
            t += hkl(f) + Fmt_I(f.ivk, 4) + Fmt_F(g.mean, 13, 4) + Fmt_F(g.sigma, 13, 4) + Fmt_I(f.cod, 3) +
                 Fmt_F(f.a, 10, 4) + Fmt_F(f.s, 10, 4);
            // Shows the indices with the propagation vector added: h = 1 with a first component of
            // 0.5 prints as 1.50.
            for (int q = 0; q < 3; ++q) t += Fmt_F(f.hkl[std::size_t(q)] + v[std::size_t(q)], 8, 2);
            t += "\n";
        }
    }
    t += "\n => Number of reflections read               : " + Fmt_I(int(m.sorted.size()), 6) +
         "\n => Number of valid independent   reflections: " + Fmt_I(int(m.groups.size()), 6) +
         "\n => Number of equivalent          reflections: " + Fmt_I(m.n_equivalent, 6) +
         "\n => R-internal for equivalent reflections (%): " + Fmt_F(m.R_internal, 6, 2) +
         "\n => R-weighted for equivalent reflections (%): " + Fmt_F(m.R_weighted, 6, 2) +
         "\n => Average sigfob  equivalent reflections   : " + Fmt_F(m.mean_sigma, 6, 2) + "\n";
    if (magnetic) t += " => RF-factor (obs-calc) after averaging     : " + Fmt_F(rf, 6, 2) + "\n";
    return t;
}

namespace {

// Returns true only after the commit has succeeded; a failure to open or to commit leaves its
// reason in error for the caller to report.
bool Write_Whole(Job_State& job, const std::string& name, const std::string& text, std::string& error) {
    LTCX_Files::Output_File f(LTCX_Files::To_Path(name));
    if (!f) {
        error = f.Error();
        return false;
    }
    f.Stream() << text;
    if (!Commit_Run_Output(job, f)) {
        error = f.Error();
        return false;
    }
    return true;
}

std::string Code(const Job_State& job) { return std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])); }

}  // namespace

bool MERGE_FOURIER_REFLECTIONS(Job_State& job, const std::string& fourier, int phase, std::string& error) {
    std::ifstream in(fourier);
    if (!in) {
        error = " => The Fourier file cannot be read: " + fourier;
        return false;
    }
    std::vector<Merge_Item> items;
    int line_no = 0;
    // A record cut short, a value left out, or a number run over its
    // columns, reads in pieces.
    LTCX_Format::Record_Check check("(3i4,5f14.6)", 8);
    for (std::string l; LTCX_Lines::Get_Line(in, l);) {
        // Counted before blank and '!' lines are skipped, so the number in an error message
        // matches the line in the file.
        ++line_no;
        // The blank test must come first, since it keeps l[0] from being read on an empty line.
        // Skipped lines are not carried into the list that later replaces the file.
        if (LTCX_Text::Trimmed(l).empty() || l[0] == '!') continue;
        Merge_Item r;
        double v[5] = {};
        std::string why;
        const bool ok = LTCX_Format::Read_Formatted(l, "(3i4,5f14.6)", why, r.hkl[0], r.hkl[1], r.hkl[2], v[0], v[1],
                                                    v[2], v[3], v[4]);
        const std::string damage = ok ? check(l, in.eof()) : std::string();
        // Written as a negated comparison so that a NaN sigma is refused along with zero and
        // negative ones. One bad record ends the merge before anything is written.
        if (!ok || !(v[3] > 0.0) || !damage.empty()) {
            error = " => Unreadable Fourier record (or sigma not positive) in " + fourier + " line " +
                    std::to_string(line_no) + (ok ? damage.empty() ? "" : ": " + damage : ": " + why);
            return false;
        }
        r.a = v[0];
        r.b = v[1];
        r.F = v[2];
        r.sigma = v[3];
        r.s = v[4];
        items.push_back(r);
    }
    // Releases the file before the last step writes to the same name.
    in.close();
    const auto& g = job.crystal.phase[std::size_t(phase - 1)].SpG;
    // Friedel's law holds for neutron data; X-ray data (Job 0 of pattern 1)
    // keep anomalous pairs apart. Decided for each job.
    const bool friedel = job.patt.pattern[0].Job != 0;
    const Merge_Result m = Merge_Equivalents(std::move(items), [&](const Merge_Item& x, const Merge_Item& y) {
        return LTCX_Reflections_Utilities::Hkl_Equivi({x.hkl[0], x.hkl[1], x.hkl[2]}, {y.hkl[0], y.hkl[1], y.hkl[2]}, g,
                                                      friedel);
    });
    std::ostringstream head;
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(g, head, true);
    LTCX_Crystal_Metrics::Write_Crystal_Cell(job.crystal.phase[std::size_t(phase - 1)].Cell, head);
    // The report goes first: if it cannot be written, the Fourier file keeps its original records.
    if (!Write_Whole(job, Code(job) + ".mrg", Merge_Report(m, false, 0, head.str(), {}, 0.0), error)) return false;
    std::string unique;
    for (const Merge_Group& gr : m.groups) {
        const Merge_Item& f = m.sorted[std::size_t(gr.ini - 1)];
        // A row holds the indices and three values, the merged mean first, then a and b of the
        // first member. This is not the five-value layout read above.
        unique += Fmt_I(f.hkl[0], 4) + Fmt_I(f.hkl[1], 4) + Fmt_I(f.hkl[2], 4) + Fixed_Field_Text(gr.mean, 14, 8) +
                  Fixed_Field_Text(f.a, 14, 8) + Fixed_Field_Text(f.b, 12, 4) + "\n";
    }
    return Write_Whole(job, fourier, unique, error);
}

void MERGE_MAG_REFLECTIONS(Job_State& job, int n, int k, float& rf) {
    // Set at once so that the caller gets a defined value whatever follows.
    rf = 0.0f;
    const Int_Slots sl = Intint_Slots(job, n, k);
    const auto& R = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    const int nvk = job.phase.phase[std::size_t(k - 1)].Nvk;
    std::vector<Merge_Item> items;
    // Rows are taken downward from the top slot: top = 10 and count = 3 reads rows 10, 9 and 8.
    // The second condition stops at row 1.
    for (int i = 0; i < sl.count && sl.top - i >= 1; ++i) {
        const int r = sl.top - i;
        const std::size_t row = std::size_t(r - 1);
        const int code = R.ICOD(row, col);
        // A reflection without a scale of its own has no calculated intensity.
        if (code <= 0) continue;
        const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
        Merge_Item it;
        it.hkl = {id.h, id.k, id.l};
        it.ivk = nvk != 0 ? R.IHKL(row, col) : 0;
        it.cod = code;
        it.F = R.FOBS(row, col);
        // Only a deviation of no size is replaced: one of any size (F^2 in
        // a small unit) keeps its weight.
        it.sigma = R.SIGM(row, col) > 0.0f ? R.SIGM(row, col) : 1.0e-5f;
        it.s = R.REFS(row, 3, col);
        // Calculated intensity on the observed scale, which serves both as the equivalence test
        // and as the reference for rf. Codes above 24 use table entry 24; the test above has
        // already excluded codes below 1.
        it.a = double(R.FF(row, col)) * R.CORR(row, col) * Phase_Param(job, k, SCALE_CODE_TABLE[std::size_t(std::min(code, 24))], n);
        items.push_back(it);
    }
    // The indices are not compared: reflections within the s tolerance join when their calculated
    // intensities differ by less than 1e-4, an absolute limit that does not grow with the
    // intensity.
    const Merge_Result m = Merge_Equivalents(
        std::move(items), [](const Merge_Item& x, const Merge_Item& y) { return std::abs(y.a - x.a) < 1e-4; });
    double RA = 0.0, RB = 0.0;
    for (const Merge_Group& g : m.groups) {
        RA += std::abs(g.mean - m.sorted[std::size_t(g.ini - 1)].a);
        RB += g.mean;
    }
    // Means 100 and 50 against calculated 98 and 53 give RA = 5 and RB = 150, so rf = 3.33. The
    // floor on RB yields 0 when there are no groups.
    rf = float(100.0 * RA / std::max(RB, 1e-4));
    std::vector<std::array<float, 3>> kv;
    for (const auto& v : job.crystal.phase[std::size_t(k - 1)].Kvec) kv.push_back({v[0], v[1], v[2]});
    const std::string stem = Code(job) + "_" + std::to_string(k) + "_" + std::to_string(n);
    std::string error;
    // rf is already final here, so it stays valid for the caller even if the write fails; the
    // merged intensity file is then not attempted.
    if (!Write_Whole(job, stem + ".mrg", Merge_Report(m, true, nvk, "", kv, rf), error)) {
        STOP_WARNING(job, error, false);
        return;
    }
    std::string t = Int_File_Head(job, n, k);
    for (const Merge_Group& g : m.groups) {
        const Merge_Item& f = m.sorted[std::size_t(g.ini - 1)];
        // Groups with a calculated intensity of 0.01 or less, or NaN, are left out of the merged
        // file, though the report lists them and rf counts them.
        if (!(f.a > 0.01)) continue;
        t += Fmt_I(f.hkl[0], 4) + Fmt_I(f.hkl[1], 4) + Fmt_I(f.hkl[2], 4);
        if (nvk != 0) {
            std::array<float, 3> v{};
            if (f.ivk > 0 && std::size_t(f.ivk) <= kv.size()) v = kv[std::size_t(f.ivk - 1)];
            // The calculated intensity gets two decimals in this layout and four in the one
            // without propagation vectors; the widths must stay fixed because the file is read
            // back by columns.
            t += Fmt_I(f.ivk, 4) + Fixed_Field_Text(g.mean, 13, 4, 5) + Fixed_Field_Text(g.sigma, 13, 4, 5) +
                 Fmt_I(f.cod, 3) + Fixed_Field_Text(f.a, 8, 2) + Fmt_F(f.s, 8, 4);
            for (int q = 0; q < 3; ++q) t += Fmt_F(f.hkl[std::size_t(q)] + v[std::size_t(q)], 8, 2);
        } else {
            t += Fixed_Field_Text(g.mean, 13, 4, 5) + Fixed_Field_Text(g.sigma, 13, 4, 5) + Fmt_I(f.cod, 3) +
                 Fixed_Field_Text(f.a, 8, 4) + Fmt_F(f.s, 8, 4);
        }
        t += "\n";
    }
    if (!Write_Whole(job, stem + "_merged.int", t, error)) STOP_WARNING(job, error, false);
}

}  // namespace Korvel
