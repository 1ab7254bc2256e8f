// Reflection records and the small tests on Miller indices: absences,
// equality and equivalence, multiplicity, equivalents, products with
// operators, sin(theta)/lambda and unit reciprocal vectors.
//
// Miller indices are row vectors: an operator acts on them as h R and its
// translation gives the phase h . t in cycles. Real twins compare indices
// within 0.0002. Nothing here allocates: these run for every reflection of
// every pattern in a refinement set-up.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "crystal/cell.hpp"
#include "symmetry/magnetic_group_records.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Reflections_Utilities {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type;
using LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Refl, ERR_Refl_Mess, Init_Err_Refl)

// Tolerance on real indices and on phases in cycles.
inline constexpr float Hkl_Eps = 0.0002f;

// One reflection of a structure-factor list.
struct Reflection_Type {
    Vec3<int> H{};
    int Mult = 0;
    float Fobs = 0.0f;
    float Fc = 0.0f;         // sqrt(A^2 + B^2)
    float SFobs = 0.0f;
    float SinTh_Lda = 0.0f;  // 1/Angstrom
    float Aux1 = 0.0f;       // the caller's
    float Phase = 0.0f;      // degrees, 0 <= Phase < 360
    float A = 0.0f;
    float B = 0.0f;
    float Aux2 = 0.0f;       // the caller's
    float Aux3 = 0.0f;       // the caller's
    friend bool operator==(const Reflection_Type&, const Reflection_Type&) = default;
};

// A counted list; Ref holds NRef records (reflection n is Ref[n - 1]).
struct Refl_List_Type {
    int NRef = 0;
    std::vector<Reflection_Type> Ref;
};

// The short record of the generators. Contrib: 2 nuclear and magnetic,
// 1 magnetic only, 0 nuclear only (0 from the non-magnetic generators).
struct Reflect_Type {
    Vec3<int> H{};
    int Mult = 0;
    float SinTh_Lda = 0.0f;
    int Contrib = 0;
    friend bool operator==(const Reflect_Type&, const Reflect_Type&) = default;
};

// ---- products and metrics (k_j = sum_i h_i M_ij) ----
Vec3<int> Hr_I(const Vec3<int>& h, const Mat3<int>& m);
Vec3<float> Hr_R(const Vec3<float>& h, const Mat3<int>& m);
// k = h.Rotation; phi2 = phi - 360 (h . Translation) brought into [0, 360).
void Hkl_Rpi(const Vec3<int>& h, float phi, const Symmetry_Operator_Type& op, Vec3<int>& k, float& phi2);
void Hkl_Rpr(const Vec3<float>& h, float phi, const Symmetry_Operator_Type& op, Vec3<float>& k, float& phi2);
float Hs_I(const Vec3<int>& h, const Cell_Type& cell);
float Hs_R(const Vec3<float>& h, const Cell_Type& cell);
Vec3<float> Unit_Cart_Hkli(const Vec3<int>& h, const Cell_Type& cell);
Vec3<float> Unit_Cart_Hklr(const Vec3<float>& h, const Cell_Type& cell);

// ---- equality and equivalence ----
inline bool Hkl_Equali(const Vec3<int>& h, const Vec3<int>& k) { return h == k; }
bool Hkl_Equalr(const Vec3<float>& h, const Vec3<float>& k);
// k = h.R for one of the point operators of the group (the inverted half
// included for centric groups); with Friedel true k = -(h.R) also counts.
bool Hkl_Equivi(const Vec3<int>& h, const Vec3<int>& k, const Space_Group_Type& spg,
                std::optional<bool> friedel = std::nullopt);
bool Hkl_Equivr(const Vec3<float>& h, const Vec3<float>& k, const Space_Group_Type& spg,
                std::optional<bool> friedel = std::nullopt);
// Friedel pairs always count.
bool Hkl_Equiv_Sh(const Vec3<int>& h, const Vec3<int>& k, const Magnetic_Space_Group_Type& msg);

// ---- absences (true: absent) ----
bool Hkl_Absenti(const Vec3<int>& h, const Space_Group_Type& spg);
bool Hkl_Absentr(const Vec3<float>& h, const Space_Group_Type& spg);
bool Hkl_Absent_Sh(const Vec3<int>& h, const Magnetic_Space_Group_Type& msg);
// Absent when h . t is not an integer for any of the centring vectors
// 2..nlat (vector 1 is the null vector). nlat beyond the array is cut to it.
bool Hkl_Lat_Absent(const Vec3<int>& h, std::span<const Vec3<float>> latt, int nlat);
bool Mhkl_Absent(const Vec3<int>& h, const Magnetic_Space_Group_Type& msg);

// ---- multiplicity and equivalents ----
// The number of distinct reflections equivalent to h: the orbit under the
// group's point operators, with Friedel mates added when Friedel is true.
// Agrees with the Mul of Hkl_Equiv_Listi.
int Hkl_Multi(const Vec3<int>& h, const Space_Group_Type& spg, bool friedel);
int Hkl_Multr(const Vec3<float>& h, const Space_Group_Type& spg, bool friedel);
int Hkl_Mult_Sh(const Vec3<int>& h, const Magnetic_Space_Group_Type& msg);
// The distinct equivalents of h (h first) and their number. An array too
// small for them receives what fits, and ERR_Refl is set.
void Hkl_Equiv_Listi(const Vec3<int>& h, const Space_Group_Type& spg, bool friedel, int& mul,
                     std::span<Vec3<int>> hlist);
// Returns the number of equivalents found before the Friedel doubling.
int Hkl_Equiv_Listr(const Vec3<float>& h, const Space_Group_Type& spg, bool friedel, int& mul,
                    std::span<Vec3<float>> hlist);

// ---- sizing and lists ----
// Releases the list; with n given and positive it holds n cleared records.
void Init_Reflist(Refl_List_Type& list, std::optional<int> n = std::nullopt);
// Estimate of the number of reflections between smin and smax (5% margin);
// divided by half the multiplicity when mult is given.
int Get_Maxnumref(float sintlmax, float volmax, std::optional<float> sintlmin = std::nullopt,
                  std::optional<int> mult = std::nullopt);
// Whether sin(theta)/lambda smin..smax holds many times `room` unique
// reflections of the cell and group (the estimate above beyond 32 times
// it, some seven times the count and more): a generation that would walk
// its index box for long only to fill the list is refused at once.
bool Range_Far_Beyond_Room(float smin, float smax, float volume, int multiplicity, int room);

}  // namespace LTCX_Reflections_Utilities
