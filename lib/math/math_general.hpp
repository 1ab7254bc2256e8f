// General mathematics: the module's error state and its two global
// comparison tolerances. The routines of the module are declared by topic in
// their own headers (degrees.hpp, ...), all in namespace LTCX_Math_General.
//
// Single/double twins: one template holds the algorithm; the `_sp` and `_dp`
// names stay callable, and the common name picks the member by the argument
// type (see degrees.hpp).
#pragma once

#include "math/error_state.hpp"

namespace LTCX_Math_General {

LTCX_MODULE_ERR_STATE(ERR_MathGen, ERR_MathGen_Mess, Init_Err_MathGen)

// Absolute tolerances of the predicates, read at every call. A caller that
// needs another tolerance for one computation saves the value, sets its own
// and restores the saved one.
inline float Epss = 1.0e-5f;
inline double Epss_dp = 1.0e-12;

inline void Set_Epsg(float eps) { Epss = eps; }
inline void Set_Epsg_dp(double eps) { Epss_dp = eps; }
// Resets Epss only: Epss_dp has no default to return to.
inline void Set_Epsg_Default() { Epss = 1.0e-5f; }
inline float Epss_Val() { return Epss; }
inline double Epss_Val_dp() { return Epss_dp; }

// Sets Epss for a scope and puts the previous value back when the scope ends,
// on a return or an exception alike, so a stopped step cannot leave its
// tolerance behind for the rest of the process.
class Scoped_Epsg {
public:
    explicit Scoped_Epsg(float eps) : saved_(Epss) { Epss = eps; }
    ~Scoped_Epsg() { Epss = saved_; }
    Scoped_Epsg(const Scoped_Epsg&) = delete;
    Scoped_Epsg& operator=(const Scoped_Epsg&) = delete;

private:
    float saved_;
};

}  // namespace LTCX_Math_General
