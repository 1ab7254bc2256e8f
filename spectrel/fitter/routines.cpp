// The fitter's routines in the table of routines by name.
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

// Fills the session's table so that the fitter's routines can be called by name through one
// signature, a session and a text argument. Most entries ignore the text; the two that deal with
// an IRF file pass it on.
void Install_Fitter_Routines(Session& s) {
    auto plain = [&s](const char* name, void (*f)(Session&)) {
        // The stored function keeps only the pointer and works on the session given at the call.
        s.routines[name] = [f](Session& ss, std::string_view) { f(ss); };
    };
    plain("fwhm_calculation", fwhm_calculation);
    plain("irf_calculation", irf_calculation);
    plain("dialog_box_diffractometer", dialog_box_diffractometer);
    plain("dialog_box_u_v_w", dialog_box_u_v_w);
    plain("cwl_dialog_box_quenta_parameters", cwl_dialog_box_quenta_parameters);
    plain("tof_dialog_box_quenta_parameters", tof_dialog_box_quenta_parameters);
    plain("select_ireso_value", select_ireso_value);
    plain("write_irf_info", write_irf_info);
    s.routines["select_irf_file"] = [](Session& ss, std::string_view a) { select_irf_file(ss, a); };
    s.routines["read_irf_file"] = [](Session& ss, std::string_view a) { read_irf_file(ss, a); };
    s.routines["cwl_profile_simulation"] = [](Session& ss, std::string_view) { cwl_profile_simulation(ss); };
}

}  // namespace Spectrel
