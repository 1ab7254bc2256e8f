#include "crystal/reflections.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace LTCX_Reflections_Utilities {

using LTCX_Error::Set_Error;

namespace {

// Room for the orbit of one reflection: 48 point operators, doubled by
// Friedel's law, with a margin for groups given by hand.
constexpr int Max_Orbit = 192;

// Integer images are summed in 64 bits and kept within +-INT_MAX: indices
// that large mean nothing physically (readers refuse them), but a damaged
// file must not make their images overflow.
inline int Saturated(long long v) { return int(std::clamp<long long>(v, -INT_MAX, INT_MAX)); }

template <class T>
Vec3<T> Times(const Vec3<T>& h, const Mat3<int>& m) {
    Vec3<T> k;
    for (int j = 0; j < 3; ++j) {
        if constexpr (std::is_integral_v<T>)
            k[j] = Saturated((long long)h[0] * m[0][j] + (long long)h[1] * m[1][j] + (long long)h[2] * m[2][j]);
        else
            k[j] = h[0] * T(m[0][j]) + h[1] * T(m[1][j]) + h[2] * T(m[2][j]);
    }
    return k;
}

inline bool Same(const Vec3<int>& a, const Vec3<int>& b) { return a == b; }
inline bool Same(const Vec3<float>& a, const Vec3<float>& b) { return Hkl_Equalr(a, b); }

template <class T>
Vec3<T> Neg(const Vec3<T>& h) {
    if constexpr (std::is_integral_v<T>)
        return {Saturated(-(long long)h[0]), Saturated(-(long long)h[1]), Saturated(-(long long)h[2])};
    else
        return {-h[0], -h[1], -h[2]};
}

template <class T>
float Dot_t(const Vec3<T>& h, const Vec3<float>& t) {
    return float(h[0]) * t[0] + float(h[1]) * t[1] + float(h[2]) * t[2];
}

inline bool Non_Integral(float x) { return std::fabs(x - std::nearbyint(x)) > Hkl_Eps; }

// Reduced operators actually present.
int Reduced_Count(const Space_Group_Type& spg) {
    return std::clamp(spg.Num_Ops, 0, int(spg.SymOp.size()));
}

// A centric group stores the reduced set without the inversion, then its
// inverted half, wherever the centre lies.
inline bool Centric(const Space_Group_Type& spg) { return spg.Centre_Code != 1; }

// Point operators: the reduced set and, for a centric group, its inverted
// half.
int Point_Count(const Space_Group_Type& spg) {
    return std::clamp((Centric(spg) ? 2 : 1) * spg.Num_Ops, 0, int(spg.SymOp.size()));
}

int All_Count(const Space_Group_Type& spg) { return std::clamp(spg.Multiplicity, 0, int(spg.SymOp.size())); }

template <class T>
bool Equiv_t(const Vec3<T>& h, const Vec3<T>& k, const Space_Group_Type& spg, bool friedel) {
    const int n = Point_Count(spg);
    for (int i = 0; i < n; ++i) {
        const Vec3<T> hr = Times(h, spg.SymOp[i].Rotation);
        if (Same(k, hr)) return true;
        if (friedel && Same(k, Neg(hr))) return true;
    }
    return false;
}

template <class T>
bool Absent_t(const Vec3<T>& h, std::span<const Symmetry_Operator_Type> ops) {
    for (const auto& op : ops) {
        if (!Same(Times(h, op.Rotation), h)) continue;
        if (Non_Integral(Dot_t(h, op.Translation))) return true;
    }
    return false;
}

// Distinct images of h under the first n operators; with merge, a triple
// whose negative is already listed is not added.
template <class T>
int Distinct_Images(const Vec3<T>& h, std::span<const Symmetry_Operator_Type> ops, bool merge,
                    std::array<Vec3<T>, Max_Orbit>& list) {
    int n = 0;
    list[n++] = h;
    for (std::size_t i = 1; i < ops.size() && n < Max_Orbit; ++i) {
        const Vec3<T> k = Times(h, ops[i].Rotation);
        bool seen = false;
        for (int j = 0; j < n && !seen; ++j) seen = Same(k, list[j]) || (merge && Same(k, Neg(list[j])));
        if (!seen) list[n++] = k;
    }
    return n;
}

// Friedel mates belong to the orbit when Friedel's law holds or the group
// is centric (centre at the origin or not); otherwise the orbit is the
// images under the reduced set alone, all the point operators of an
// acentric group.
template <class T>
int Mult_t(const Vec3<T>& h, const Space_Group_Type& spg, bool friedel) {
    std::array<Vec3<T>, Max_Orbit> list;
    const std::span<const Symmetry_Operator_Type> ops(spg.SymOp.data(), std::size_t(Reduced_Count(spg)));
    if (friedel || Centric(spg)) return 2 * Distinct_Images(h, ops, true, list);
    return Distinct_Images(h, ops, false, list);
}

template <class T>
int Equiv_List_t(const Vec3<T>& h, const Space_Group_Type& spg, bool friedel, int& mul, std::span<Vec3<T>> out) {
    std::array<Vec3<T>, Max_Orbit> list;
    const std::span<const Symmetry_Operator_Type> ops(spg.SymOp.data(), std::size_t(Reduced_Count(spg)));
    const bool doubled = friedel || Centric(spg);
    const int n = Distinct_Images(h, ops, doubled, list);
    mul = n;
    if (doubled) {
        for (int j = 0; j < n && n + j < Max_Orbit; ++j) list[n + j] = Neg(list[j]);
        mul = std::min(2 * n, Max_Orbit);
    }
    const std::size_t room = std::min<std::size_t>(out.size(), std::size_t(2 * Reduced_Count(spg)));
    std::fill(out.begin(), out.begin() + std::ptrdiff_t(room), Vec3<T>{});
    if (std::size_t(mul) > out.size()) {
        std::copy(list.begin(), list.begin() + std::ptrdiff_t(out.size()), out.begin());
        Set_Error(ERR_Refl, ERR_Refl_Mess, " Array of equivalent reflections too small");
    } else {
        std::copy(list.begin(), list.begin() + mul, out.begin());
    }
    return n;
}

template <class T>
void Rp_t(const Vec3<T>& h, float phi, const Symmetry_Operator_Type& op, Vec3<T>& k, float& phi2) {
    k = Times(h, op.Rotation);
    phi2 = std::fmod(phi - 360.0f * Dot_t(h, op.Translation) + 3600.0f, 360.0f);
}

template <class T>
float Hs_t(const Vec3<T>& h, const Cell_Type& cell) {
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += float(h[i]) * cell.GR[i][j] * float(h[j]);
    return 0.5f * std::sqrt(q);
}

template <class T>
Vec3<float> Unit_Cart_t(const Vec3<T>& h, const Cell_Type& cell) {
    Vec3<float> d{}, u{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d[i] += cell.GR[i][j] * float(h[j]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i] += cell.Cr_Orth_cel[i][j] * d[j];
    const float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (len > 0.0f)
        for (auto& x : u) x /= len;
    return u;
}

int Mag_Trace(const Magnetic_Space_Group_Type& msg, int j) {
    if (j >= int(msg.MSymOp.size())) return 0;
    const auto& m = msg.MSymOp[j].Rotation;
    return m[0][0] + m[1][1] + m[2][2];
}

}  // namespace

Vec3<int> Hr_I(const Vec3<int>& h, const Mat3<int>& m) { return Times(h, m); }
Vec3<float> Hr_R(const Vec3<float>& h, const Mat3<int>& m) { return Times(h, m); }

void Hkl_Rpi(const Vec3<int>& h, float phi, const Symmetry_Operator_Type& op, Vec3<int>& k, float& phi2) {
    Rp_t(h, phi, op, k, phi2);
}
void Hkl_Rpr(const Vec3<float>& h, float phi, const Symmetry_Operator_Type& op, Vec3<float>& k, float& phi2) {
    Rp_t(h, phi, op, k, phi2);
}

float Hs_I(const Vec3<int>& h, const Cell_Type& cell) { return Hs_t(h, cell); }
float Hs_R(const Vec3<float>& h, const Cell_Type& cell) { return Hs_t(h, cell); }
Vec3<float> Unit_Cart_Hkli(const Vec3<int>& h, const Cell_Type& cell) { return Unit_Cart_t(h, cell); }
Vec3<float> Unit_Cart_Hklr(const Vec3<float>& h, const Cell_Type& cell) { return Unit_Cart_t(h, cell); }

bool Hkl_Equalr(const Vec3<float>& h, const Vec3<float>& k) {
    return std::fabs(h[0] - k[0]) <= Hkl_Eps && std::fabs(h[1] - k[1]) <= Hkl_Eps && std::fabs(h[2] - k[2]) <= Hkl_Eps;
}

bool Hkl_Equivi(const Vec3<int>& h, const Vec3<int>& k, const Space_Group_Type& spg, std::optional<bool> friedel) {
    return Equiv_t(h, k, spg, friedel.value_or(false));
}
bool Hkl_Equivr(const Vec3<float>& h, const Vec3<float>& k, const Space_Group_Type& spg,
                std::optional<bool> friedel) {
    return Equiv_t(h, k, spg, friedel.value_or(false));
}

bool Hkl_Equiv_Sh(const Vec3<int>& h, const Vec3<int>& k, const Magnetic_Space_Group_Type& msg) {
    const int n = std::clamp(msg.NumOps, 0, int(msg.SymOp.size()));
    for (int i = 0; i < n; ++i) {
        const Vec3<int> hr = Times(h, msg.SymOp[i].Rotation);
        if (k == hr || k == Neg(hr)) return true;
    }
    return false;
}

bool Hkl_Absenti(const Vec3<int>& h, const Space_Group_Type& spg) {
    return Absent_t(h, std::span(spg.SymOp.data(), std::size_t(All_Count(spg))));
}
bool Hkl_Absentr(const Vec3<float>& h, const Space_Group_Type& spg) {
    return Absent_t(h, std::span(spg.SymOp.data(), std::size_t(All_Count(spg))));
}
bool Hkl_Absent_Sh(const Vec3<int>& h, const Magnetic_Space_Group_Type& msg) {
    const int n = std::clamp(msg.Multip, 0, int(msg.SymOp.size()));
    return Absent_t(h, std::span(msg.SymOp.data(), std::size_t(n)));
}

bool Hkl_Lat_Absent(const Vec3<int>& h, std::span<const Vec3<float>> latt, int nlat) {
    // Every centring vector gives a condition: an F lattice needs all three.
    const int n = std::min<int>(nlat, int(latt.size()));
    for (int i = 1; i < n; ++i)
        if (Non_Integral(Dot_t(h, latt[i]))) return true;
    return false;
}

bool Mhkl_Absent(const Vec3<int>& h, const Magnetic_Space_Group_Type& msg) {
    switch (msg.MagType) {
        case 1:
        case 3: {
            if (msg.Multip < 1) return true;
            const int n = std::min<int>(msg.Multip, int(msg.SymOp.size()));
            // The sum is an integer multiple of the stabiliser's order: the
            // cosines are not rounded, since screw phases of 1/3 and 1/6 give
            // +-1/2 and rounding them would call absent reflections present.
            double sum = 0.0;
            for (int j = 0; j < n; ++j) {
                if (Times(h, msg.SymOp[j].Rotation) != h) continue;
                const double c = std::cos(6.283185307179586 * double(Dot_t(h, msg.SymOp[j].Translation)));
                sum += c * Mag_Trace(msg, j);
            }
            return std::fabs(sum) < 0.01;
        }
        case 2: return true;
        case 4: {
            const int n = std::min<int>(msg.Num_aLat, int(msg.aLatt_trans.size()));
            for (int i = 0; i < n; ++i) {
                const double c = std::cos(6.283185307179586 * double(Dot_t(h, msg.aLatt_trans[i])));
                if (std::lround(c) == -1) return false;
            }
            return true;
        }
        default: return false;
    }
}

int Hkl_Multi(const Vec3<int>& h, const Space_Group_Type& spg, bool friedel) { return Mult_t(h, spg, friedel); }
int Hkl_Multr(const Vec3<float>& h, const Space_Group_Type& spg, bool friedel) { return Mult_t(h, spg, friedel); }

int Hkl_Mult_Sh(const Vec3<int>& h, const Magnetic_Space_Group_Type& msg) {
    std::array<Vec3<int>, Max_Orbit> list;
    const int n = std::clamp(msg.NumOps, 0, int(msg.SymOp.size()));
    return 2 * Distinct_Images(h, std::span(msg.SymOp.data(), std::size_t(n)), true, list);
}

void Hkl_Equiv_Listi(const Vec3<int>& h, const Space_Group_Type& spg, bool friedel, int& mul,
                     std::span<Vec3<int>> hlist) {
    Equiv_List_t(h, spg, friedel, mul, hlist);
}
int Hkl_Equiv_Listr(const Vec3<float>& h, const Space_Group_Type& spg, bool friedel, int& mul,
                    std::span<Vec3<float>> hlist) {
    return Equiv_List_t(h, spg, friedel, mul, hlist);
}

void Init_Reflist(Refl_List_Type& list, std::optional<int> n) {
    list.Ref = {};
    list.NRef = 0;
    if (!n) return;
    if (*n <= 0) return;  // a negative count would be read as a length
    list.NRef = *n;
    list.Ref.assign(std::size_t(*n), Reflection_Type{});
}

int Get_Maxnumref(float sintlmax, float volmax, std::optional<float> sintlmin, std::optional<int> mult) {
    float x = 8.0f * sintlmax * sintlmax * sintlmax * 1.05f;
    if (sintlmin) x -= 8.0f * *sintlmin * *sintlmin * *sintlmin;
    const double v = double(x) * 4.0 * 3.141592653589793 * double(volmax) / 3.0;
    // A count beyond an int (or no number) is no count a list can hold.
    const int n = v >= 0.0 && v < double(INT_MAX) ? int(v) : (v >= double(INT_MAX) ? INT_MAX : 0);
    if (!mult) return n;
    // Twice the count, in 64 bits: at the top of the range 2n is no int.
    const std::int64_t per_orbit = 2 * std::int64_t(n) / std::max(*mult, 1);
    return int(std::min<std::int64_t>(per_orbit, INT_MAX));
}

bool Range_Far_Beyond_Room(float smin, float smax, float volume, int multiplicity, int room) {
    return double(Get_Maxnumref(smax, volume, smin, std::max(multiplicity, 1))) > 32.0 * double(std::max(room, 1));
}

}  // namespace LTCX_Reflections_Utilities
