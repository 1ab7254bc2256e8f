// Orbits, stabilisers and moment constraints of one site of a magnetic group.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "magnetic/magnetic_operators.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/norms.hpp"
#include "math/number_text.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using LTCX_Crystallographic_Symmetry::ApplySO;
using LTCX_Error::Set_Error;
using LTCX_Math::Mat3;
using LTCX_Math_General::Modulo_Lat;

bool Fail(const std::string& text) {
    Set_Error(ERR_MagSym, ERR_MagSym_Mess, text);
    return false;
}

bool Same_Point(const Vec3<float>& a, const Vec3<float>& b) {
    return LTCX_Crystallographic_Symmetry::Lattice_Trans({a[0] - b[0], a[1] - b[1], a[2] - b[2]}, "P");
}

Vec3<float> Times(const Mat3<int>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) r[i] = float(m[i][0]) * v[0] + float(m[i][1]) * v[1] + float(m[i][2]) * v[2];
    return r;
}

bool Group_Held(const Magnetic_Space_Group_Type& g) {
    if (g.Multip < 1 || g.SymOp.size() < std::size_t(g.Multip) || g.MSymOp.size() < std::size_t(g.Multip))
        return Fail(" The magnetic group holds no operators for an orbit");
    return true;
}

// The orbit walk of both orbit routines: the site snapped to the special
// position the site tolerance names (that of the multiplicity and the
// stabiliser), one image per point of its orbit; moments only when asked
// for.
bool Orbit(const Vec3<float>& x, const Vec3<float>* moment, const Magnetic_Space_Group_Type& g, int& count,
           std::span<Vec3<float>> orbit, std::span<Vec3<float>> moments, std::span<int> ops) {
    count = 0;
    if (!Group_Held(g)) return false;
    std::size_t room = orbit.size();
    if (!ops.empty()) room = std::min(room, ops.size());
    if (moment) room = std::min(room, moments.size());
    if (room == 0) return Fail(" No room for the orbit of the magnetic site");
    std::vector<int> own_ops;
    std::span<int> op_index = ops;
    if (moment && ops.empty()) {
        own_ops.assign(room, 0);
        op_index = own_ops;
    }
    const bool fits = LTCX_Crystallographic_Symmetry::Site_Orbit(
        x, std::span(g.SymOp).first(std::size_t(g.Multip)), {}, count, orbit.first(room),
        op_index.empty() ? op_index : op_index.first(room));
    if (moment)
        for (int k = 0; k < count; ++k) moments[k] = Times(g.MSymOp[std::size_t(op_index[k] - 1)].Rotation, *moment);
    if (!fits)
        return Fail(" No room for the orbit of the magnetic site: more than " + std::to_string(count) +
                    " positions");
    return true;
}

// The stabiliser (the site's images within the site tolerance, made a
// group), identity first, then by translation and operator.
template <class Add>
void Stabilizer_Walk(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, Add add) {
    const auto h = LTCX_Crystallographic_Symmetry::Find_Site_Stabiliser(
        x, std::span(g.SymOp).first(std::size_t(g.Multip)), LTCX_Crystallographic_Symmetry::Site_Tolerance);
    for (int k = 1; k < h.order; ++k) add(h.op[std::size_t(k)] + 1, h.shift[std::size_t(k)]);
}

std::string Label_Of(int q, char letter) {
    if (q == 1) return std::string(1, letter);
    if (q == -1) return std::string("-") + letter;
    return LTCX_Format::Fmt_I(q, 2) + letter;
}

// The moments a site allows form the range of the sum S of its stabiliser's
// moment matrices (order times the projector onto the invariant moments).
// A basis of that range in reduced echelon form, the columns taken as pivots
// in the order `columns`: row k has its pivot at pivot[k], zeros at the other
// pivots; rows are integer, divided by their gcd, pivot entry positive.
struct Moment_Range {
    int rank = 0;
    int pivot[3] = {-1, -1, -1};
    long long row[3][3] = {};
};

long long Gcd(long long a, long long b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const long long t = a % b;
        a = b;
        b = t;
    }
    return a;
}

Moment_Range Range_Of(const Mat3<int>& S, const int (&columns)[3]) {
    Moment_Range r;
    long long A[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[i][j] = S[j][i];  // rows span the columns of S
    int used = 0;
    for (int c : columns) {
        int p = -1;
        for (int i = used; i < 3 && p < 0; ++i)
            if (A[i][c] != 0) p = i;
        if (p < 0) continue;
        for (int j = 0; j < 3; ++j) std::swap(A[used][j], A[p][j]);
        if (A[used][c] < 0)
            for (int j = 0; j < 3; ++j) A[used][j] = -A[used][j];
        for (int i = 0; i < 3; ++i) {
            if (i == used || A[i][c] == 0) continue;
            const long long f = A[i][c], d = A[used][c];
            long long g = 0;
            for (int j = 0; j < 3; ++j) {
                A[i][j] = A[i][j] * d - A[used][j] * f;
                g = Gcd(g, A[i][j]);
            }
            if (g > 1)
                for (int j = 0; j < 3; ++j) A[i][j] /= g;
        }
        long long g = 0;
        for (int j = 0; j < 3; ++j) g = Gcd(g, A[used][j]);
        if (g > 1)
            for (int j = 0; j < 3; ++j) A[used][j] /= g;
        r.pivot[used] = c;
        ++used;
    }
    r.rank = used;
    for (int i = 0; i < used; ++i)
        for (int j = 0; j < 3; ++j) r.row[i][j] = A[i][j];
    return r;
}

// One way of writing the invariant moments as codes: each component either
// zero (param -1) or factor times one free component (its param).
struct Moment_Ties {
    bool valid = false;
    int param[3] = {-1, -1, -1};
    float factor[3] = {0, 0, 0};
    int fractions = 0;  // factors that are not whole numbers
};

Moment_Ties Ties_Of(const Moment_Range& r) {
    Moment_Ties t;
    t.valid = true;
    for (int j = 0; j < 3; ++j) {
        int k_of = -1, nonzero = 0;
        for (int k = 0; k < r.rank; ++k)
            if (r.row[k][j] != 0) ++nonzero, k_of = k;
        if (nonzero == 0) continue;
        if (nonzero > 1) {  // a component that follows two free ones: no codes for it
            t.valid = false;
            return t;
        }
        const long long num = r.row[k_of][j], den = r.row[k_of][r.pivot[k_of]];
        t.param[j] = r.pivot[k_of];
        t.factor[j] = float(double(num) / double(den));
        if (num % den != 0) ++t.fractions;
    }
    return t;
}

}  // namespace

bool Get_Magnetic_Position_Orbit(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, int& count,
                                 std::span<Vec3<float>> orbit, std::span<int> ops) {
    return Orbit(x, nullptr, g, count, orbit, {}, ops);
}

int Get_Magnetic_Site_Multiplicity(const Vec3<float>& x, const Magnetic_Space_Group_Type& g) {
    std::vector<Vec3<float>> orbit(std::size_t(std::max(g.Multip, 1)));
    int count = 0;
    return Orbit(x, nullptr, g, count, orbit, {}, {}) ? count : 0;
}

bool Get_Magnetic_Orbit(const Vec3<float>& x, const Vec3<float>& moment, const Magnetic_Space_Group_Type& g,
                        int& count, std::span<Vec3<float>> orbit, std::span<Vec3<float>> moments,
                        std::span<int> ops) {
    return Orbit(x, &moment, g, count, orbit, moments, ops);
}

bool Get_Magnetic_Stabilizer(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, int& order,
                             std::span<int> ops, std::span<Vec3<float>> translations) {
    order = 0;
    if (!Group_Held(g)) return false;
    for (auto& o : ops) o = 0;
    for (auto& t : translations) t = {};
    if (ops.empty() || translations.empty()) return Fail(" No room for the stabilizer of the magnetic site");
    order = 1;
    ops[0] = 1;
    bool room = true;
    Stabilizer_Walk(x, g, [&](int k, const Vec3<float>& t) {
        if (std::size_t(order) >= ops.size() || std::size_t(order) >= translations.size()) {
            room = false;
            return;
        }
        ops[order] = k;
        translations[order] = t;
        ++order;
    });
    if (!room)
        return Fail(" No room for the stabilizer of the magnetic site: more than " + std::to_string(order) +
                    " operators");
    return true;
}

bool Get_Moment_Constraints(const Vec3<float>& x, Vec3<float>& moment, const Magnetic_Space_Group_Type& g,
                            int& last_code, Vec3<float>& codes, const Magnetic_Stabilizer_Ref* stabilizer,
                            std::ostream* report) {
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    // 1. Code numbers and multipliers of the codes received.
    int num[3];
    float mult[3];
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) s += std::abs(codes[i]);
    if (s < 0.01f) return true;
    if (!Group_Held(g)) return false;
    const Vec3<float> xr = Modulo_Lat(x);

    // Stabiliser: the caller's, checked against the group, or our own, as
    // large as the group needs (96 for a site of a grey m-3m1' group).
    std::vector<int> own_ops;
    std::vector<Vec3<float>> own_tr;
    std::span<const int> st_ops;
    int order = 0;
    if (stabilizer) {
        order = stabilizer->order;
        if (order < 1 || std::size_t(order) > stabilizer->ops.size() ||
            std::size_t(order) > stabilizer->translations.size())
            return Fail(" Stabilizer of order " + std::to_string(order) + " does not fit the lists given");
        for (int j = 0; j < order; ++j) {
            const int k = stabilizer->ops[j];
            if (k < 1 || k > g.Multip)
                return Fail(" Stabilizer operator " + std::to_string(k) + " is not an operator of the group");
            if (!Same_Point(Modulo_Lat(ApplySO(g.SymOp[k - 1], xr)), xr))
                return Fail(" Stabilizer operator " + std::to_string(k) + " does not keep the site");
        }
        st_ops = stabilizer->ops.first(order);
    } else {
        own_ops.assign(g.Multip, 0);
        own_tr.assign(g.Multip, Vec3<float>{});
        if (!Get_Magnetic_Stabilizer(xr, g, order, own_ops, own_tr)) return false;
        st_ops = std::span<const int>(own_ops).first(order);
    }

    for (int i = 0; i < 3; ++i) {
        const float c = codes[i];
        // Split as written (the code's shortest text, in double), so the
        // multiplier keeps the file's figures.
        const double written = LTCX_String_Utilities::Written_Value(c);
        num[i] = int(std::abs(written) / 10.0);
        mult[i] = float(written - 10.0 * std::trunc(written / 10.0));
        if (num[i] < 1 && std::abs(mult[i]) > 0.01f) num[i] = ++last_code;
    }
    const Vec3<float> moment_in = moment;
    const int num_in[3] = {num[0], num[1], num[2]};
    if (report) *report << " => Magnetic stabilizer without identity, order:" << Fmt_I(order, 3) << '\n';

    // 6. The generic moment averaged over the stabiliser.
    const Vec3<float> generic{17.0f, 7.0f, 5.0f};
    Vec3<float> total = generic;
    for (int j = 1; j < order; ++j) {
        const int k = st_ops[j] - 1;
        const Vec3<float> v = Times(g.MSymOp[k].Rotation, generic);
        for (int i = 0; i < 3; ++i) total[i] += v[i];
        if (report) {
            std::string line = "     Operator " + Fmt_I(j + 1, 2) + ": ";
            line.resize(19, ' ');
            line +=
                std::string(LTCX_Text::Trimmed(g.SymopSymb.size() > std::size_t(k) ? g.SymopSymb[k] : ""));
            if (line.size() < 54) line.resize(54, ' ');
            line +=
                std::string(LTCX_Text::Trimmed(g.MSymopSymb.size() > std::size_t(k) ? g.MSymopSymb[k] : ""));
            for (int i = 0; i < 3; ++i) line += Fmt_F(v[i], 8, 1);
            *report << line << '\n';
        }
    }
    if (order > 1)
        for (int i = 0; i < 3; ++i) total[i] /= float(order);

    // 7-8. Which components vanish, which are equal or opposite, which
    // are integer multiples of another.
    const int N[3] = {int(std::lround(1000.0f * total[0])), int(std::lround(1000.0f * total[1])),
                      int(std::lround(1000.0f * total[2]))};
    std::string label[3] = {"a", "b", "c"};
    float M[3] = {1.0f, 1.0f, 1.0f};
    int root[3] = {0, 1, 2};  // the free component each one follows, -1 none
    const char letter[3] = {'a', 'b', 'c'};
    auto fix = [&](int i) {
        num[i] = 0;
        moment[i] = 0.0f;
        M[i] = 0.0f;
        label[i] = "0";
        root[i] = -1;
    };
    // A component tied to one that is itself tied keeps the product of
    // both factors, so that its value stays a multiple of the parameter.
    auto tie = [&](int j, int i, float f, const std::string& lab) {
        num[j] = num[i];
        M[j] = f * M[i];
        moment[j] = f * moment[i];
        label[j] = lab;
        root[j] = root[i];
    };
    auto pair = [&](int i, int j) {
        const float r = float(N[i]) / float(N[j]);
        if (std::abs(r) < 1.0f) {
            const int q = N[j] / N[i];
            if (std::abs(1.0f / r - float(q)) < 0.01f) tie(j, i, 1.0f / r, Label_Of(q, letter[i]));
        } else {
            const int q = N[i] / N[j];
            if (std::abs(r - float(q)) < 0.01f) tie(i, j, r, Label_Of(q, letter[j]));
        }
    };
    if (N[0] == N[1] && N[1] == N[2]) {
        label[1] = label[2] = "a";
        num[1] = num[2] = num[0];
        root[1] = root[2] = 0;
        if (N[0] == 0) {
            fix(0), fix(1), fix(2);
        } else {
            moment[1] = moment[2] = moment[0];
        }
    } else if (N[0] == N[1] || N[0] == N[2] || N[1] == N[2]) {
        // The pair (p, q) equal, r the third component.
        const int p = N[0] == N[1] ? 0 : N[0] == N[2] ? 0 : 1;
        const int q = N[0] == N[1] ? 1 : 2;
        const int r = 3 - p - q;
        label[q] = letter[p];
        num[q] = num[p];
        root[q] = root[p];
        if (N[p] == 0) {
            fix(p), fix(q);
        } else {
            moment[q] = moment[p];
            if (N[r] == 0)
                fix(r);
            else if (N[r] == -N[p])
                tie(r, p, -1.0f, std::string("-") + letter[p]);
        }
    } else {
        for (int i = 0; i < 3; ++i)
            if (N[i] == 0) fix(i);
        if (N[0] != 0 && N[1] != 0) {
            pair(0, 1);
            if (N[2] != 0) pair(0, 2);
            if (N[1] != 0 && N[2] != 0) pair(1, 2);
        } else if (N[0] != 0 && N[2] != 0) {
            pair(0, 2);
        } else if (N[1] != 0 && N[2] != 0) {
            pair(1, 2);
        }
    }

    // The pattern read off the averaged trial moment can take a coincidence
    // of its components for a tie (or miss one). It stands only when its
    // free components span exactly the invariant moments; otherwise the
    // constraints are read off that subspace itself.
    Mat3<int> S{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int j = 1; j < order; ++j) {
        const Mat3<int>& R = g.MSymOp[st_ops[j] - 1].Rotation;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) S[r][c] += R[r][c];
    }
    const int natural[3] = {0, 1, 2};
    const int rank = Range_Of(S, natural).rank;
    bool sound = true;
    int groups = 0;
    for (int r = 0; r < 3 && sound; ++r) {
        bool any = false;
        double v[3] = {};
        for (int i = 0; i < 3; ++i)
            if (root[i] == r) v[i] = M[i], any = true;
        if (!any) continue;
        ++groups;
        for (int i = 0; i < 3 && sound; ++i) {
            const double Sv = S[i][0] * v[0] + S[i][1] * v[1] + S[i][2] * v[2];
            sound = std::abs(Sv - double(order) * v[i]) < 1e-3;
        }
    }
    if (!sound || groups != rank) {
        // Every order of the pivot columns; the first that writes each
        // component with one free component, whole factors preferred.
        const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        Moment_Ties best;
        for (const auto& o : orders) {
            const Moment_Ties t = Ties_Of(Range_Of(S, o));
            if (t.valid && (!best.valid || t.fractions < best.fractions)) best = t;
        }
        if (!best.valid) return Fail(" The moment constraints of the magnetic site cannot be written as codes");
        for (int i = 0; i < 3; ++i) {
            const int p = best.param[i];
            if (p < 0) {
                num[i] = 0, moment[i] = 0.0f, M[i] = 0.0f, label[i] = "0";
                continue;
            }
            num[i] = num_in[p];
            M[i] = best.factor[i];
            moment[i] = best.factor[i] * moment_in[p];
            const float q = std::round(best.factor[i]);
            label[i] = std::abs(best.factor[i] - q) < 1e-6f
                           ? Label_Of(int(q), letter[p])
                           : std::string(LTCX_Text::Trimmed(LTCX_Format::Fmt_F(best.factor[i], 8, 4))) + letter[p];
        }
    }

    // 9. Codes out.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(mult[i]) < 0.01f || label[i] == "0") {
            codes[i] = 0.0f;
            continue;
        }
        const float mag = 10.0f * float(std::abs(num[i])) + std::abs(M[i]);
        codes[i] = mult[i] < 0.0f || M[i] < 0.0f ? -mag : mag;
    }
    if (report) {
        *report << "     Codes on Moments     : " << Fmt_F(codes[0], 10, 4) << Fmt_F(codes[1], 10, 4)
                << Fmt_F(codes[2], 10, 4) << '\n';
        std::string line = "     Codes and multipliers: ";
        for (int i = 0; i < 3; ++i) line += LTCX_Text::Fixed_Text(label[i], 4) + " ";
        for (int i = 0; i < 3; ++i) line += Fmt_F(M[i], 7, 3);
        *report << line << '\n';
        *report << "     Moment_TOT vector    : " << Fmt_F(total[0], 12, 4) << Fmt_F(total[1], 12, 4)
                << Fmt_F(total[2], 12, 4) << '\n';
    }
    return true;
}

}  // namespace LTCX_Magnetic_Symmetry
