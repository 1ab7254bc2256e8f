// The fitting runs of the built-in peak fitter: a job put into the model
// and fitted, and the command entry that decides where the job comes from.
#pragma once

#include <string_view>

#include "spectrel/calc/peak_search.hpp"
#include "spectrel/fitter/fitter_state.hpp"
#include "spectrel/fitter/quenta_files.hpp"

namespace Spectrel {

// A job of a fitting input file (or prepared by the peak search) as the
// constant-wavelength model holds it.
void Load_Cw_Job(Cw_Diffraction_Pv& m, const Cw_Pik_Job& j);
Cw_Pik_Job Cw_Job_Of(const Prepared_Cw_Job& p);

// The job in the model fitted on the shown pattern; false when there was
// nothing to fit or the fit gave no usable sum.
bool cwl_profile_fitting(Session& s);
// text: "" for the menu commands, "fit_auto_single_peak" for the
// single-peak fit.
void cwl_quenta_procedure(Session& s, std::string_view text);

// The automatic fit of the peak in the displayed range: code "" or "CMD"
// for one peak, "CU", "MO", "CO", "FE" (or "CMD_CU" ...) for a doublet.
void fit_single_peak_procedure(Session& s, std::string_view code);

// The time-of-flight twins.
void Load_Tof_Job(Tof_Diffraction& m, const Tof_Pik_Job& j);
bool tof_profile_fitting(Session& s);
void tof_quenta_procedure(Session& s);

// The mouse handlers of a job picked on the plot.
void cwl_quenta_proc(Session& s);
void tof_quenta_proc(Session& s);

void Install_Fit_Run_Routines(Session& s);
void Install_Pick_Routines(Session& s);

}  // namespace Spectrel
