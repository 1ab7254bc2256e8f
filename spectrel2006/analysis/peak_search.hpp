// The automatic search of background points, peaks, shoulders and
// satellites of a profile, and the detection commands that take its
// findings into the plot's selections.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// Where the search writes background.xy or peak.aps and what their two
// header lines name.
struct Search_Files {
    std::filesystem::path folder;  // empty: the current folder
    std::string data_file, format;
};

// The search of profile d between xmin and xmax: mode "background",
// "satellites" (the difference curve, refused without a calculated one)
// or any other text for the peaks. On failure w.Err_Search is set with
// its message and r is left as it was; a peak search whose candidates all
// fail the significance test leaves r as it was without an error.
void Search_Background_Peaks(Peak_Search_Work& w, const Search_Conditions& c, const Diffraction_Pattern& d,
                             float xmin, float xmax, std::string_view mode, Detected_Points& r,
                             const Search_Files& files);

// The files of slot 1 for the search.
Search_Files Search_Files_Of_Slot1(const S_State& s);

// The detection commands: the conditions dialog (148 for peaks and
// satellites, 149 for the background), the search on slot 1 within the
// requested plot limits and the points into Sel_Peaks or Sel_Backgr.
// error false after success; message "Cancelled" when the user left.
void Peak_Detection(Kit& kit, S_State& s, bool& error, std::string& message);
void Satellite_Detection(Kit& kit, S_State& s, bool& error, std::string& message);
void Background_Detection(Kit& kit, S_State& s, bool& error, std::string& message);
// The dialog and the peak search for the fit preparation: false, with the
// message ("Cancelled" when the user left), when no peak was taken.
bool Detect_Peaks_For_Fitting(Kit& kit, S_State& s, std::string& message);

// The two wavelengths and the Kalpha2/Kalpha1 intensity ratio of a peak type.
void Peak_Type_Wavelengths(int peak_type, float wavel1, float& lambda1, float& lambda2, float& ratio);

}  // namespace Spectrel2006
