// The magnetic structure factors of a phase with explicit magnetic
// symmetry (.mstf) and its merged magnetic reflection list on the .hkl file.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "magnetic_output/magnetic_output.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/data_tables.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Fmt_I;

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// Read access to the reflections of pattern n, which fill one column of the work arrays.
// Reflection numbers r count from 1 and are shifted here, while the component i of M counts from
// 0. The view holds a reference, so it must not outlive the job, and it checks no bounds: the
// caller keeps r within the filled rows.
struct Reflection_View {
    const Job_State& job;
    int n;
    std::size_t col() const { return std::size_t(n - 1); }
    Reflection_Identity Id(int r) const {
        // The sign of the stored code is dropped before unpacking, so a negative code gives the
        // same phase and indices as its positive twin.
        return Unpack_IREFS(std::llabs(job.work.refl.IREFS(std::size_t(r - 1), col())));
    }
    float FF(int r) const { return job.work.refl.FF(std::size_t(r - 1), col()); }
    float BSFA(int r) const { return job.work.refl.BSFA(std::size_t(r - 1), col()); }
    int MLT(int r) const { return job.work.refl.MLT(std::size_t(r - 1), col()); }
    int IHKL(int r) const { return job.work.refl.IHKL(std::size_t(r - 1), col()); }
    float Pos(int r) const { return job.work.refl.REFS(std::size_t(r - 1), 1, col()); }
    float D(int r) const { return job.work.refl.REFS(std::size_t(r - 1), 3, col()); }
    std::complex<float> M(int i, int r) const { return job.work.refl.Mhv(std::size_t(i), std::size_t(r - 1), col()); }
};

}  // namespace

// Returns the part of M perpendicular to the scattering vector. With a cubic cell of edge 4, H =
// (0,0,2) and d = 2, q is (0,0,0.25); M = (1,0,3) gives m = (0.25,0,0.75) and P = 3, so the z part
// cancels (0.75 - 3 * 0.25) and the result is (1,0,0).
Vec3_Complex Magnetic_Interaction_Vector(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::array<float, 3>& H,
                                         float d, const Vec3_Complex& M) {
    // q: the unit scattering vector in direct-lattice components; m: M in
    // fractional components; Mp = M - (m . d H) q, back along the axes.
    std::array<float, 3> q{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[std::size_t(i)] += cell.GR[i][j] * d * H[std::size_t(j)];
    Vec3_Complex m{}, mp{};
    std::complex<float> P{};
    // d H is the unit vector in reciprocal components, so its product with the direct components m
    // needs no metric. P must be complete before the subtraction starts, hence two loops.
    for (int i = 0; i < 3; ++i) {
        m[std::size_t(i)] = M[std::size_t(i)] / cell.lengths[i];
        P += m[std::size_t(i)] * d * H[std::size_t(i)];
    }
    for (int i = 0; i < 3; ++i) mp[std::size_t(i)] = (m[std::size_t(i)] - P * q[std::size_t(i)]) * cell.lengths[i];
    return mp;
}

std::vector<Merged_Magnetic_Reflection> Merge_Magnetic_Reflections(const std::vector<Magnetic_Reflection>& in) {
    std::vector<Magnetic_Reflection> L;
    for (const auto& r : in)
        if (r.FF >= 0.001f) L.push_back(r);
    // Runs within 0.001 of their first position, each by decreasing FF.
    for (std::size_t first = 0; first < L.size();) {
        // The distance is taken from the first member and not from the previous one, so a chain of
        // small steps cannot stretch a run without limit.
        std::size_t last = first + 1;
        while (last < L.size() && std::fabs(L[last].pos - L[first].pos) <= 0.001f) ++last;
        std::stable_sort(L.begin() + std::ptrdiff_t(first), L.begin() + std::ptrdiff_t(last),
                         [](const Magnetic_Reflection& a, const Magnetic_Reflection& b) { return a.FF > b.FF; });
        first = last;
    }
    std::vector<Merged_Magnetic_Reflection> out;
    float calc = 0.0f, obs = 0.0f;
    int count = 0;
    for (std::size_t e = 0; e < L.size(); ++e) {
        calc += L[e].FF;
        obs += L[e].BSFA;
        ++count;
        bool close = e + 1 == L.size();
        if (!close) {
            const auto& nx = L[e + 1];
            // The group ends where the next position is higher by 0.001 or the two FF differ by
            // 0.1 percent of their mean. The position difference is signed because the sort by FF
            // may put a slightly lower position next, which must not end the group. The threshold
            // on FF above keeps the denominator positive.
            close = nx.pos - L[e].pos >= 0.001f || 200.0f * std::fabs(L[e].FF - nx.FF) / (nx.FF + L[e].FF) >= 0.1f;
        }
        if (!close) continue;
        // The last member stands for the group: its indices, position and d are printed, and its
        // MLT is multiplied by the number of members. The sums and the count then start afresh.
        out.push_back({L[e], calc, obs, count * L[e].MLT, false});
        calc = obs = 0.0f;
        count = 0;
    }
    return out;
}

// Gathers the reflections of phase ph in pattern n once and uses the list twice: unmerged for the
// .mstf file, merged for the list on channel 16. Phase numbers outside 1 to NPHT and pattern
// numbers below 1 leave without output.
void WRITE_MSTF(Job_State& job, int n, int ph) {
    if (n < 1 || ph < 1 || ph > NPHT) return;
    const auto& pe = job.phase.phase[std::size_t(ph - 1)];
    const auto& cr = job.crystal.phase[std::size_t(ph - 1)];
    const auto& code = job.stfac.phase[std::size_t(ph - 1)];
    const Reflection_View v{job, n};
    int nref = 0;
    // The column holds the reflections of all phases together, so the counts of all phases are
    // added and the phase is picked by identity in the loop. The cap keeps r inside the allocated
    // rows.
    for (int j = 1; j <= NPHT; ++j) nref += job.data.NREF(j, n);
    nref = std::min<int>(nref, int(job.work.refl.FF.extent[0]));
    const int nk = pe.Nvk;
    std::vector<Magnetic_Reflection> list;
    for (int r = 1; r <= nref; ++r) {
        const Reflection_Identity id = v.Id(r);
        if (id.phase != ph) continue;
        Magnetic_Reflection m;
        m.h = id.h, m.k = id.k, m.l = id.l;
        m.n = nk != 0 ? v.IHKL(r) : 0;
        m.H = {float(id.h), float(id.k), float(id.l)};
        // H becomes hkl plus the propagation vector: (1,0,0) with the vector (0.5,0,0) gives
        // (1.5,0,0). A number that points to no stored vector leaves H at the plain indices.
        if (m.n >= 1 && std::size_t(m.n) <= cr.Kvec.size())
            for (int c = 0; c < 3; ++c) m.H[std::size_t(c)] += cr.Kvec[std::size_t(m.n - 1)][c];
        m.FF = v.FF(r), m.BSFA = v.BSFA(r), m.MLT = v.MLT(r), m.pos = v.Pos(r), m.d = v.D(r);
        if (!job.work.refl.Mhv.data.empty())
            for (int c = 0; c < 3; ++c) m.M[std::size_t(c)] = v.M(c, r);
        list.push_back(m);
    }
    const std::string code_name = Trim(job.shell.CODEFIL[0]);

    if (pe.Save_Mag_Strf) {
        // The numbers without blanks; the job's folder keeps its own.
        const std::string name = code_name + "_ph" + std::to_string(ph) + "_pat" + std::to_string(n) + ".mstf";
        std::ostringstream f;
        f << "   Magnetic structure factor and Magnetic Interaction vector from Korvel  \n"
          << "   They are calculated per a volume corresponding to the conventional crystallographic cell\n\n"
          << "                                                  Real-Magnetic Structure Factor      Imag-Magnetic "
             "Structure Factor       Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector\n"
          << "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         MIy    "
             "     MIz           MpRx        MpRy        MpRz        MpIx        MpIy        MpIz        d-spacing\n";
        // Every gathered reflection is written here, the weak ones included; the FF threshold
        // applies to the merged list alone.
        for (const auto& m : list) {
            const Vec3_Complex mp = Magnetic_Interaction_Vector(cr.Cell, m.H, m.d, m.M);
            f << Fmt_I(m.h, 4) << Fmt_I(m.k, 4) << Fmt_I(m.l, 4) << Fmt_I(m.n, 4) << "  ";
            for (float x : m.H) f << Fmt_F(x, 9, 4);
            for (const auto& c : m.M) f << Fmt_F(c.real(), 12, 5);
            for (const auto& c : m.M) f << Fmt_F(c.imag(), 12, 5);
            f << "  ";
            for (const auto& c : mp) f << Fmt_F(c.real(), 12, 5);
            for (const auto& c : mp) f << Fmt_F(c.imag(), 12, 5);
            f << "  " << Fmt_F(m.d, 12, 5) << '\n';
        }
        // A file that cannot be written is named; the rest goes on.
        Write_Run_Output(job, name, f.str());
    }

    // These cases get no merged list. The test stands after the .mstf block, so that file is still
    // written for them.
    const bool combined = (std::abs(code.Jbt) == 10 && code.Isy == 2) || code.Jbt == -6 || std::abs(code.Jbt) == 7;
    if (combined) return;
    auto merged = Merge_Magnetic_Reflections(list);
    const auto& pf = job.patt.pattern[std::size_t(n - 1)];
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)];
    double sum_diff = 0.0, sum_obs = 0.0;
    for (auto& m : merged) {
        const float x = m.rep.pos + zero;
        // The limits themselves count as outside the range, whereas the ends of an excluded region
        // belong to the region. The negated form also puts a position that is not a number
        // outside.
        bool out = !(x > pf.Thmin && x < pf.Thmax);
        for (int k = 0; k < std::min(pf.Nex, int(pf.Exc_Low.size())) && !out; ++k)
            out = x >= pf.Exc_Low[std::size_t(k)] && x <= pf.Exc_High[std::size_t(k)];
        // An excluded reflection keeps its row in the file, with a remark, but adds nothing to
        // either sum.
        m.excluded = out;
        if (out) continue;
        sum_diff += std::fabs(m.calc - m.obs);
        sum_obs += m.obs;
    }
    // Without observed intensity the divisor becomes 1, so a list with every reflection excluded
    // gives RF2 = 0. Otherwise observed 100 and 50 against calculated 90 and 55 give 100 * 15 /
    // 150 = 10.
    if (sum_obs < 1e-20) sum_obs = 1.0;
    const float rf2 = float(100.0 * sum_diff / sum_obs);

    // The file is opened by code 10 but written and closed as channel 16. The error flag is tested
    // before the stream is used, and again after closing.
    OPEN_RUN_FILE(job, 10, n, ph);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    std::ostream& f = job.run.files.Out(16);
    f << "! Phase No.: " << Fmt_I(ph, 3) << ' ' << LTCX_Text::Fixed_Text(pe.Name, 30) << '\n';
    f << Fmt_I(long(merged.size()), 8) << Fmt_I(job.data.pattern[std::size_t(n - 1)].NUMOR, 8)
      << Fmt_F(job.setup.pattern[std::size_t(n - 1)].SAMPLE_TEMP, 8, 2) << " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = "
      << Fmt_F(rf2, 6, 2) << '\n';
    // The blank text is as long as the remark, 17 characters, so all rows keep the same width.
    const std::string excluded = "Excluded from RF2", blank(17, ' ');
    if (nk == 0) {
        f << "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing\n";
        for (const auto& m : merged)
            f << Fmt_I(m.rep.h, 4) << Fmt_I(m.rep.k, 4) << Fmt_I(m.rep.l, 4) << Fmt_I(m.mult, 5) << Fmt_F_Figures(m.obs, 14, 3)
              << Fmt_F_Figures(m.calc, 14, 3) << Fmt_F(m.rep.d, 12, 5) << "   " << (m.excluded ? excluded : blank) << '\n';
    } else {
        f << " Number of propagation vectors:" << Fmt_I(nk, 3) << "\n          Kx        Ky        Kz \n";
        for (int q = 1; q <= nk && std::size_t(q) <= cr.Kvec.size(); ++q) {
            f << Fmt_I(q, 3) << "  ";
            for (int c = 0; c < 3; ++c) f << Fmt_F(cr.Kvec[std::size_t(q - 1)][c], 10, 5);
            f << '\n';
        }
        f << "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing\n";
        for (const auto& m : merged) {
            f << Fmt_I(m.rep.h, 4) << Fmt_I(m.rep.k, 4) << Fmt_I(m.rep.l, 4) << Fmt_I(m.rep.n, 4) << Fmt_I(m.mult, 5)
              << Fmt_F_Figures(m.obs, 14, 3) << Fmt_F_Figures(m.calc, 14, 3) << "  ";
            for (float x : m.rep.H) f << Fmt_F(x, 8, 4);
            f << Fmt_F(m.rep.d, 12, 5) << "   " << (m.excluded ? excluded : blank) << '\n';
        }
    }
    CLOSE_RUN_FILE(job, 16);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace Korvel
