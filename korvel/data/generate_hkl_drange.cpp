// The reflection list of a single-crystal simulation: the independent
// reflections of a phase between the d limits of pattern 1, their
// satellites, and the same list reversed at the top of the arrays, where
// the single-crystal routines read it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;
namespace Sym = LTCX_Crystallographic_Symmetry;
namespace Refl = LTCX_Reflections_Utilities;

namespace {

[[noreturn]] void Stop(Job_State& job, const std::string& text) {
    STOP_WARNING(job, text, true);
    throw Run_Stop(text);
}

[[noreturn]] void Too_Many(Job_State& job, int k) {
    const int maxr = job.dims.MaxREFLX;
    job.run.Out(7) << " => Phase " << Fmt_I(k, 2) << ": more than " << Fmt_I(maxr, 8)
                         << " reflections (MaxREFLX)\n";
    WRITE_MESSAGE_VALUES(job, " Too many reflections", maxr, 0.0f, 1);
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
    Stop(job, " Too many reflections ");
}

}  // namespace

void GENERATE_HKL_DRANGE(Job_State& job, int limit, int k, const std::optional<Metric3>& UB) {
    const Pattern_Entry& p = job.patt.pattern[0];
    const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(k - 1)];
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(k - 1)];
    const int maxr = job.dims.MaxREFLX;
    std::ostream& out = job.run.Out(7);
    Reflection_Arrays& r = job.work.refl;
    Int_Phase_Data& idata = job.int_data.At(1, k);

    int s0 = 0;
    for (int j = 1; j < k; ++j) s0 += job.data.NREF(j, 1);

    // 1. Range.
    const float lambda = idata.Lambda;
    if (!(lambda > 0.0f))
        Stop(job, " => Phase " + std::to_string(k) + ": no wavelength for the single-crystal reflections ");
    const float thmin = 0.5f * p.Thmin, thmax = 0.5f * p.Thmax;
    float smin = std::max(LTCX_Math_General::Sind(thmin) / lambda, 0.001f);
    float smax = LTCX_Math_General::Sind(thmax) / lambda;
    const float dmax = 0.5f / smin;
    float dmin = 0.5f / smax;
    const float dlim = job.codes.Dlim[std::size_t(k - 1)];
    if (dlim > 0.001f) {
        out << " => Generation of reflections limited by user to d > dmin: " << Fmt_F(dlim, 14, 6) << " Angstroms\n";
        smax = std::min(smax, 0.5f / dlim);
        dmin = 0.5f / smax;
    }

    // 2. Symmetry.
    Sym::Space_Group_Type local;
    // A phase given by its operators: the group they form, not the symbol
    // beside them, which may name another setting or only the Laue class.
    if (codes.Isy == 0 || ph.Operator_Group) {
        local = cr.SpG;
    } else {
        const std::string symbol(LTCX_Text::Trimmed(ph.SpaceGroup_Symbol));
        Sym::Set_SpaceGroup(symbol, local);
        if (Sym::ERR_Symm)
            Stop(job, " => Phase " + std::to_string(k) + ": the space group \"" + symbol +
                          "\" cannot be built: " + std::string(LTCX_Text::Trimmed(Sym::ERR_Symm_Mess)));
    }
    out << "\n => Laue symmetry " << LTCX_Text::Fixed_Text(local.Laue_Class, 5)
        << " will be used to generate HKL for pattern# " << Fmt_I(1, 3) << '\n';

    // 3. Generation. A satellite in range may belong to a node just outside
    // it: with vectors the nodes are generated |k| further on either side,
    // and every candidate is then tested against the range itself.
    const int nvk = ph.Nvk, K = nvk + 1;
    auto kv = [&](int j) {
        return std::size_t(j - 2) < cr.Kvec.size() ? cr.Kvec[std::size_t(j - 2)] : Vec3<float>{0.0f, 0.0f, 0.0f};
    };
    float margin = 0.0f;
    for (int j = 2; j <= K; ++j) margin = std::max(margin, Refl::Hs_R(kv(j), cr.Cell));
    const float from = std::max(smin - margin, 0.0f), to = smax + margin;
    // A range of many times the list is said at once, not after the walk.
    if (Refl::Range_Far_Beyond_Room(from, to, cr.Cell.volume, local.Multiplicity, limit)) Too_Many(job, k);
    std::vector<Refl::Reflect_Type> list(std::size_t(std::max(limit, 0)));
    int num = 0;
    Refl::Hkl_Gen(cr.Cell, local, true, from, to, num, list);
    // A full list would lose the reflections beyond it without a word.
    if (num >= limit) Too_Many(job, k);
    out << " => Reflections generated between S(1/d)min:" << Fmt_F(1.0f / dmax, 8, 4) << " A-1 and S(1/d)max:"
        << Fmt_F(1.0f / dmin, 8, 4) << " A-1\n"
        << " =>                                    dmax:" << Fmt_F_Wide(dmax, 8, 4) << " A   and      dmin:"
        << Fmt_F_Wide(dmin, 8, 4) << " A\n"
        << " => The number of primary reflections generated is: " << Fmt_I(num, 6) << '\n'
        << " => The maximum sinTheta/Lambda (gen.ref.) is: " << Fmt_F(smax, 10, 4) << '\n'
        << " => The wavelength used for getting limits is: " << Fmt_F(lambda, 10, 4) << '\n';

    // 4, 5, 6. Expansion and storing.
    const bool satellites_only = job.phase.In_Pattern(k, 1).Irf == -1;
    int stored = 0;  // vectors in the symmetry table
    const int cap = maxr / 2 - 2;  // the top list needs the same room
    int slot = s0;
    // The symmetry test: a vector is equivalent to a stored one when their
    // orbits under the rotations (no Friedel law) meet, that is when both
    // have the same largest image. The images are keyed on a grid of 1e-3
    // in a table sized once, so each candidate costs one orbit, not a pass
    // over every vector stored before it.
    std::vector<LTCX_Math::Mat3<int>> rotations;
    for (const auto& op : local.SymOp)
        if (std::find(rotations.begin(), rotations.end(), op.Rotation) == rotations.end())
            rotations.push_back(op.Rotation);
    using Key = std::array<std::int64_t, 3>;
    auto orbit_key = [&](const Vec3<float>& H) {
        Key best{INT64_MIN, INT64_MIN, INT64_MIN};
        for (const auto& R : rotations) {
            Key m{};
            for (int c = 0; c < 3; ++c)
                m[std::size_t(c)] = std::llround(1000.0 * (double(H[0]) * R[0][c] + double(H[1]) * R[1][c] + double(H[2]) * R[2][c]));
            best = std::max(best, m);
        }
        return best;
    };
    std::size_t table_size = 16;
    while (nvk > 0 && table_size < 2 * std::size_t(std::max(limit, 0))) table_size *= 2;
    std::vector<Key> table(nvk > 0 ? table_size : 0);
    std::vector<std::uint8_t> used(table.size(), 0);
    auto slot_of = [&](const Key& key) {
        std::uint64_t h = std::uint64_t(key[0]) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(key[1]) * 0xC2B2AE3D27D4EB4Full ^
                          std::uint64_t(key[2]) * 0x165667B19E3779F9ull;
        std::size_t at = std::size_t(h ^ (h >> 29)) & (table.size() - 1);
        while (used[at] && table[at] != key) at = (at + 1) & (table.size() - 1);
        return at;
    };
    auto equivalent = [&](const Vec3<float>& H) { return used[slot_of(orbit_key(H))] != 0; };
    auto remember = [&](const Vec3<float>& H) {
        const Key key = orbit_key(H);
        const std::size_t at = slot_of(key);
        used[at] = 1;
        table[at] = key;
    };
    auto store = [&](const Vec3<float>& H, const std::array<int, 3>& hkl, int vector, int mult, float s) {
        if (slot > cap) Too_Many(job, k);
        const std::size_t i = std::size_t(slot++);
        if (nvk > 0) {
            if (stored >= limit) Too_Many(job, k);
            ++stored;
            remember(H);
        }
        r.IREFS(i, 0) = Reflection_Code(hkl[0], hkl[1], hkl[2], 1, k);
        r.MLT(i, 0) = mult;
        r.IHKL(i, 0) = vector;
        // Column 1 is the cluster factor of a single reflection; column 3 unused here.
        r.REFS(i, 0, 0) = 1.0f;
        r.REFS(i, 2, 0) = 0.0f;
        r.REFS(i, 3, 0) = s;
        r.REFS(i, 1, 0) = s * lambda > 1.0f ? 180.0f : 2.0f * LTCX_Math_General::Asind_sp(s * lambda);
        float gam = 1.0f;
        if (UB) {
            const Metric3& U = *UB;
            float v[3];
            for (int a = 0; a < 3; ++a)
                v[a] = U[std::size_t(a)][0] * H[0] + U[std::size_t(a)][1] * H[1] + U[std::size_t(a)][2] * H[2];
            const float v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            gam = v2 > 0.0f ? 1.0f - v[2] * v[2] / v2 : 1.0f;
        }
        r.GAM(i, 0) = gam;
    };
    bool origin_done = false;
    for (int e = 0; e < num; ++e) {
        const Refl::Reflect_Type& entry = list[std::size_t(e)];
        const auto& h = entry.H;
        if (std::abs(h[0]) > 127 || std::abs(h[1]) > 127 || std::abs(h[2]) > 127) continue;
        if (nvk > 0 && !origin_done) {
            origin_done = true;
            for (int j = 2; j <= K; ++j) {
                const Vec3<float> H = kv(j);
                if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) < 1.0e-5f) continue;
                store(H, {0, 0, 0}, j - 1, ph.Nvk_Sign == "Y" ? 1 : 2, Refl::Hs_R(H, cr.Cell));
            }
        }
        auto candidate = [&](int sign, int j) {
            const std::array<int, 3> hkl{sign * h[0], sign * h[1], sign * h[2]};
            Vec3<float> H{float(hkl[0]), float(hkl[1]), float(hkl[2])};
            if (j >= 2) {
                const Vec3<float> v = kv(j);
                for (int a = 0; a < 3; ++a) H[std::size_t(a)] += v[std::size_t(a)];
            }
            if (nvk > 0 && stored > 0 && equivalent(H)) return;
            const float s = Refl::Hs_R(H, cr.Cell);
            if (s > smax || s < smin) return;
            if (j == 1 && satellites_only) return;
            store(H, hkl, j - 1, entry.Mult, s);
        };
        for (int j = 1; j <= K; ++j) candidate(1, j);
        // Every entry, not only those with a zero index: -H + k of a general
        // reflection is a satellite of its own unless symmetry relates it.
        for (int j = 2; j <= K && nvk > 0; ++j) candidate(-1, j);
    }

    // 7. End.
    const int N = slot - s0;
    job.data.NREF(k, 1) = N;
    SORT_REFLECTIONS(job, 1, maxr, k);
    for (int u = 0; u < N; ++u) {
        const std::size_t from = std::size_t(s0 + u), to = std::size_t(maxr - s0 - u - 1);
        r.IREFS(to, 0) = r.IREFS(from, 0);
        for (std::size_t c = 0; c < 4; ++c) r.REFS(to, c, 0) = r.REFS(from, c, 0);
        r.IHKL(to, 0) = r.IHKL(from, 0);
        r.GAM(to, 0) = r.GAM(from, 0);
        r.ICOD(to, 0) = 1;
        r.SIGM(to, 0) = 0.1f;
    }
    out << " => The final number of reflections is: " << Fmt_I(N, 6) << '\n';
    idata.Nref = N;
    idata.Nobs = N;
    idata.SumF2 = idata.SumF2w = idata.SumF = 1.0f;
}

}  // namespace Korvel
