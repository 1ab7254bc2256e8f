// Trigonometry with angles in degrees, in single/double twins.
// Plain scalar functions: they sit in the inner loops of the refinement.
#pragma once

#include <cmath>
#include <type_traits>

#include "math/math_general.hpp"

namespace LTCX_Math_General {

inline constexpr double To_Rad = 0.017453292519943295;  // pi/180
inline constexpr double To_Deg = 57.29577951308232;     // 180/pi

template <class Real>
concept Real_Type = std::is_same_v<Real, float> || std::is_same_v<Real, double>;

// The direct functions evaluate in double precision in both twins.
template <Real_Type Real> inline Real Sind(Real x) { return static_cast<Real>(std::sin(double(x) * To_Rad)); }
template <Real_Type Real> inline Real Cosd(Real x) { return static_cast<Real>(std::cos(double(x) * To_Rad)); }
template <Real_Type Real> inline Real Tand(Real x) { return static_cast<Real>(std::tan(double(x) * To_Rad)); }

// Beyond +-1 the limits are returned without calling the arc function;
// +-1 themselves go through it.
template <Real_Type Real> inline Real Asind(Real x) {
    if (std::abs(x) > Real(1)) return x > Real(0) ? Real(90) : Real(-90);
    return static_cast<Real>(std::asin(x) * To_Deg);
}
template <Real_Type Real> inline Real Acosd(Real x) {
    if (std::abs(x) > Real(1)) return x > Real(0) ? Real(0) : Real(180);
    return static_cast<Real>(std::acos(x) * To_Deg);
}
template <Real_Type Real> inline Real Atand(Real x) { return static_cast<Real>(std::atan(x) * To_Deg); }
template <Real_Type Real> inline Real Atan2d(Real y, Real x) { return static_cast<Real>(std::atan2(y, x) * To_Deg); }

// Angle of the point (x, y), y first, in (-pi, pi]; in degrees when
// `degrees` is true (the optional switch of the callers: present = true).
// Within 1.0e-5 of the origin in both coordinates the angle is 0.
template <Real_Type Real> inline void Rtan(Real y, Real x, Real& angle, bool degrees = false) {
    constexpr double tiny = double(1.0e-5f);  // the single-precision 1.0e-5, compared in double
    const double ax = std::abs(double(x)), ay = std::abs(double(y));
    Real base;
    if (ax < tiny) {
        if (ay < tiny) {
            angle = Real(0);
            return;
        }
        base = std::is_same_v<Real, float> ? Real(1.5707963267948966f) : Real(1.5707963267948966);
    } else {
        if (ax > ay)
            base = static_cast<Real>(std::atan(Real(ay) / Real(ax)));
        else
            base = static_cast<Real>(1.5707963267948966 - std::atan(double(Real(ax) / Real(ay))));
        if (x < Real(0)) base = static_cast<Real>(3.141592653589793 - double(base));
    }
    angle = y < Real(0) ? -base : base;
    if (degrees) angle = static_cast<Real>(double(angle) * To_Deg);
}

inline float Sind_sp(float x) { return Sind(x); }
inline double Sind_dp(double x) { return Sind(x); }
inline float Cosd_sp(float x) { return Cosd(x); }
inline double Cosd_dp(double x) { return Cosd(x); }
inline float Tand_sp(float x) { return Tand(x); }
inline double Tand_dp(double x) { return Tand(x); }
inline float Asind_sp(float x) { return Asind(x); }
inline double Asind_dp(double x) { return Asind(x); }
inline float Acosd_sp(float x) { return Acosd(x); }
inline double Acosd_dp(double x) { return Acosd(x); }
inline float Atand_sp(float x) { return Atand(x); }
inline double Atand_dp(double x) { return Atand(x); }
inline float Atan2d_sp(float y, float x) { return Atan2d(y, x); }
inline double Atan2d_dp(double y, double x) { return Atan2d(y, x); }
inline void Rtan_sp(float y, float x, float& angle, bool degrees = false) { Rtan(y, x, angle, degrees); }
inline void Rtan_dp(double y, double x, double& angle, bool degrees = false) { Rtan(y, x, angle, degrees); }

}  // namespace LTCX_Math_General
