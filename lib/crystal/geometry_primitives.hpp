// Geometry primitives: torsion and vector angles, angle wrapping, reduction
// into the cell, distances, rotation matrices and their inverse extractions,
// distances and angles with standard deviations, point lists.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_Distances_Angles {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Deriv_Orth;
using LTCX_Math::Mat3;
using LTCX_Math::Matrix;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Geometry, ERR_Geometry_Mess, Init_Err_Geometry)

// Torsion angle p1-p2-p3-p4 in degrees, in (-180, 180]. Viewed along p2->p3,
// a clockwise turn of the bond to p1 onto the bond to p4 is positive, so
// (1,0,0), (0,0,0), (0,0,1), (0,1,1) gives +90. Collinear points give 0.
// A chain that is trans within the rounding of single-precision points
// (as computed from fractional coordinates) reads +180.
float Dihedral_Angle(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3,
                     const Vec3<float>& p4);
// The same from the bond vectors b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3.
float Dihedral_Angle_Vectors(const Vec3<float>& b1, const Vec3<float>& b2, const Vec3<float>& b3);

// The torsion atan2(s, c) in degrees, in (-180, 180], from the sine part s
// and the cosine part c of one computation (any common positive factor),
// with s_rounding a bound on the error that rounding left in s: a chain on
// the trans side (c < 0) whose s is within that bound of zero is trans as
// far as the computation can tell, and reads +180 whichever sign rounding
// gave s. Any other chain keeps its value (-179.999 stays -179.999).
float Trans_Torsion_As_180(double s, double c, double s_rounding);

// What a single-precision coordinate computed from fractional ones may be
// off by, as a fraction of its size: the rounding of the fractions and of
// the sum of three products, four units of 2^-24.
inline constexpr double Single_Point_Rounding = 4.0 * 0x1p-24;

// a - b for two torsions in degrees, the short way round, in (-180, 180]:
// a restraint to 180 is met by -179.9 within 0.1.
double Torsion_Difference(double a, double b);

// Radians into (-pi, pi] (exact above -6 pi).
float Wrap_Angle(float x);
std::vector<float> Wrap_Angle_Vector(std::span<const float> x);

// Angle in degrees; g, when given, is the n x n metric (n the vector length).
// Vectors of different lengths, a metric of the wrong size or a vector of
// length below 1.0e-5 give 0.
float Angle_Between_Vectors_I(std::span<const int> u, std::span<const int> v,
                              const Matrix<float>* g = nullptr);
float Angle_Between_Vectors_R(std::span<const float> u, std::span<const float> v,
                              const Matrix<float>* g = nullptr);

// Fractional part of 10 + x (values above -10 land in [0, 1)).
float Reduce_To_Cell_Scalar(float x);
Vec3<float> Reduce_To_Cell(const Vec3<float>& x);
std::vector<float> Reduce_To_Cell(std::span<const float> x);

float Distance_In_Cell(const Vec3<float>& x0, const Vec3<float>& x1, const Cell_Type& cell);
double Distance_In_Cell_Dp(const Vec3<double>& x0, const Vec3<double>& x1, const Cell_Type& cell);
// Code "C"/"c" or empty: Cartesian; "S"/"s": spherical (r, theta, phi in
// degrees); any other code gives 0.
float Distance_By_Code(const Vec3<float>& x0, const Vec3<float>& x1, std::string_view code = {});

// Angle codes: a first character "D" or "d" means degrees, anything else radians.
Mat3<float> Matrix_From_PhiTheChi(float phi, float theta, float chi, std::string_view code = {});
Mat3<float> Rotation_About_X(float t, std::string_view code = {});
Mat3<float> Rotation_About_Y(float t, std::string_view code = {});
Mat3<float> Rotation_About_Z(float t, std::string_view code = {});
// Rx(a1) Ry(a2) Rz(a3), degrees.
Mat3<float> Euler_Matrix_Deg(float a1, float a2, float a3);

// Axis (not normalised) and angle in degrees of a rotation.
void Get_Axis_Angle_From_Matrix(const Mat3<float>& r, Vec3<float>& axis, float& angle);
// Inverse of Matrix_From_PhiTheChi; false (ERR_Geometry set, outputs kept)
// for a matrix that is not orthogonal.
bool Get_PhiTheChi(const Mat3<float>& r, float& phi, float& theta, float& chi, std::string_view code = {});
bool Get_OmegaChiPhi(const Mat3<float>& r, float& omega, float& chi, float& phi, std::string_view code = {});
// Three points that fix a frame: its origin, a point on its third axis and
// one in its first-third plane.
struct Frame_Points {
    Vec3<float> axis{}, plane{}, origin{};
};
// Frame with the axis point on its third axis and the plane point in its
// first-third plane (columns e2, e3, e1); its phi, theta, chi.
bool Get_Frame_Euler_Angles(const Frame_Points& p, const Mat3<float>& cr_orth, float& phi, float& theta, float& chi,
                            Mat3<float>* frame = nullptr, std::string_view code = {});
// The rotation turning the direction of u onto that of v.
void Rotation_Aligning_Vectors(const Vec3<float>& u, const Vec3<float>& v, Mat3<float>& r,
                               Vec3<float>* axis = nullptr, float* angle = nullptr);

// Distance and its standard deviation from the cell and coordinate errors;
// d must be the derivatives of this cell's Cr_Orth_cel (Get_Deriv_Orth_Cell).
// Coincident points give distance 0 and sigma 0.
void Distance_Sigma(const Cell_Type& cell, const Deriv_Orth& d, const Vec3<float>& x0, const Vec3<float>& x1,
                    const Vec3<float>& s0, const Vec3<float>& s1, float& dis, float& sigma);
// The same for x1 = R x0 + t, an image of the atom at x0 itself: the two
// ends move together (x1 by R times the shift of x0), so the coordinate part
// comes from (R^T - 1) times the gradient, with the sigmas s0 of that atom.
void Image_Distance_Sigma(const Cell_Type& cell, const Deriv_Orth& d, const Vec3<float>& x0,
                          const Vec3<float>& x1, const Mat3<int>& rot, const Vec3<float>& s0, float& dis,
                          float& sigma);
// A position in cell fractions with its standard deviations.
struct Position_Sigma {
    Vec3<float> x, s;
};
// Angle at p1 in degrees and its standard deviation; coincident points set
// ERR_Geometry and give 0, 0.
bool Angle_Sigma(const Cell_Type& cell, const Deriv_Orth& d, const Position_Sigma& p0,
                 const Position_Sigma& p1, const Position_Sigma& p2, float& angle, float& sigma);

// A counted list of named points (labels of up to 20 characters).
struct Point_List_Type {
    int N_Points = 0;
    std::vector<std::string> Label;
    std::vector<int> Orbit;
    std::vector<Vec3<float>> X;
};
// Room for n points (the arrays grow when they are smaller), all cleared,
// N_Points 0. status 1 for n < 1, -1 when the memory cannot be had, else 0.
void Allocate_Point_List(int n, Point_List_Type& list, int& status);
void Deallocate_Point_List(Point_List_Type& list);

}  // namespace LTCX_Distances_Angles
