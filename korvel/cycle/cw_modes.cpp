// The optimised constant-wavelength modes on the general pair.
#include "cycle/cw_modes.hpp"
#include "cycle/cw_general.hpp"

namespace Korvel {

// Passes the same Reduced variant as PROFILE_NX; change both together, or widths and profile would
// follow different variants.
void REFL_WIDTHS_NX(Job_State& job, int k, int n, Width_Result& r) {
    Refl_Widths_Cw_Variant(job, k, n, r, Cw_Variant::Reduced);
}
// Takes job as const, unlike the width routine; ctx is the argument a call may write to.
float PROFILE_NX(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx) {
    return Profile_Cw_Variant(job, i, n, x, first, last, ctx, Cw_Variant::Reduced);
}
// Differs from REFL_WIDTHS_NX only in its variant, which PROFILE_PV must share.
void REFL_WIDTHS_PV(Job_State& job, int k, int n, Width_Result& r) {
    Refl_Widths_Cw_Variant(job, k, n, r, Cw_Variant::Pseudo_Voigt);
}
float PROFILE_PV(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx) {
    return Profile_Cw_Variant(job, i, n, x, first, last, ctx, Cw_Variant::Pseudo_Voigt);
}

}  // namespace Korvel
