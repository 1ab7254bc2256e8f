// Coordinate conversions (Cartesian, cylindrical, spherical), centres and
// volumes of point sets, and the plane through three points.
//
// Angles are radians unless the mode text starts with 'D' or 'd' (degrees).
// Spherical coordinates are (r, theta, phi): theta from +z (0..pi), phi the
// azimuth from +x (-pi..pi).
// Point sets keep the layouts their callers use: Get_Baricentre takes one
// point per row (N x 3), Get_Centroid_Coord and Polyhedron_Volume one point
// per column (3 x N). The arrays must hold at least N points (reported).
#pragma once

#include <string_view>

#include "math/degrees.hpp"
#include "math/math_3d.hpp"

namespace LTCX_Math_3D {

using LTCX_Math_General::Real_Type;

template <Real_Type Real>
void Get_Cart_From_Cylin(Real rho, Real phi, Real z, Vec3<Real>& xo, std::string_view mode = {});
template <Real_Type Real>
void Get_Cylindr_Coord(const Vec3<Real>& xo, Real& rho, Real& phi, Real& z, std::string_view mode = {});
template <Real_Type Real>
void Get_Cart_From_Spher(Real r, Real theta, Real phi, Vec3<Real>& xo, std::string_view mode = {});
template <Real_Type Real>
void Get_Spheric_Coord(const Vec3<Real>& xo, Real& r, Real& theta, Real& phi, std::string_view mode = {});

inline void Get_Cart_From_Cylin_Sp(float rho, float phi, float z, Vec3<float>& xo,
                                   std::string_view mode = {}) {
    Get_Cart_From_Cylin(rho, phi, z, xo, mode);
}
inline void Get_Cart_From_Cylin_Dp(double rho, double phi, double z, Vec3<double>& xo,
                                   std::string_view mode = {}) {
    Get_Cart_From_Cylin(rho, phi, z, xo, mode);
}
inline void Get_Cylindr_Coord_Sp(const Vec3<float>& xo, float& rho, float& phi, float& z,
                                 std::string_view mode = {}) {
    Get_Cylindr_Coord(xo, rho, phi, z, mode);
}
inline void Get_Cylindr_Coord_Dp(const Vec3<double>& xo, double& rho, double& phi, double& z,
                                 std::string_view mode = {}) {
    Get_Cylindr_Coord(xo, rho, phi, z, mode);
}
inline void Get_Cart_From_Spher_Sp(float r, float theta, float phi, Vec3<float>& xo,
                                   std::string_view mode = {}) {
    Get_Cart_From_Spher(r, theta, phi, xo, mode);
}
inline void Get_Cart_From_Spher_Dp(double r, double theta, double phi, Vec3<double>& xo,
                                   std::string_view mode = {}) {
    Get_Cart_From_Spher(r, theta, phi, xo, mode);
}
inline void Get_Spheric_Coord_Sp(const Vec3<float>& xo, float& r, float& theta, float& phi,
                                 std::string_view mode = {}) {
    Get_Spheric_Coord(xo, r, theta, phi, mode);
}
inline void Get_Spheric_Coord_Dp(const Vec3<double>& xo, double& r, double& theta, double& phi,
                                 std::string_view mode = {}) {
    Get_Spheric_Coord(xo, r, theta, phi, mode);
}

// Mean of the first n rows of x (n x 3). With xs, the mean absolute standard
// deviation per coordinate goes to sba (zero when absent or on error).
void Get_Baricentre(int n, const LTCX_Math::Matrix<float>& x, Vec3<float>& ba,
                    const LTCX_Math::Matrix<float>* xs = nullptr, Vec3<float>* sba = nullptr);

// Centre of the sphere through the first n vertices (columns of v, 3 x n):
// for three the centre of their circle, for more the least-squares sphere;
// and their barycentre. Both zero on error.
void Get_Centroid_Coord(int n, const LTCX_Math::Matrix<float>& v, Vec3<float>& centre,
                        Vec3<float>& baricentre);

// Volume of the convex hull of the first n vertices (columns of v), whatever
// the number of vertices of a face and however nearly flat; vertices within
// a millionth of the polyhedron's size of a face count as on it. The centre
// (kept for the callers) is not needed. 0 for vertices in one plane; 0 and
// an error for fewer than four.
float Polyhedron_Volume(int n, const LTCX_Math::Matrix<float>& v, const Vec3<float>& centre);

// a x + b y + c z + d = 0 through the three points, (a, b, c) a unit vector
// in the direction (P2-P1) x (P3-P1). Collinear points give zeros and an error.
void Get_Plane_From_3Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, float& a,
                            float& b, float& c, float& d);

}  // namespace LTCX_Math_3D
