// READ_SPR: the profile-points file of a simulated-annealing job.
#include "control_file/spr_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "formats/spr_file.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "math/string_utilities.hpp"
#include "state/run_state.hpp"
#include "state/spr_file.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_String_Utilities::FindFMT_Report_Length;
using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

namespace SF = LTCX_Structure_Files;

// The error record: code 100, the message, the file and the line.
void Fail(std::initializer_list<std::string> lines, const std::string& name, int line_number, bool with_place = true) {
    // The record is shared state. Code and count are overwritten, so a new failure replaces the
    // previous one, and lines beyond the capacity of the report are dropped.
    auto& st = FindFMT_State;
    st.code = 100;
    st.report_count = 0;
    for (const std::string& text : lines)
        if (st.report_count < int(st.report.size()))
            st.report[std::size_t(st.report_count++)] = LTCX_Text::Padded_Text(text, FindFMT_Report_Length);
    // The place goes last and is left out when the report is full, or when the file did not open
    // and there is no line to name.
    if (with_place && st.report_count < int(st.report.size()))
        st.report[std::size_t(st.report_count++)] = LTCX_Text::Padded_Text(
            " => Profile-points file: " + name + ", line " + std::to_string(line_number),
            FindFMT_Report_Length);
}

// Turns the reader's error into one line of text, using the point, counts and offending text that
// the result carries. `None` gives an empty text, so it is called only for a result that is not
// ok.
std::string Message(const SF::Spr_Read_Result& r) {
    const std::string k = std::to_string(r.point);
    switch (r.error) {
        case SF::Spr_Error::Ends_Title: return " The profile-points file ends before its first line";
        case SF::Spr_Error::Ends_Counts: return " The profile-points file ends before its line of Npoi and Neff";
        case SF::Spr_Error::Bad_Counts: return " The line of Npoi and Neff does not read: " + r.text;
        case SF::Spr_Error::Ends_Headers: return " The profile-points file ends before its column headers";
        case SF::Spr_Error::Ends_Point:
            return " The profile-points file ends before point " + k + " of " + std::to_string(r.npoi);
        case SF::Spr_Error::Bad_Point: return " The line of point " + k + " does not read: " + r.text;
        case SF::Spr_Error::Bad_Range:
            return " Point " + k + " has no valid reflection range: " + std::to_string(r.nref1) + " to " +
                   std::to_string(r.nref2);
        case SF::Spr_Error::Ends_Contributions:
            return " The profile-points file ends before the contributions of point " + k;
        case SF::Spr_Error::Bad_Contributions: return " The contributions of point " + k + " do not read: " + r.text;
        case SF::Spr_Error::None: break;
    }
    return {};
}

// The name as given, with ".spr" when the file name itself has no
// extension (a full stop in a folder name does not count).
std::string Spr_Name(std::string_view given) {
    std::string name(Trimmed(given));
    // "run.1/data" becomes "run.1/data.spr", while "data.txt" is kept.
    if (LTCX_String_Utilities::File_Extension(name).empty()) name += ".spr";
    return name;
}

}  // namespace

// Starts from an empty table, so a failure cannot leave points of an earlier file behind. The
// points are converted before the result is checked, which is how those read ahead of an error
// reach job.spr; Mean_Sigma2 is set only on success.
void READ_SPR(Job_State& job, int pattern, int& Num_Ref) {
    job.spr = Spr_Points{};
    // `pattern` indexes TEMP_FILE directly, and one outside the table gives an empty name instead
    // of an access out of range.
    const std::string name = Spr_Name(pattern >= 0 && std::size_t(pattern) < job.shell.TEMP_FILE.size()
                                          ? job.shell.TEMP_FILE[std::size_t(pattern)]
                                          : std::string());
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) return Fail({" Error reading the profile intensity file: " + name}, name, 0, false);
    std::vector<SF::Spr_Point_Data> points;
    // Num_Ref 0 takes the file's count of reflections.
    const SF::Spr_Read_Result r = SF::Read_Spr_Points(
        in,
        [&](int, int neff) {
            // The reader hands over the file's count and gets back the limit to apply. A nonzero
            // Num_Ref from the caller stands; otherwise the caller sees the adopted count after
            // the call.
            if (Num_Ref == 0) Num_Ref = neff;
            return Num_Ref;
        },
        points);
    // The points read whole before an error are kept.
    Spr_Points& spr = job.spr;
    // Summed in double so that many small terms are not lost.
    double sum_sigma2 = 0.0;
    const int max_reflx = job.dims.MaxREFLX;
    for (const SF::Spr_Point_Data& d : points) {
        Spr_Point p;
        p.yobs = d.yobs, p.sigma2 = d.sigma2, p.ycal = d.ycal, p.backg = d.backg, p.x = d.x;
        p.n_contributions = int(d.contribution.size());
        // The range is turned round to count from the top of the reflection table, so the upper
        // end gives the first index. With MaxREFLX 1000, reflections 3 to 7 become 994 to 998. A
        // reflection number above MaxREFLX is held at index 1.
        p.first_reversed = std::max(0, max_reflx - d.nref2) + 1;
        p.last_reversed = std::max(0, max_reflx - d.nref1) + 1;
        p.contribution = d.contribution;
        sum_sigma2 += p.sigma2;
        spr.Sum_Yobs += p.yobs;
        spr.point.push_back(std::move(p));
    }
    // Counts the points kept, which can be fewer than the file announces, and is set before the
    // error return so that it matches the table even then.
    spr.Npoi = int(spr.point.size());
    if (!r.ok()) return Fail({Message(r)}, name, r.line);
    if (r.npoi < 1)
        return Fail({" The profile-points file has no points (Npoi = " + std::to_string(r.npoi) + ")"}, name, 2);
    // Also keeps the mean below from dividing by zero.
    if (spr.Npoi == 0)
        return Fail({" No point of the profile-points file lies within the " + std::to_string(Num_Ref) +
                     " reflections of the search"},
                    name, r.line);
    // The mean over the points kept, the ones the search compares.
    spr.Mean_Sigma2 = sum_sigma2 / spr.Npoi;
}

}  // namespace Korvel
