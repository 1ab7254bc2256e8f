// Superspace reflections: sin(theta)/lambda, equivalence and multiplicity,
// the absence tests and the reflection list with its satellites.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <numeric>

#include "superspace/ssg_internal.hpp"
#include "superspace/superspace_groups.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {

using namespace LTCX_Rational;

namespace {

// Turns the exact rational operators of a superspace group into flat number arrays and uses them
// to test integer index vectors for equivalence, multiplicity and absence. The routines for a
// single reflection build these arrays on each call, while the list generator builds them once and
// shares them among its candidates. The generator tries a box of main indices, hangs satellites on
// every one of them, filters by sin(theta)/lambda and by the absence tests, then optionally sorts
// and merges before it fills the output records. Nothing is kept between calls.
constexpr float Phase_Tolerance = 0.0002f;
constexpr double Two_Pi = 6.283185307179586;

// The operators of a group in the form the tests read: the integer rotation
// block (row-major, nfull x nfull) and the translation as reals, built once
// per call of a routine that visits many reflections.
struct Op_Data {
    std::size_t nfull = 0;            // 3 + D
    std::vector<int> rot;             // per operator nfull * nfull
    std::vector<float> trans;         // per operator nfull
    std::vector<double> trans_dp;     // the same in double precision
    std::vector<int> time;
    std::vector<int> det3;            // determinant of the 3 x 3 block
    std::size_t count = 0;

    // The default for only is the largest std::size_t, which means no cap. A smaller value takes
    // the leading operators of SymOp, which suits callers that need just the reduced set stored
    // first.
    explicit Op_Data(const SuperSpaceGroup_Type& g, std::size_t only = std::size_t(-1)) {
        count = std::min({std::size_t(std::max(g.Multip, 0)), g.SymOp.size(), only});
        // One row and column of each matrix belong to the translation, so a 5 x 5 operator gives
        // nfull = 4. The first operator fixes the size for the whole table.
        nfull = count > 0 && g.SymOp[0].Mat.rows() > 0 ? g.SymOp[0].Mat.rows() - 1 : 0;
        rot.assign(count * nfull * nfull, 0);
        trans.assign(count * nfull, 0.0f);
        trans_dp.assign(count * nfull, 0.0);
        time.assign(count, 1);
        det3.assign(count, 1);
        for (std::size_t k = 0; k < count; ++k) {
            const Rational_Matrix& M = g.SymOp[k].Mat;
            const std::size_t n = std::min(nfull, M.rows() > 0 ? M.rows() - 1 : 0);
            for (std::size_t r = 0; r < n; ++r) {
                // The entries are stored as int, so the later comparisons of h.M with h are exact.
                // A fractional rotation entry cannot be represented here.
                for (std::size_t c = 0; c < n; ++c) rot[(k * nfull + r) * nfull + c] = Rational_Nint(M(r, c));
                trans[k * nfull + r] = Rational_To_Real(M(r, M.cols() - 1));
                trans_dp[k * nfull + r] = Rational_To_Real_DP(M(r, M.cols() - 1));
            }
            time[k] = g.SymOp[k].Time;
            if (nfull >= 3) {
                auto R = [&](std::size_t r, std::size_t c) { return rot[(k * nfull + r) * nfull + c]; };
                // Expansion along the first row of the 3 x 3 block: the identity gives 1 and the
                // inversion -1. The satellite rows and columns do not enter.
                det3[k] = R(0, 0) * (R(1, 1) * R(2, 2) - R(1, 2) * R(2, 1)) -
                          R(0, 1) * (R(1, 0) * R(2, 2) - R(1, 2) * R(2, 0)) +
                          R(0, 2) * (R(1, 0) * R(2, 1) - R(1, 1) * R(2, 0));
            }
        }
    }

    // out = h.M of operator k over the first nh components (components
    // beyond the group's dimension are copied).
    void Apply(std::size_t k, std::span<const int> h, std::span<int> out) const {
        // The indices multiply the matrix from the left as a row vector, hence the sum over rows j
        // for each column i. The output must hold at least h.size() entries and must not overlap
        // h, because h is still being read while out is written.
        const std::size_t nh = std::min(h.size(), nfull);
        const int* R = rot.data() + k * nfull * nfull;
        for (std::size_t i = 0; i < nh; ++i) {
            int s = 0;
            for (std::size_t j = 0; j < nh; ++j) s += h[j] * R[j * nfull + i];
            out[i] = s;
        }
        for (std::size_t i = nh; i < h.size(); ++i) out[i] = h[i];
    }
    bool Fixes(std::size_t k, std::span<const int> h) const {
        // Forms the same product as Apply but needs no buffer and stops at the first component
        // that differs. Components beyond the group's dimension would be copied unchanged, so they
        // need no comparison.
        const std::size_t nh = std::min(h.size(), nfull);
        const int* R = rot.data() + k * nfull * nfull;
        for (std::size_t i = 0; i < nh; ++i) {
            int s = 0;
            for (std::size_t j = 0; j < nh; ++j) s += h[j] * R[j * nfull + i];
            if (s != h[i]) return false;
        }
        return true;
    }
    float Phase(std::size_t k, std::span<const int> h) const {
        // This is the plain sum h.t in cycles, not reduced modulo 1. Off_Integer removes the whole
        // part later.
        float p = 0.0f;
        const std::size_t nh = std::min(h.size(), nfull);
        for (std::size_t j = 0; j < nh; ++j) p += float(h[j]) * trans[k * nfull + j];
        return p;
    }
    double Phase_DP(std::size_t k, std::span<const int> h) const {
        // The magnetic sum feeds this value into sine and cosine and adds up many terms, so it
        // uses the double precision translations.
        double p = 0.0;
        const std::size_t nh = std::min(h.size(), nfull);
        for (std::size_t j = 0; j < nh; ++j) p += double(h[j]) * trans_dp[k * nfull + j];
        return p;
    }
};

// The tolerance absorbs the rounding of fractions such as 1/3 in single precision. With t = 1/3, h
// = 3 gives about 1 and passes, while h = 1 gives 0.333 and is off.
bool Off_Integer(float p) { return std::fabs(p - std::round(p)) > Phase_Tolerance; }

// Real centring vectors (columns 1.. of Latt_Trans), built once per list.
std::vector<float> Centring_Reals(const Rational_Matrix& Latt_Trans, int Num_Lat) {
    std::vector<float> t;
    const std::size_t cols = std::min(std::size_t(std::max(Num_Lat, 0)), Latt_Trans.cols());
    // Column 0 is the null vector and could not make a reflection absent, so it is left out. The
    // vectors are laid end to end, which lets Lattice_Absent step through them by the row count.
    for (std::size_t j = 1; j < cols; ++j)
        for (std::size_t i = 0; i < Latt_Trans.rows(); ++i) t.push_back(Rational_To_Real(Latt_Trans(i, j)));
    return t;
}

bool Lattice_Absent(std::span<const int> h, std::span<const float> t, std::size_t rows) {
    // Without this exit the loop below would advance by zero and never end.
    if (rows == 0) return false;
    const std::size_t nh = std::min(h.size(), rows);
    for (std::size_t c = 0; c + rows <= t.size(); c += rows) {
        float p = 0.0f;
        // For the centring vector (1/2, 1/2, 0), the indices (1, 0, 0) give 0.5 and are absent,
        // while (1, 1, 0) give 1 and are kept.
        for (std::size_t i = 0; i < nh; ++i) p += float(h[i]) * t[c + i];
        if (Off_Integer(p)) return true;
    }
    return false;
}

bool Nuclear_Absent(std::span<const int> h, const Op_Data& ops) {
    // An operator that maps h onto itself requires F(h) = F(h) exp(2 pi i h.t), so F(h) must
    // vanish unless h.t is whole. With a translation of 1/2 along the third axis and h = (0, 0, l)
    // fixed, l = 1 gives 0.5 and is absent, l = 2 gives 1 and is not. With no operators the answer
    // is false.
    for (std::size_t k = 0; k < ops.count; ++k)
        if (ops.Fixes(k, h) && Off_Integer(ops.Phase(k, h))) return true;
    return false;
}

bool Magnetic_Absent(std::span<const int> h, const SuperSpaceGroup_Type& g, const Op_Data& ops) {
    switch (g.MagType) {
        case 2:
            return true;
        case 4: {
            const std::size_t cols = std::min(std::size_t(std::max(g.Num_aLat, 0)), g.aLatt_Trans.cols());
            // Without anti-centring vectors no phase can reach one half, so the reflection counts
            // as absent.
            if (cols < 1) return true;
            bool absent = true;
            const std::size_t nh = std::min(h.size(), g.aLatt_Trans.rows());
            // This loop starts at column 0, unlike the one over centring vectors, because
            // aLatt_Trans holds no null vector to skip. One suitable vector is enough to clear the
            // absence: a phase of 0.5 gives a cosine of -1, a phase of 1 gives +1.
            for (std::size_t j = 0; j < cols; ++j) {
                float p = 0.0f;
                for (std::size_t i = 0; i < nh; ++i) p += float(h[i]) * Rational_To_Real(g.aLatt_Trans(i, j));
                const float c = float(std::cos(Two_Pi * double(p)));
                if (std::lround(c) == -1) absent = false;
            }
            return absent;
        }
        case 1:
        case 3: {
            if (ops.count < 1) return true;
            // The trace of sum Time det(R) R exp(2 pi i h.t) over the
            // stabiliser of h: the weights are a character of the stabiliser,
            // so the sum is its order times a projector, zero exactly when its
            // trace (a whole multiple of the order) is.
            double re = 0.0, im = 0.0;
            for (std::size_t k = 0; k < ops.count; ++k) {
                // Operators that move h do not belong to its stabiliser. Adding them would break
                // the projector argument on which the zero test rests.
                if (!ops.Fixes(k, h)) continue;
                const int* R = ops.rot.data() + k * ops.nfull * ops.nfull;
                // The diagonal of the 3 x 3 block sits at steps of nfull + 1 in the flat array,
                // which is 0, 5 and 10 for nfull = 4.
                const int tr = ops.nfull >= 3 ? R[0] + R[ops.nfull + 1] + R[2 * ops.nfull + 2] : 0;
                // For h = (0, 0, 1), the identity contributes 3 and an unprimed twofold axis along
                // the third direction without translation contributes -1. The sum is 2, one times
                // the stabiliser order 2, so one independent moment component survives.
                const double w = double(ops.time[k] * ops.det3[k] * tr);
                const double phi = Two_Pi * ops.Phase_DP(k, h);
                re += w * std::cos(phi);
                im += w * std::sin(phi);
            }
            // The exact sum is zero or at least 1 in size, so 0.5 separates the two cases with
            // ample room for rounding.
            return std::hypot(re, im) < 0.5;
        }
        default:
            return false;
    }
}

std::size_t Equiv_Count(const SuperSpaceGroup_Type& g) {
    // An acentric group is covered by its reduced set. With a centre the count doubles to take in
    // the operators related by it, bounded by the operators present: NumOps = 4 and Multip = 16
    // give 8, or 4 when Centred is 1.
    const int n = g.Centred == 1 ? g.NumOps : std::min(g.Multip, 2 * g.NumOps);
    return std::size_t(std::max(n, 0));
}

}  // namespace

float Sinthl_SSG(std::span<const int> h, const Cell_Type& Cell, std::optional<int> NQ,
                 std::span<const Vec3<float>> QVec) {
    float hr[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < 3 && i < h.size(); ++i) hr[i] = float(h[i]);
    if (NQ && *NQ > 0 && !QVec.empty()) {
        // The count is clipped to the vectors supplied and to the satellite indices that h really
        // has, so a bare h, k, l is accepted even when q-vectors are passed.
        const std::size_t nq = std::min({std::size_t(*NQ), QVec.size(), h.size() > 3 ? h.size() - 3 : 0});
        for (std::size_t i = 0; i < nq; ++i)
            for (std::size_t c = 0; c < 3; ++c) hr[c] += float(h[3 + i]) * QVec[i][c];
    }
    const auto& G = Cell.GR;
    // Quadratic form of H with the symmetric metric GR: the upper triangle alone is read and its
    // off-diagonal terms are doubled. With GR[0][0] = 0.01 and H = (2, 0, 0) this gives 0.04, and
    // the result is 0.1.
    const float q = hr[0] * (G[0][0] * hr[0] + 2.0f * (G[0][1] * hr[1] + G[0][2] * hr[2])) +
                    hr[1] * (G[1][1] * hr[1] + 2.0f * G[1][2] * hr[2]) + G[2][2] * hr[2] * hr[2];
    // Rounding can leave a tiny negative value for a vector near zero, and its square root would
    // be NaN.
    return 0.5f * std::sqrt(std::max(q, 0.0f));
}

bool Hkl_Equal_SSG(std::span<const int> a, std::span<const int> b) {
    // The comparison below runs over the length of a, so a shorter b must be refused before it is
    // read past its end.
    if (b.size() < a.size()) return false;
    return std::equal(a.begin(), a.end(), b.begin());
}

bool Hkl_Equiv_SSG(std::span<const int> h, std::span<const int> k, const SuperSpaceGroup_Type& Group,
                   std::optional<bool> Friedel) {
    const Op_Data ops(Group, Equiv_Count(Group));
    std::vector<int> img(h.size());
    const bool friedel = Friedel.value_or(false);
    // Compares each image of h with k, and with Friedel set also its negative, so no second image
    // is needed. A group without operators gives false even when h equals k.
    for (std::size_t l = 0; l < ops.count; ++l) {
        ops.Apply(l, h, img);
        if (Hkl_Equal_SSG(img, k)) return true;
        if (friedel && std::equal(img.begin(), img.end(), k.begin(), k.end(), [](int a, int b) { return -a == b; }))
            return true;
    }
    return false;
}

namespace {

int Multiplicity(std::span<const int> h, const SuperSpaceGroup_Type& g, const Op_Data& ops, bool friedel,
                 std::vector<int>& list, std::vector<int>& img) {
    const std::size_t n = h.size();
    // The list starts with h itself, which stands for the identity, so the loop begins at operator
    // 1. This relies on the identity being first in SymOp.
    list.assign(h.begin(), h.end());
    img.resize(n);
    const std::size_t count = std::min(ops.count, std::size_t(std::max(g.NumOps, 0)));
    for (std::size_t l = 1; l < count; ++l) {
        ops.Apply(l, h, img);
        bool known = false;
        // The list stores n integers per vector. An image that equals a stored one or its opposite
        // adds nothing, so the list holds one vector of each pair.
        for (std::size_t e = 0; e < list.size() && !known; e += n) {
            bool same = true, opposite = true;
            for (std::size_t i = 0; i < n; ++i) {
                same = same && list[e + i] == img[i];
                opposite = opposite && list[e + i] == -img[i];
            }
            known = same || opposite;
        }
        if (!known) list.insert(list.end(), img.begin(), img.end());
    }
    const int m = n > 0 ? int(list.size() / n) : 1;
    // The list counts pairs, so both members are counted by doubling. Under a fourfold axis along
    // the third direction, (1, 0, 0) leaves (1, 0, 0) and one of the second-axis vectors: m = 2,
    // and the result is 4 with Friedel.
    return (friedel || g.Centred == 2) ? 2 * m : m;
}

}  // namespace

int Hkl_Mult_SSG(std::span<const int> h, const SuperSpaceGroup_Type& Group, bool Friedel) {
    const Op_Data ops(Group, std::size_t(std::max(Group.NumOps, 0)));
    std::vector<int> list, img;
    return Multiplicity(h, Group, ops, Friedel, list, img);
}

bool Hkl_Lat_Absent_SSG(std::span<const int> h, const Rational_Matrix& Latt_Trans, int Num_Lat) {
    // Num_Lat includes the null vector, so a value of 1 means a primitive lattice with nothing to
    // test.
    if (Num_Lat < 2) return false;
    const std::vector<float> t = Centring_Reals(Latt_Trans, Num_Lat);
    return Lattice_Absent(h, t, Latt_Trans.rows());
}

bool Hkl_Absent_SSG(std::span<const int> h, const SuperSpaceGroup_Type& Group) {
    return Nuclear_Absent(h, Op_Data(Group));
}

bool MH_ABSENT_SSG(std::span<const int> h, const SuperSpaceGroup_Type& Group) {
    // The other magnetic types are decided without reading the operators, so a cap of 0 avoids
    // converting them.
    if (Group.MagType != 1 && Group.MagType != 3) return Magnetic_Absent(h, Group, Op_Data(Group, 0));
    // The full set is passed because the trace argument needs the whole stabiliser of h, not just
    // its members in the reduced set.
    return Magnetic_Absent(h, Group, Op_Data(Group));
}

// ---------------------------------------------------------------------------

void Gen_SSG_Reflections(const Cell_Type& Cell, float SMax, int& Num_Ref, std::vector<SREFLECT_TYPE>& Reflex,
                         const SSG_Reflection_Options& opt, std::ostream& out) {
    // Clearing the results first means that both early returns below leave an empty list and a
    // zero count.
    Reflex.clear();
    Num_Ref = 0;
    // If any array is shorter than NQ, the satellites are dropped altogether and the main
    // reflections are still listed.
    const bool satellites = opt.NQ && *opt.NQ > 0 && opt.Max_Harm.size() >= std::size_t(*opt.NQ) &&
                            opt.QVec.size() >= std::size_t(*opt.NQ);
    const std::size_t nq = satellites ? std::size_t(*opt.NQ) : 0;
    const std::size_t n = 3 + nq;
    std::vector<int> harm(nq);
    std::vector<float> limit(nq);
    // The box must serve the widest limit in use. Satellites can have a larger limit than the main
    // reflections, and their parent indices must then lie inside the box too.
    float s_all = SMax;
    for (std::size_t i = 0; i < nq; ++i) {
        harm[i] = std::max(opt.Max_Harm[i], 0);
        limit[i] = opt.SMax_Sat.size() >= nq ? opt.SMax_Sat[i] : SMax;
        if (harm[i] > 0) s_all = std::max(s_all, limit[i]);
    }
    // The index box: |h| <= a |H| with H = h + sum m q and |H| = 2 s.
    int box[3];
    double candidates = 1.0;
    for (std::size_t c = 0; c < 3; ++c) {
        // Since h = H - sum m q, each q-vector can widen the range by its harmonic times its
        // component. A length of 10, a limit of 0.5, two harmonics and a component of 0.3 give
        // 10.6, hence a box of 12.
        double reach = 2.0 * double(Cell.lengths[c]) * double(std::max(s_all, 0.0f));
        for (std::size_t i = 0; i < nq; ++i) reach += double(harm[i]) * std::fabs(double(opt.QVec[i][c]));
        // This check must come before the cast, because converting NaN or an oversized double to
        // int is undefined.
        if (!std::isfinite(reach) || reach > 1.0e6) {
            out << " => Gen_SSG_Reflections: the limits or q-vectors are not finite numbers of a usable size\n";
            return;
        }
        box[c] = int(std::ceil(reach)) + 1;
        // The product is kept in double because it could overflow an integer before it is compared
        // with the cap.
        candidates *= 2.0 * box[c] + 1.0;
    }
    for (std::size_t i = 0; i < nq; ++i) candidates *= 2.0 * harm[i] + 1.0;
    if (candidates > 50.0 * double(SSG_Max_Reflections)) {
        out << " => Gen_SSG_Reflections: " << candidates << " index vectors to try: more than "
            << 50.0 * double(SSG_Max_Reflections) << ", no list made\n";
        return;
    }

    const SuperSpaceGroup_Type* g = opt.Group;
    const Op_Data ops = g ? Op_Data(*g) : Op_Data(SuperSpaceGroup_Type{});
    const std::vector<float> centring = g ? Centring_Reals(g->Latt_Trans, g->Num_Lat) : std::vector<float>{};
    const std::size_t centring_rows = g ? g->Latt_Trans.rows() : 0;

    std::vector<int> vecs;  // kept index vectors, n each
    std::vector<float> svals;
    std::vector<int> codes;
    bool cut = false;
    auto report = [&](const char* label, std::span<const int> v) {
        out << label;
        for (int x : v) out << std::setw(4) << x;
        out << '\n';
    };
    // Classifies a candidate within its limit and keeps it unless absent.
    auto consider = [&](std::span<const int> v, float s) {
        // Without a group nothing can be ruled out, so a reflection is marked as both nuclear and
        // magnetic.
        int code = 2;
        if (g) {
            if (Lattice_Absent(v, centring, centring_rows)) {
                report(" Lattice Absent reflection: ", v);
                return;
            }
            if (Nuclear_Absent(v, ops)) {
                report(" Absent Nuclear reflection: ", v);
                // A nuclear absence alone does not drop the reflection: it stays as magnetic only,
                // and goes when the magnetic test fails too.
                if (Magnetic_Absent(v, *g, ops)) {
                    report(" Absent Magnetic reflection: ", v);
                    return;
                }
                code = 1;
            } else {
                code = Magnetic_Absent(v, *g, ops) ? 0 : 2;
            }
        }
        // The main index loops run on after the cap is reached but store nothing more, while the
        // satellite loops test the flag and stop.
        if (std::int64_t(svals.size()) >= SSG_Max_Reflections) {
            cut = true;
            return;
        }
        // The three arrays grow together: entry e has its indices from e * n on, its s at e and
        // its code at e.
        vecs.insert(vecs.end(), v.begin(), v.end());
        svals.push_back(s);
        codes.push_back(code);
    };

    // Every index vector is a parent of the satellites of the later q-vectors,
    // kept or not: a satellite's own s and absences decide whether it is listed.
    std::vector<int> parents;
    std::vector<int> v(n, 0);
    for (int h = -box[0]; h <= box[0]; ++h)
        for (int k = -box[1]; k <= box[1]; ++k)
            for (int l = -box[2]; l <= box[2]; ++l) {
                v[0] = h, v[1] = k, v[2] = l;
                // The vector is stored before the null reflection is skipped, so that the
                // satellites around the origin, such as (0, 0, 0, 1), are still generated.
                if (nq > 0) parents.insert(parents.end(), v.begin(), v.end());
                if (h == 0 && k == 0 && l == 0) continue;  // the null reflection is never listed
                const float s = Sinthl_SSG(v, Cell);
                if (s <= SMax) consider(v, s);
            }
    std::vector<float> plimit;  // the smallest limit of the q-vectors a parent involves
    // Infinity lets the first q-vector applied to a main vector impose its own limit through
    // std::min.
    if (nq > 0) plimit.assign(parents.size() / n, std::numeric_limits<float>::infinity());
    const std::optional<int> nq_opt = int(nq);
    for (std::size_t i = 0; i < nq && !cut; ++i) {
        // The count is fixed before the loop appends to parents. Vectors added in this pass
        // already carry index i and must not be expanded with it again. With two q-vectors of one
        // harmonic, a main vector yields 2 satellites and then 3 * 2 = 6 more.
        const std::size_t count = parents.size() / n;
        for (std::size_t p = 0; p < count && !cut; ++p) {
            for (int sign : {-1, 1})
                for (int m = 1; m <= harm[i]; ++m) {
                    // The parent is fetched again by position each time, since the insertion below
                    // may move the storage of parents.
                    std::copy_n(parents.begin() + std::ptrdiff_t(p * n), n, v.begin());
                    v[3 + i] = sign * m;
                    // A mixed satellite obeys the tightest limit among its q-vectors: with 0.5 and
                    // 0.3, indices (1, 1) must stay within 0.3 while (1, 0) may reach 0.5.
                    const float lim = std::min(plimit[p], limit[i]);
                    if (i + 1 < nq) {
                        parents.insert(parents.end(), v.begin(), v.end());
                        plimit.push_back(lim);
                    }
                    const float s = Sinthl_SSG(v, Cell, nq_opt, opt.QVec);
                    if (s <= lim) consider(v, s);
                }
        }
    }
    if (cut)
        out << " => The reflection list is cut at " << SSG_Max_Reflections << " reflections\n";

    std::size_t count = svals.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Merging needs the sort even when none was asked for, because it looks for equivalents among
    // neighbours of nearly equal s. The stable sort keeps the order of generation among ties.
    if (opt.Sort_S || opt.Merge_Equiv)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return svals[a] < svals[b]; });

    auto vec_of = [&](std::size_t e) { return std::span<const int>(vecs.data() + e * n, n); };
    std::vector<std::size_t> chosen;  // entries listed, in list order
    if (g && opt.Merge_Equiv) {
        const Op_Data equiv(*g, Equiv_Count(*g));
        std::vector<int> group(count, -1);
        std::vector<int> img(n);
        for (std::size_t a = 0; a < count; ++a) {
            if (group[a] >= 0) continue;
            group[a] = int(a);
            const std::span<const int> va = vec_of(order[a]);
            std::size_t best = a;
            auto positives = [&](std::size_t e) {
                return std::count_if(vec_of(order[e]).begin(), vec_of(order[e]).end(), [](int x) { return x > 0; });
            };
            auto best_pos = positives(a);
            // Equivalent reflections have the same s apart from rounding, so the scan ends at the
            // first entry outside the window instead of running through the whole list.
            for (std::size_t b = a + 1; b < count && std::fabs(svals[order[b]] - svals[order[a]]) <= 1.0e-6f; ++b) {
                if (group[b] >= 0) continue;
                const std::span<const int> vb = vec_of(order[b]);
                bool eq = false;
                for (std::size_t l = 0; l < equiv.count && !eq; ++l) {
                    equiv.Apply(l, va, img);
                    eq = std::equal(img.begin(), img.end(), vb.begin());
                }
                if (!eq) continue;
                group[b] = int(a);
                const auto pos = positives(b);
                // The member with the most positive indices represents its group, and on a tie the
                // earlier one stays.
                if (pos > best_pos) best = b, best_pos = pos;
            }
            // This stores the entry's index in vecs, not its place in the sorted order, as the
            // final loop reads the arrays directly.
            chosen.push_back(order[best]);
        }
    } else {
        chosen.assign(order.begin(), order.end());
    }

    Num_Ref = int(chosen.size());
    Reflex.resize(chosen.size());
    const Op_Data mult_ops = g ? Op_Data(*g, std::size_t(std::max(g->NumOps, 0))) : Op_Data(SuperSpaceGroup_Type{});
    std::vector<int> list, img;
    for (std::size_t r = 0; r < chosen.size(); ++r) {
        SREFLECT_TYPE& ref = Reflex[r];
        const auto vv = vec_of(chosen[r]);
        ref.H.assign(vv.begin(), vv.end());
        if (g && opt.Merge_Equiv && !ref.H.empty() && ref.H[0] < 0)
            for (int& x : ref.H) x = -x;
        ref.S = svals[chosen[r]];
        ref.Kind = codes[chosen[r]];
        // Friedel opposites are counted here in all cases, so the multiplicity covers both signs.
        // The two buffers are reused from one reflection to the next to avoid new allocations.
        ref.Mult = g ? Multiplicity(ref.H, *g, mult_ops, true, list, img) : 1;
    }
}

}  // namespace Korvel::KV_SUPERSPACEGROUPS
