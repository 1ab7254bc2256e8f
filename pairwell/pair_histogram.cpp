// The accepted pairs packed into keys and grouped by kind and distance, and
// the pairs file.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <omp.h>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "pairwell/output.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

std::vector<std::array<int, 4>> Decode_Pair_Keys(const std::vector<Pair_Key>& keys) {
    std::vector<std::array<int, 4>> out(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) out[k] = Decode_Pair_Key(keys[k]);
    return out;
}

void Pack_Pair_Keys(std::vector<Pair_Key>& keys, const std::vector<int>& j, const std::vector<int>& i,
                    const std::vector<int>& t, const std::vector<int>& fourth) {
    if (j.empty()) return;
    const std::size_t n = std::min({j.size(), i.size(), t.size(), fourth.size()});
    keys.resize(n);
    for (std::size_t k = 0; k < n; ++k) keys[k] = Pack_Pair_Key(j[k], i[k], t[k], fourth[k]);
}

namespace {

// The order of increasing distance, equal distances in list order, and the
// keys in that order: a stable radix sort on the bits of the distances
// (none negative), three passes of 11 bits, each pass by chunks of the list
// on the threads (a chunk's digits placed after those of the chunks before
// it). One parallel region, two barriers a pass. True when every number
// fits its key field.
bool Order_By_Distance(std::vector<Accepted_Pair>& pairs, Job::Work_Buffers& work, int threads,
                       std::vector<Pair_Key>& keys, const std::vector<std::vector<Accepted_Pair>>* lists, int n_lists) {
    // The lists joined into `pairs`: where each begins.
    std::vector<std::size_t> offset(std::size_t(n_lists) + 1, 0);
    for (int t = 0; t < n_lists; ++t) offset[std::size_t(t) + 1] = offset[std::size_t(t)] + (*lists)[std::size_t(t)].size();
    if (lists) pairs.resize(offset.back());
    const long n = long(pairs.size());
    const int T = n > 200000 ? std::max(threads, 1) : 1;
    constexpr int Passes = 3, Digits = 2048;
    work.Sort_A.resize(std::size_t(n));
    work.Sort_B.resize(std::size_t(n));
    work.Packed.resize(std::size_t(n));
    work.Order.resize(std::size_t(n));
    keys.resize(std::size_t(n));
    std::vector<std::array<long, Digits>> counts(static_cast<std::size_t>(Passes * T));
    bool fits = true;
#pragma omp parallel num_threads(T) if (T > 1) reduction(&& : fits)
    {
        const int c = T > 1 ? omp_get_thread_num() : 0;
        const long lo = n * c / T, hi = n * (c + 1) / T;
        std::uint64_t* src = work.Sort_A.data();  // distance bits above, list position below
        std::uint64_t* dst = work.Sort_B.data();
        if (lists) {
            // This chunk's part of the lists, copied in order.
            std::size_t t = std::size_t(std::upper_bound(offset.begin(), offset.end(), std::size_t(lo)) - offset.begin()) - 1;
            for (long k = lo; k < hi; ++k) {
                while (std::size_t(k) >= offset[t + 1]) ++t;
                pairs[std::size_t(k)] = (*lists)[t][std::size_t(k) - offset[t]];
            }
        }
        for (long k = lo; k < hi; ++k) {
            const Accepted_Pair& p = pairs[std::size_t(k)];
            src[k] = std::uint64_t(std::bit_cast<std::uint32_t>(std::max(p.r, 0.0f))) << 32 | std::uint64_t(k);
            fits = fits && std::uint64_t(p.j) <= Key_J_Max && std::uint64_t(p.i) <= Key_I_Max &&
                   std::uint64_t(p.l) <= Key_T_Max && std::uint64_t(p.kind) <= Key_F_Max;
            work.Packed[std::size_t(k)] = Pack_Pair_Key(p.j, p.i, p.l, p.kind);
        }
        for (int pass = 0; pass < Passes; ++pass) {
            const int shift = 32 + 11 * pass;
            auto* count = counts.data() + std::size_t(pass) * std::size_t(T);
            count[c].fill(0);
            for (long k = lo; k < hi; ++k) ++count[c][src[k] >> shift & (Digits - 1)];
#pragma omp barrier
            // Where this chunk's digits go: after every smaller digit, and
            // after the same digit of the chunks before it.
            std::array<long, Digits> at;
            long run = 0;
            for (int d = 0; d < Digits; ++d) {
                long mine = run;
                for (int t = 0; t < T; ++t) {
                    if (t == c) mine = run;
                    run += count[t][std::size_t(d)];
                }
                at[std::size_t(d)] = mine;
            }
            for (long k = lo; k < hi; ++k) {
                const std::uint64_t v = src[k];
                dst[at[v >> shift & (Digits - 1)]++] = v;
            }
            std::swap(src, dst);
#pragma omp barrier
        }
        for (long k = lo; k < hi; ++k) {
            const std::uint32_t from = std::uint32_t(src[k]);
            work.Order[std::size_t(k)] = from;
            keys[std::size_t(k)] = work.Packed[from];
        }
    }
    return fits;
}

}  // namespace

bool Build_Pair_Histogram(Job& job, int iph, float dr, std::string& message, int threads,
                          const std::vector<std::vector<Accepted_Pair>>* lists, int n_lists) {
    auto& pairs = job.Pairs;
    const PDF_Phase& ph = job.Phases[std::size_t(iph)];
    std::size_t total = lists ? 0 : pairs.size();
    for (int t = 0; lists && t < n_lists; ++t) total += (*lists)[std::size_t(t)].size();
    if (total > std::size_t(UINT32_MAX)) {
        message = "Too many pairs for the pair list of phase " + std::to_string(iph + 1);
        return false;
    }
    const int nthreads = threads > 0 ? threads : omp_get_max_threads();
    Pairs_PDF& h = job.PDF_Pairs;
    const bool too_wide = !Order_By_Distance(pairs, job.Work, nthreads, h.Keys, lists, lists ? n_lists : 0);
    const auto& order = job.Work.Order;
    if (too_wide) {
        message = "Too many atoms, translations or pair kinds for the pair keys of phase " + std::to_string(iph + 1);
        return false;
    }
    if (!ph.Write_Pairs) return true;
    h.N_Kinds = ph.N_Pair_Kinds;
    h.Kinds.assign(std::size_t(h.N_Kinds), Pair_Kind_Hist{});
    const long tol = std::lround(5000.0 * double(dr));
    std::vector<std::vector<std::size_t>> by_kind(std::size_t(h.N_Kinds));
    for (std::size_t idx : order)
        if (pairs[idx].kind < h.N_Kinds) by_kind[std::size_t(pairs[idx].kind)].push_back(idx);
    for (int m = 0; m < h.N_Kinds; ++m) {
        Pair_Kind_Hist& kh = h.Kinds[std::size_t(m)];
        kh.Kind = m + 1;
        const auto& sel = by_kind[std::size_t(m)];
        std::size_t s = 0;
        while (s < sel.size()) {
            const Accepted_Pair& first = pairs[sel[s]];
            const long ds = std::lround(10000.0 * double(first.r));
            long mult = first.mult;
            std::size_t t = s + 1;
            for (; t < sel.size() && std::labs(ds - std::lround(10000.0 * double(pairs[sel[t]].r))) < tol; ++t)
                mult += pairs[sel[t]].mult;
            if (std::uint64_t(mult) > Key_F_Max) {
                message = "A distance of phase " + std::to_string(iph + 1) + " is too frequent for the pair keys";
                return false;
            }
            kh.Mult.push_back(int(mult));
            kh.Keys.push_back(Pack_Pair_Key(first.j, first.i, first.l, int(mult)));
            kh.Rij.push_back(float(double(ds) / 10000.0));
            kh.Fwhm.push_back(first.W);
            s = t;
        }
        kh.N_Dist = int(kh.Mult.size());
    }
    return true;
}

bool Write_Pairs_File(const Job& job, int ipat, int iph, const std::string& name, std::string& message) {
    LTCX_Files::Output_File file(name);
    if (!Opened(file, name, message)) return false;
    auto& out = file.Stream();
    const Pairs_PDF& h = job.PDF_Pairs;
    const auto& kinds = job.Scatts[std::size_t(ipat)][std::size_t(iph)].Kinds;
    char buf[256];
    out << "# List of generated pairs for given compound of formula: " << job.Phases[std::size_t(iph)].Chem_Form << "\n";
    std::snprintf(buf, sizeof buf, "# Number of different kind of pairs: %5d\n", h.N_Kinds);
    out << buf << "# Number of distances for each kind: \n";
    const int nk = std::min(h.N_Kinds, int(kinds.size()));
    for (int k = 0; k < nk; ++k) {
        std::snprintf(buf, sizeof buf, "%8d      %s\n", h.Kinds[std::size_t(k)].N_Dist, kinds[std::size_t(k)].Label.c_str());
        out << buf;
    }
    for (int k = 0; k < nk; ++k) {
        const auto& s = kinds[std::size_t(k)];
        const auto& kh = h.Kinds[std::size_t(k)];
        // Every field whole: the label padded to 8 and at least one blank before each number.
        std::snprintf(buf, sizeof buf, "  %-8s %12.6f %12.6f %12.6f\n", s.Label.c_str(), double(s.bi), double(s.bj),
                      double(s.Amp));
        out << "# Label      bi          bj           amp\n" << buf << "#   Num   Rij         fwhm        mult\n";
        // A distance or width that fills its field or is wider keeps a
        // blank before it: the numbers of a line never run together.
        std::string line;
        for (int n = 0; n < kh.N_Dist; ++n) {
            std::snprintf(buf, sizeof buf, "%6d", n + 1);
            line.assign(buf);
            LTCX_Format::Put_F_Float_Wide(line, kh.Rij[std::size_t(n)], 12, 6);
            LTCX_Format::Put_F_Float_Wide(line, kh.Fwhm[std::size_t(n)], 12, 6);
            std::snprintf(buf, sizeof buf, " %5d\n", kh.Mult[std::size_t(n)]);
            out << line << buf;
        }
    }
    return Committed(file, name, message);
}

}  // namespace Pairwell
