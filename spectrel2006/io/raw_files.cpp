// Raw files of the multi-detector two-axis diffractometers: one profile per
// detector, optionally divided by the detector efficiencies.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "spectrel2006/analysis/dialog_forms.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/io/io.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Message_Windows::Show_Error_Message;

namespace {

// Up to n numbers of the line into v; the count read.
int Take_Numbers(const std::string& line, std::vector<float>& v, int n) {
    // The line is walked word by word with a list that keeps its own place, so the return value is
    // also the index in v just past the last number stored.
    LTCX_Lines::Text_List list(line);
    int k = 0;
    // The test k < n comes before Next, so nothing after the nth number is read and v needs room
    // for just n values. The first word Next refuses ends the loop with the count so far, and the
    // rest of v keeps what the caller put there.
    for (float x = 0; k < n && list.Next(x); ++k) v[std::size_t(k)] = x;
    return k;
}

}  // namespace

// The match is case-sensitive and may lie anywhere in the name, so the caller passes the file name
// without its folder. "run.tz1o" gives 20 and "run.tz2" gives 70, while "run.tz1" has neither mark
// and gets the default 50.
int Raw_Detector_Count(std::string_view name) {
    if (name.find(".tz1o") != std::string_view::npos) return 20;
    if (name.find(".tz2") != std::string_view::npos) return 70;
    return 50;
}

// On entry count is the number of profiles already held; the new ones go to slots count + 1 to
// count + ndet. The whole file is parsed before a slot is touched, so a failed read leaves the
// store and count as they were. s.io.Efficiency_On has to be set before the call.
void Read_Raw_TwoAxis(S_State& s, std::string_view file_in, int ndet, int& count, bool& error,
                      std::string& message) {
    // Set first, so that every early return below reports failure by filling in just the message.
    error = true;
    const std::string file = Trim(file_in);
    std::error_code ec;
    // The overload with an error code returns false where the other would throw, so an unreadable
    // path ends in the message too.
    if (!fs::is_regular_file(LTCX_Files::To_Path(file), ec)) {
        message = "ERROR 00: File not found";
        return;
    }
    // Tested before ndet sizes any vector. A file that fills the store exactly to Max_Profiles is
    // still accepted.
    if (ndet < 1 || count < 0 || count + ndet > Max_Profiles) {
        message = "The maximum number of profiles has been attained!";
        return;
    }
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) {
        message = "Error open file";
        return;
    }
    // Either kind of slash splits the path: "/data/run.tz2" gives dir "/data" and name "run.tz2".
    // Without a separator dir stays empty.
    const std::size_t sep = file.find_last_of("/\\");
    const bool has_dir = sep != std::string::npos && sep > 0;
    const std::string dir = has_dir ? file.substr(0, sep) : std::string();
    const std::string name = has_dir ? file.substr(sep + 1) : file;

    static constexpr const char* header_errors[12] = {"ERROR: Reading line #1",
                                                      "ERROR: Reading line #2: wavelength",
                                                      nullptr,
                                                      "ERROR: Reading line #4:",
                                                      "ERROR: Reading line #5: detectors shift",
                                                      "ERROR: Reading line #6: alpha1 divergency",
                                                      "ERROR: Reading line #7: monitor value",
                                                      "ERROR: Reading line #8: omega",
                                                      "ERROR: Reading line #9: sample temperature",
                                                      "ERROR: Reading line #10: sample owner",
                                                      nullptr,
                                                      "ERROR: Reading line #12: descriptors"};
    std::vector<std::string> header(12);
    for (int i = 0; i < 12; ++i) {
        if (!LTCX_Lines::Get_Line(in, header[std::size_t(i)])) {
            if (header_errors[i] == nullptr) continue;
            message = header_errors[i];
            return;
        }
        // Files with CR LF line ends leave a '\r' on the line; it is dropped here so that it
        // cannot cling to the last number.
        if (!header[std::size_t(i)].empty() && header[std::size_t(i)].back() == '\r') header[std::size_t(i)].pop_back();
    }
    // No "lambda :" on line 2: the file gives no wavelength, 0 stands for it.
    float lambda = 0;
    if (header[1].find("lambda :") != std::string::npos) {
        // The list reads from the text: a view of the line itself, not of a
        // temporary copy that is gone before the list reads it.
        LTCX_Lines::Text_List l(std::string_view(header[1]).substr(header[1].find(':') + 1));
        // A label without a readable number after it is treated like a missing label, and the file
        // still loads.
        if (!l.Next(lambda)) lambda = 0;
    }
    std::vector<float> eff(std::size_t(ndet), 1.0f), shift(std::size_t(ndet), 0.0f), counts(std::size_t(ndet) + 2);
    // A line of no numbers leaves the efficiencies 1 and the shifts 0; one
    // with some of them but not all is a damaged line, not a default.
    const int effs = Take_Numbers(header[3], eff, ndet);
    // Take_Numbers stops at ndet, so effs lies between 0 and ndet. With ndet 50, a line of 48
    // numbers is refused and one of 60 passes with its first 50 used.
    if (effs > 0 && effs != ndet) {
        message = "ERROR: Reading line #4: " + std::to_string(effs) + " of the " + std::to_string(ndet) +
                  " detector efficiencies of " + name;
        return;
    }
    if (effs != ndet) std::fill(eff.begin(), eff.end(), 1.0f);
    // Written as !(e > 0) so that NaN is caught along with zero and negative values; the counts
    // are divided by e further down. With the correction off every divisor is 1 and the counts
    // stay as read.
    for (float& e : eff)
        if (!(e > 0) || !s.io.Efficiency_On) e = 1;
    // Same rule as for the efficiencies, but the shifts apply whether or not the efficiency
    // correction is on.
    const int shifts = Take_Numbers(header[4], shift, ndet);
    if (shifts > 0 && shifts != ndet) {
        message = "ERROR: Reading line #5: " + std::to_string(shifts) + " of the " + std::to_string(ndet) +
                  " detector shifts of " + name;
        return;
    }
    if (shifts != ndet) std::fill(shift.begin(), shift.end(), 0.0f);

    // The data: angle, one count per detector, temperature; blank lines skipped.
    std::vector<float> angle;
    // Stored point after point: the count of detector k at point t is at t * ndet + k, so with 50
    // detectors point 2, detector 3 (both from 0) is at 103.
    std::vector<float> table;  // ndet counts a point
    float first_temperature = 0;
    std::string line;
    // The header took 12 lines, so the first data line is reported as #13. Blank lines are counted
    // as well, which keeps the number equal to the one a text editor shows.
    int line_no = 12;
    while (LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        if (Trim(line).empty()) continue;
        LTCX_Lines::Text_List l(line);
        float a = 0;
        if (!l.Next(a)) {
            message = "ERROR: Reading line #" + std::to_string(line_no) + ": scan angle of " + name;
            return;
        }
        // Every detector's count on the line (the temperature may follow):
        // a line short of them is a cut one, never counts of 0. A word that
        // is no number refuses the file too.
        const std::size_t base = table.size();
        // A full row is added before reading, and base is its first index.
        table.resize(base + std::size_t(ndet), 0.0f);
        float v = 0;
        int k = 0;
        // Testing k first keeps Next from taking the temperature as one count too many.
        for (; k < ndet && l.Next(v); ++k) table[base + std::size_t(k)] = v;
        float temperature = 0;
        if (k == ndet) l.Next(temperature);
        // With ndet 50 a line holds 51 numbers, or 52 with the temperature; a 53rd word leaves the
        // list short of its end and is refused.
        if (k < ndet || !l.At_End()) {
            message = "ERROR: Reading line #" + std::to_string(line_no) + ": counts of " + name;
            return;
        }
        // Has to come before the push_back, since an empty angle list is what marks the first
        // point. Its temperature is given to all detectors.
        if (angle.empty()) first_temperature = temperature;
        angle.push_back(a);
    }
    const std::size_t m = angle.size();
    for (int k = 0; k < ndet; ++k) {
        // Slots count from 1: with count 3 and 20 detectors, slots 4 to 23 are filled. The Init
        // calls clear what an earlier profile left there.
        Diffraction_Pattern& pd = s.store.Data(count + k + 1);
        Init_Profile_Data(pd);
        pd.npts = int(m);
        pd.x.assign(m, 0.0f);
        pd.y.assign(m, 0.0f);
        pd.x_allocated = pd.y_allocated = true;
        pd.title = "Detector No. " + LTCX_Format::Fmt_I(k + 1, 6) + " of " + name;
        pd.scattering_variable = "2theta";
        pd.conversion[0] = pd.conversion[1] = lambda;
        pd.temp_sample = first_temperature;
        // Each range starts inside out, so the first point replaces both ends.
        float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
        for (std::size_t t = 0; t < m; ++t) {
            // The shift is subtracted: a scan angle of 10.5 with a shift of 0.25 is plotted at
            // 10.25.
            const float x = angle[t] - shift[std::size_t(k)];
            const float y = table[t * std::size_t(ndet) + std::size_t(k)] / eff[std::size_t(k)];
            pd.x[t] = x;
            pd.y[t] = y;
            xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        }
        pd.x_min = xmin, pd.x_max = xmax, pd.y_min = ymin, pd.y_max = ymax;
        Profile_Info& pi = s.store.Info(count + k + 1);
        Init_Profile_Info(pi);
        pi.file_name = name;
        pi.file_dir = dir;
        pi.profile_kind = "RAW";
    }
    // Raised once all slots are filled, so count covers complete profiles alone.
    count += ndet;
    error = false;
    message.clear();
}

// Asks about the efficiency correction, reads the file into the slots after the last profile, then
// passes each one to Add_Profile. The file is loaded whole or not at all.
void Open_Raw_Data_File(Kit& kit, S_State& s, std::string_view name_in) {
    using LTCX_UI::Form_Control_Kind;
    using LTCX_UI::Form_Message_Kind;
    std::string file = Trim(name_in);
    // A name followed by two NULs is a single choice: "a.tz2" then has its first NUL at 5 and size
    // 7, and is cut back to 5. A NUL left after this separates several names.
    if (const std::size_t nul = file.find('\0'); nul != std::string::npos && nul + 2 == file.size()) file.resize(nul);
    if (file.find('\0') != std::string::npos) {
        Show_Error_Message(kit, s.messages, "Trying to select more than one file!");
        return;
    }
    LTCX_UI::Form_Template t;
    t.id = 158;
    t.caption = "Raw Data (Efficiency Correction)";
    t.width = 180;
    t.height = 70;
    t.controls = {Form_Ctl(1525, Form_Control_Kind::Radio_Button, "Correct for Efficiency", 5, 5, 160, 10),
                  Form_Ctl(1526, Form_Control_Kind::Radio_Button, "DO NOT correct for Efficiency", 5, 20, 160, 10),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 60, 45, 50, 14)};
    kit.Form_Load(t);
    // No correction is the preset choice.
    kit.Form_Put_Radio(1526);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        const LTCX_UI::Form_Message m = kit.Wait_Form_Message();
        // Closing the form counts as OK: the file is read with whichever button is set.
        if (m.kind == Form_Message_Kind::Close_Request || (m.kind == Form_Message_Kind::Push_Button && m.value1 == 1))
            break;
    }
    kit.Form_Select(158);
    // The button must be read before the form is unloaded, and the flag set before
    // Read_Raw_TwoAxis, which uses it.
    s.io.Efficiency_On = kit.Form_Get_Radio(1525) == 1525;
    kit.Form_Unload();

    Profile_Store& st = s.store;
    const int old = st.nperfiles;
    bool error = true;
    std::string message;
    Read_Raw_TwoAxis(s, file, Raw_Detector_Count(fs::path(file).filename().string()), st.nperfiles, error, message);
    // Clears the slots after old up to upto and puts the profile count back, undoing the load.
    auto drop = [&](int upto) {
        for (int k = old + 1; k <= upto; ++k) {
            Init_Profile_Data(st.Data(k));
            Init_Profile_Info(st.Info(k));
        }
        st.nperfiles = old;
    };
    if (error) {
        Show_Error_Message(kit, s.messages, Trim(message));
        st.nperfiles = old;
        return;
    }
    // Fixed before the loop, so that its end does not depend on nperfiles during the Add_Profile
    // calls.
    const int last = st.nperfiles;
    for (int k = old + 1; k <= last; ++k) {
        bool err = true;
        std::string msg;
        Add_Profile(kit, s, st.Data(k), st.Info(k), err, msg);
        if (err) {
            // A cancel by the user undoes the load without an error box.
            if (msg != "Cancelled" && msg != "Load profile cancelled") Show_Error_Message(kit, s.messages, Trim(msg));
            // Takes back all profiles of the file, including those already added in earlier
            // rounds.
            drop(last);
            return;
        }
        // Profile_Shown counts from 0, the store's slots from 1.
        st.Profile_Shown[std::size_t(k - 1)] = 1;
    }
}

}  // namespace Spectrel2006
