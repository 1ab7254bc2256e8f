// The crystal cell: metric tensors, reciprocal cell, orthogonalisation and
// Busing-Levy frames, the volume and its standard deviation, the report and
// the binary cell record; Cartesian vectors and displacement-parameter
// conversions of a built cell.
#pragma once

#include <array>
#include <cmath>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_Crystal_Metrics {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Crys, ERR_Crys_Mess, Init_Err_Crys)

struct Cell_Type {
    Vec3<float> lengths{};
    Vec3<float> angles{};
    Vec3<int> length_flags{};
    Vec3<int> angle_flags{};
    Vec3<float> length_sigmas{};
    Vec3<float> angle_sigmas{};
    Vec3<float> rlengths{};
    Vec3<float> rangles{};
    Mat3<float> GD{};
    Mat3<float> GR{};
    Mat3<float> Cr_Orth_cel{};
    Mat3<float> Orth_Cr_cel{};
    Mat3<float> BL_M{};
    Mat3<float> BL_Minv{};
    float volume = 0.0f;
    float volume_sigma = 0.0f;
    float rvolume = 0.0f;
    char frame_code = 'C';
};

// Size of the binary cell record (no framing).
inline constexpr int Cell_Record_Size = 297;

// The edges of a crystal's cell that the readers and dialogs take,
// angstroms: beyond them no crystal exists, and the listings, the searches
// and the reflection lists of the suite are not made for them.
inline constexpr float Min_Cell_Length = 0.1f, Max_Cell_Length = 10000.0f;
inline bool Cell_Length_Of_A_Crystal(float a) { return a >= Min_Cell_Length && a <= Max_Cell_Length; }

// Builds every field of the cell. Angles below 1.0e-5 are stored as 90.
// Without a frame code the Cartesian frame is z // c and frame_code is 'C'.
// The standard deviations are taken only when both arrays are given.
// Returns false (ERR_Crys set) for a singular orthogonalisation matrix.
bool Set_Crystal_Cell(const Vec3<float>& lengths_in, const Vec3<float>& angles_in, Cell_Type& cell,
                      std::optional<char> frame_code = std::nullopt,
                      const Vec3<float>* length_sigmas_in = nullptr,
                      const Vec3<float>* angle_sigmas_in = nullptr);

// Columns: Cartesian components of a, b, c. Code 'A'/'a': x // a; other or none: z // c.
Mat3<float> Get_Cryst_Orthog_Matrix(const Vec3<float>& lengths, const Vec3<float>& angles,
                                    std::optional<char> frame_code = std::nullopt);
Mat3<float> Metrics(const Vec3<float>& lengths, const Vec3<float>& angles);
void Recip(const Vec3<float>& lengths, const Vec3<float>& angles, Vec3<float>& rlengths, Vec3<float>& rangles,
           float& volume, float& rvolume);
float Cell_Volume_Sigma(const Cell_Type& cell);
// An impossible set of angles gives a volume that is not a number.
void Volume_Sigma_From_Cell(const Vec3<float>& lengths, const Vec3<float>& angles,
                            const Vec3<float>& length_sigmas, const Vec3<float>& angle_sigmas, float& volume,
                            float& volume_sigma);

void Write_Crystal_Cell(const Cell_Type& cell, std::ostream& out);
void Write_Crystal_Cell(const Cell_Type& cell);  // standard output
// One record of 297 little-endian bytes. `sequential` frames it with its
// length (4 bytes, little-endian) before and after, as a sequential unit does.
void Write_Bin_Crystal_Cell(const Cell_Type& cell, std::ostream& out, bool sequential = false);
void Read_Bin_Crystal_Cell(Cell_Type& cell, std::istream& in, bool& ok, bool sequential = false);

// ---- cell vectors and displacement parameters ------------------------------

using Six = std::array<float, 6>;  // order 11, 22, 33, 12, 13, 23

// Codes "d"/"D", "r"/"R", "bl"/"BL", "bld"/"BLD"; any other code gives (0,0,0).
Vec3<float> Cart_Vector(std::string_view code, const Vec3<float>& v, const Cell_Type& cell);
Vec3<float> Cart_U_Vector(std::string_view code, const Vec3<float>& v, const Cell_Type& cell);

// Conversions between B_ij, betas and U_ij, in double and rounded once.
// The ways from betas (and from B to U) give, of the floats next to the
// quotient, the one the way back turns into the very value given, the one
// of shortest text among those: betas -> U_ij -> betas gives the betas it
// started from, and a file written from either reads back the same.
Six Convert_B_Betas(const Six& b, const Cell_Type& cell);
Six Convert_B_U(const Six& b);
Six Convert_Betas_B(const Six& betas, const Cell_Type& cell);
Six Convert_Betas_U(const Six& betas, const Cell_Type& cell);
Six Convert_U_B(const Six& u);
Six Convert_U_Betas(const Six& u, const Cell_Type& cell);
float U_Equiv(const Cell_Type& cell, const Six& u);
Six Get_Betas_From_Biso(float biso, const Cell_Type& cell);
// Right-handed rotation by phi degrees; the axis is Cartesian, or in direct
// lattice components when a cell is given.
Mat3<float> Rot_Matrix(const Vec3<float>& axis, float phi, const Cell_Type* cell = nullptr);

// Derivatives of Cr_Orth_cel with respect to a, b, c, alpha, beta, gamma
// (angles per radian): d[k][i][j]. The frame is the given code, or the
// cell's own frame when none is given.
using Deriv_Orth = std::array<Mat3<float>, 6>;
void Get_Deriv_Orth_Cell(const Cell_Type& cell, Deriv_Orth& d, std::optional<char> frame_code = std::nullopt);

// Searches and merges of images in the cell's metric.

// Whole-cell translations, on either side of the nearest one, that a search
// for points within dist_max must visit along each axis:
// ceil(dist_max |a*|) + 2. The reach along an axis is bounded by the spacing
// 1/|a*| of the lattice planes, not by the length a, which in an oblique
// cell is the larger of the two.
Vec3<int> Translation_Range(const Cell_Type& cell, float dist_max);
// The same reach as cell fractions, dist_max |a*| per axis: how far apart in
// fractions two points within dist_max can be along each axis.
Vec3<float> Translation_Reach(const Cell_Type& cell, float dist_max);

// Two images closer than this (Angstrom) are one site. Coordinates given to
// four decimals put the images of a special position 1e-4 cell fractions
// apart; a distance in Angstrom treats every cell and axis alike.
inline constexpr float Image_Merge_Tolerance = 0.01f;

// True when the fractional vector d is at most tol Angstrom long. A
// component v of a vector of length l obeys |v| <= l |a*|, which rejects
// most vectors before the metric is needed (searches call this in their
// inner loops).
inline bool Within_Distance(const Cell_Type& cell, const Vec3<float>& d, float tol) {
    for (int m = 0; m < 3; ++m)
        if (std::fabs(d[m]) > tol * cell.rlengths[m] * 1.0001f) return false;
    const Mat3<float>& g = cell.GD;
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += d[i] * g[i][j] * d[j];
    return q <= tol * tol;
}

// True when the points a and b themselves lie within tol Angstrom.
inline bool Near_Point(const Cell_Type& cell, const Vec3<float>& a, const Vec3<float>& b,
                       float tol = Image_Merge_Tolerance) {
    return Within_Distance(cell, Vec3<float>{a[0] - b[0], a[1] - b[1], a[2] - b[2]}, tol);
}

// True when a and b differ by a lattice translation up to tol Angstrom. For
// a tolerance below half a plane spacing the nearest translation is the one
// that rounds every component.
inline bool Same_Image(const Cell_Type& cell, const Vec3<float>& a, const Vec3<float>& b,
                       float tol = Image_Merge_Tolerance) {
    Vec3<float> d;
    for (int m = 0; m < 3; ++m) {
        d[m] = a[m] - b[m];
        d[m] -= std::round(d[m]);
    }
    return Within_Distance(cell, d, tol);
}

// The metric of images compared where no cell is at hand: a cube of 10 A
// edge, so the tolerance stands for 1e-3 cell fractions.
const Cell_Type& Nominal_Cell();

}  // namespace LTCX_Crystal_Metrics
