// The accepted pairs sorted by distance with their keys, grouped by kind
// and distance, and the pairs file.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The bits of a distance, in the order of the distances (none negative; a
// distance that is not above 0 first).
inline std::uint32_t Distance_Bits(float r) { return r > 0.0f ? std::bit_cast<std::uint32_t>(r) : 0u; }

// One stable pass of a counting sort on thread c of T (inside their
// parallel region): the m pairs at `from` into `to` by their digit (below
// `buckets`), the chunk of each thread placed after the same digit of the
// chunks before it; with `skip_empty`, the empty slots (a width below 0)
// left out. `counts` holds T x buckets counts (the pass leaves them), `at`
// this thread's places. Two barriers.
template <class Digit>
void Counting_Pass(int c, int T, const Accepted_Pair* from, std::size_t m, bool skip_empty, Accepted_Pair* to,
                   Digit digit, int buckets, std::size_t* counts, std::vector<std::size_t>& at) {
    const std::size_t lo = m * std::size_t(c) / std::size_t(T), hi = m * std::size_t(c + 1) / std::size_t(T);
    std::size_t* const mine = counts + std::size_t(c) * std::size_t(buckets);
    std::fill(mine, mine + buckets, std::size_t(0));
    for (std::size_t k = lo; k < hi; ++k)
        if (!(skip_empty && from[k].W < 0.0f)) ++mine[digit(from[k])];
#pragma omp barrier
    at.resize(std::size_t(buckets));
    std::size_t run = 0;
    for (int d = 0; d < buckets; ++d) {
        std::size_t place = run;
        for (int t = 0; t < T; ++t) {
            if (t == c) place = run;
            run += counts[std::size_t(t) * std::size_t(buckets) + std::size_t(d)];
        }
        at[std::size_t(d)] = place;
    }
    std::size_t* const where = at.data();
    for (std::size_t k = lo; k < hi; ++k)
        if (!(skip_empty && from[k].W < 0.0f)) to[where[digit(from[k])]++] = from[k];
#pragma omp barrier
}

// The digit of a pair's distance taken by pass `pass` (11 bits from the lowest).
constexpr int Digit_Bits = 11, Digits = 1 << Digit_Bits;
inline auto Distance_Digit(int pass) {
    return [shift = Digit_Bits * pass](const Accepted_Pair& p) { return int(Distance_Bits(p.r) >> shift & (Digits - 1)); };
}

}  // namespace

bool Build_Pair_Histogram(Job& job, int iph, float dr, std::string& message, int threads, Pair_List* slots) {
    const PDF_Phase& ph = job.Phases[std::size_t(iph)];
    Pair_List& pairs = job.Pairs;
    // Three passes on 11 bits of the distances, from the lowest: the pairs by
    // increasing distance, equal distances as the tasks left them, from
    // the source into one buffer and then there and back between it and the
    // other; a last pass puts each kind's pairs together, still by distance.
    // With slots, the source is the other buffer (read by the first pass
    // only) and the pairs end in job.Pairs; else job.Pairs is the source and
    // the other, and the sorted pairs are put in it at the end.
    Pair_List local;
    const Pair_List& source = slots ? *slots : pairs;
    Pair_List& first_to = slots ? pairs : local;
    Pair_List& second_to = slots ? *slots : pairs;
    const std::size_t m = source.size();
    const int nthreads = threads > 0 ? threads : omp_get_max_threads();
    const int T = m > 200000 ? std::max(nthreads, 1) : 1;
    const bool write_hist = ph.Write_Pairs;
    const int n_kinds = write_hist ? std::max(ph.N_Pair_Kinds, 0) : 0;
    std::vector<std::size_t> counts(std::size_t(T) * std::size_t(std::max(Digits, n_kinds)));
    // Room for every slot; only the pairs' is touched.
    first_to.resize(m);
    std::size_t n = 0;
    Pairs_PDF& h = job.PDF_Pairs;
    // The kinds are checked with the atoms before the pairs are made: the
    // keys' fourth field of every pair is within the table.
    const auto kind_digit = [n_kinds](const Accepted_Pair& p) { return std::min(p.kind(), n_kinds - 1); };
#pragma omp parallel num_threads(T) if (T > 1)
    {
        const int c = T > 1 ? omp_get_thread_num() : 0;
        std::vector<std::size_t> at;
        Counting_Pass(c, T, source.data(), m, slots != nullptr, first_to.data(), Distance_Digit(0), Digits,
                      counts.data(), at);
#pragma omp single
        {
            for (const std::size_t k : counts) n += k;
            // Shrunk in place: no pair moves.
            first_to.resize(n);
            second_to.resize(n);
            h.Keys.resize(n);
        }
        Counting_Pass(c, T, first_to.data(), n, false, second_to.data(), Distance_Digit(1), Digits, counts.data(), at);
        Counting_Pass(c, T, second_to.data(), n, false, first_to.data(), Distance_Digit(2), Digits, counts.data(), at);
        // Equal distances in the order of acceptance, asymmetric atom i,
        // supercell atom j, translation: the tasks left them by i, each
        // atom's as its bins gave them.
#pragma omp single
        {
            const auto order = [](const Accepted_Pair& p) {
                return (p.key >> 18 & Key_I_Max) << 36 | (p.key & Key_J_Max) << 18 | (p.key >> 30 & Key_T_Max);
            };
            Accepted_Pair* const sorted = first_to.data();
            for (std::size_t a = 0; a < n;) {
                std::size_t b = a + 1;
                while (b < n && sorted[b].r == sorted[a].r) ++b;
                if (b - a > 1)
                    std::sort(sorted + a, sorted + b,
                              [&](const Accepted_Pair& x, const Accepted_Pair& y) { return order(x) < order(y); });
                a = b;
            }
        }
        // first_to holds the pairs in order; the keys in that order.
        const std::size_t lo = n * std::size_t(c) / std::size_t(T), hi = n * std::size_t(c + 1) / std::size_t(T);
        for (std::size_t k = lo; k < hi; ++k) h.Keys[k] = first_to[k].key;
        // Each kind's pairs together, still by distance, into the other buffer.
        if (n_kinds > 0)
            Counting_Pass(c, T, first_to.data(), n, false, second_to.data(), kind_digit, n_kinds, counts.data(), at);
    }
    if (!slots) std::swap(pairs, local);  // the sorted pairs in job.Pairs, the kinds' in the other
    if (!write_hist) return true;

    h.N_Kinds = ph.N_Pair_Kinds;
    // Made anew, each kind's arrays emptied (their room kept for the next calculation).
    h.Kinds.resize(std::size_t(std::max(h.N_Kinds, 0)));
    const Pair_List& by_kind = slots ? *slots : local;
    // Where each kind's pairs begin among them.
    std::vector<std::size_t> kind_first(std::size_t(n_kinds) + 1, 0);
    for (int m = 0; m < n_kinds; ++m) {
        std::size_t total = 0;
        for (int t = 0; t < T; ++t) total += counts[std::size_t(t) * std::size_t(n_kinds) + std::size_t(m)];
        kind_first[std::size_t(m) + 1] = kind_first[std::size_t(m)] + total;
    }
    std::vector<int> mult;
    if (std::size_t(iph) < job.Asym_Atoms.size())
        for (const auto& a : job.Asym_Atoms[std::size_t(iph)].Atom) mult.push_back(a.Mult);
    const long tol = std::lround(5000.0 * double(dr));
    // nint(10000 r): 10000 r is exact in double and not negative, adding
    // the half is exact at its size, and the whole part is then its floor.
    const auto units = [](float r) { return long(10000.0 * double(r) + 0.5); };
    std::atomic<bool> too_frequent{false};
#pragma omp parallel for schedule(dynamic, 64) num_threads(T) if (T > 1)
    for (int m = 0; m < n_kinds; ++m) {
        Pair_Kind_Hist& kh = h.Kinds[std::size_t(m)];
        kh.Kind = m + 1;
        kh.Mult.clear();
        kh.Keys.clear();
        kh.Rij.clear();
        kh.Fwhm.clear();
        const Accepted_Pair* const sel = by_kind.data() + kind_first[std::size_t(m)];
        const std::size_t count = kind_first[std::size_t(m) + 1] - kind_first[std::size_t(m)];
        const auto mult_of = [&](const Accepted_Pair& p) {
            const std::size_t i = std::size_t(p.i());
            return i < mult.size() ? long(mult[i]) : 0L;
        };
        std::size_t s = 0;
        while (s < count) {
            const Accepted_Pair& first = sel[s];
            const long ds = units(first.r);
            long group = mult_of(first);
            std::size_t t = s + 1;
            for (; t < count && std::labs(ds - units(sel[t].r)) < tol; ++t) group += mult_of(sel[t]);
            if (std::uint64_t(group) > Key_F_Max) {
                too_frequent = true;
                break;
            }
            kh.Mult.push_back(int(group));
            kh.Keys.push_back((first.key & ~(Key_F_Max << 48)) | std::uint64_t(group) << 48);
            kh.Rij.push_back(float(double(ds) / 10000.0));
            kh.Fwhm.push_back(first.W);
            s = t;
        }
        kh.N_Dist = int(kh.Mult.size());
    }
    if (too_frequent) {
        message = "A distance of phase " + std::to_string(iph + 1) + " is too frequent for the pair keys";
        return false;
    }
    return true;
}

namespace {

// printf's "%*d" and "%*.6f" of the pairs file, without its parsing: the
// same text (std::to_chars rounds as printf does, exact halves to even),
// but a real that fills its field or is wider gets a blank before it.
inline char* Put_Int(char* at, long v, int width) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    const int len = int(r.ptr - digits);
    for (int k = len; k < width; ++k) *at++ = ' ';
    std::memcpy(at, digits, std::size_t(len));
    return at + len;
}
inline char* Put_Fixed6(char* at, float v, int width) {
    char digits[400];
    const auto r = std::to_chars(digits, digits + sizeof digits, double(v), std::chars_format::fixed, 6);
    const int len = int(r.ptr - digits);
    if (len >= width) *at++ = ' ';
    for (int k = len; k < width; ++k) *at++ = ' ';
    std::memcpy(at, digits, std::size_t(len));
    return at + len;
}

}  // namespace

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
    // The distance lines go out in blocks of many lines.
    std::string block;
    constexpr std::size_t Block_Size = 1 << 16;
    block.reserve(Block_Size + 1024);
    for (int k = 0; k < nk; ++k) {
        const auto& s = kinds[std::size_t(k)];
        const auto& kh = h.Kinds[std::size_t(k)];
        // Every field whole: the label padded to 8 and at least one blank before each number.
        std::snprintf(buf, sizeof buf, "  %-8s %12.6f %12.6f %12.6f\n", s.Label.c_str(), double(s.bi), double(s.bj),
                      double(s.Amp));
        block += "# Label      bi          bj           amp\n";
        block += buf;
        block += "#   Num   Rij         fwhm        mult\n";
        for (int n = 0; n < kh.N_Dist; ++n) {
            // "%6d%12.6f%12.6f %5d\n", but a distance or width that fills its
            // field or is wider keeps a blank before it, so the numbers of a
            // line never run together; a line is at most about 370 characters.
            char line[1024];
            char* p = Put_Int(line, n + 1, 6);
            p = Put_Fixed6(p, kh.Rij[std::size_t(n)], 12);
            p = Put_Fixed6(p, kh.Fwhm[std::size_t(n)], 12);
            *p++ = ' ';
            p = Put_Int(p, kh.Mult[std::size_t(n)], 5);
            *p++ = '\n';
            block.append(line, std::size_t(p - line));
            if (block.size() >= Block_Size) {
                out.write(block.data(), std::streamsize(block.size()));
                block.clear();
            }
        }
    }
    out.write(block.data(), std::streamsize(block.size()));
    return Committed(file, name, message);
}

}  // namespace Pairwell
