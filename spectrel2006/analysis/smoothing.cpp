// The five-point smoothing and the parabolic Fourier window of the
// observed counts. The transforms are the library's packed ones.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "math/fft_packed.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"

namespace Spectrel2006 {

// Replaces each point by a weighted mean of itself and two neighbours on either side. The weights
// add up to 35, so a constant level is kept, and a lone spike of 35 on zeros becomes -3, 12, 17,
// 12, -3. Results can therefore be negative. The first and last two points stay as they are, as
// does a pattern of fewer than five points.
void Smooth_SG5(std::span<float> y, std::vector<float>& work) {
    const std::size_t n = y.size();
    if (n < 5) return;
    // The sums read from this copy, since y is overwritten on the way and smoothed points must not
    // feed into the next ones.
    work.assign(y.begin(), y.end());
    for (std::size_t i = 2; i + 2 < n; ++i)
        y[i] = (-3 * work[i - 2] + 12 * work[i - 1] + 17 * work[i] + 12 * work[i + 1] - 3 * work[i + 2]) / 35;
}

// Returns the smallest power of two, at least 2, that is not below 2n + 2w. For n = 1000 and w = 5
// the target is 2010 and the result 2048; for n = 1020 it is 2050 and the result doubles to 4096.
int Fourier_Window_Length(int n, float w) {
    const int t = int(2.0f * float(n) + 2.0f * w);
    int m = 2;
    while (m < t) m *= 2;
    return m;
}

// Low-pass filter: transforms the counts, multiplies the terms by a parabola falling from 1 to 0,
// and transforms back. A larger w cuts at a lower frequency and smooths more. The buffer a belongs
// to the caller and is resized and overwritten here.
void Fourier_Window_Filter(std::span<float> y, float w, std::vector<float>& a) {
    const int n = int(y.size());
    if (n < 2) return;  // the end copies need two values
    const int m = Fourier_Window_Length(n, w), half = m / 2;
    // The zeros after the data separate its two ends, which a circular transform would otherwise
    // mix. With n = 1000 and w = 5, half is 1024, leaving 24 zeros.
    a.assign(std::size_t(m), 0.0f);
    std::copy(y.begin(), y.end(), a.begin());
    // The window is 1 - (w j / m)^2, which reaches zero at j = m / w. For w = 5 and m = 2048 that
    // is 409.6, so terms from j = 410 on vanish, while j = 200 keeps about 0.76.
    const float c = (w / float(m)) * (w / float(m));
    if (half >= 4) {
        LTCX_FFT::Real_FFT(a.data(), half, 1);
    } else {
        // Two values: the mean and the alternating term, packed as the transform does.
        const float s = a[0] + a[1], d = a[0] - a[1];
        a[0] = s, a[1] = d;
    }
    const float nn = float(half);
    // The zero-frequency term is scaled but not damped, which keeps the mean level.
    a[0] = a[0] / nn;
    float f = 1.0f;
    for (int j = 1; j < half; ++j) {
        float& re = a[std::size_t(2 * j)];
        float& im = a[std::size_t(2 * j + 1)];
        // f carries over from the previous term. The parabola only falls as j grows, so once it
        // has reached zero the remaining terms are simply cleared.
        if (std::fabs(f) <= 1.0e-8f) {
            re = im = 0.0f;
            continue;
        }
        f = std::max(0.0f, (1.0f - c * float(j) * float(j)) / nn);
        re *= f;
        im *= f;
    }
    // In the packed layout a[1] holds the alternating term, not the imaginary part of a[0], so it
    // is treated outside the loop. For w = 1 it keeps 0.75 of its value before scaling; from w = 2
    // on it is removed.
    a[1] = a[1] * std::max(0.0f, (1.0f - 0.25f * w * w) / nn);
    if (half >= 4) {
        LTCX_FFT::Real_FFT(a.data(), half, -1);
    } else {
        const float s = a[0], d = a[1];
        a[0] = 0.5f * (s + d), a[1] = 0.5f * (s - d);
    }
    // The 2 completes the scaling begun with 1 / nn. In the two-value case with w = 0, the terms s
    // / 2 and d / 2 come back as a[0] / 2, and doubling restores the input.
    for (int i = 1; i < n - 1; ++i) y[std::size_t(i)] = 2.0f * a[std::size_t(i)];
    y[0] = y[1];
    y[std::size_t(n - 1)] = y[std::size_t(n - 2)];
}

}  // namespace Spectrel2006

// ------------------------------------------------------------ the commands (dialog 140)

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

// The kind is the first ten characters; a data file's format follows them.
bool Kind_Is(const Profile_Info& pi, const char* kind) {
    return Trim_Right(pi.profile_kind.substr(0, std::min<std::size_t>(10, pi.profile_kind.size()))) == kind;
}

// The raw over smoothed ratio per point of slot 1, written whole or not at
// all; an existing file is replaced only when the user agrees.
void Write_Efficiency_File(Kit& kit, S_State& s, int smoothed) {
    const std::string path = "spectrel-2006.eff";
    std::error_code ec;
    // With the error code overload a failed check does not throw; it counts as no file, and any
    // real trouble shows up when the file is opened.
    if (std::filesystem::exists(path, ec) &&
        LTCX_Message_Windows::Ask_Yes_No(kit, s.messages, "The file spectrel-2006.eff exists. Replace it?") !=
            LTCX_UI::Answer::Yes)
        return;
    LTCX_Files::Output_File f(LTCX_Files::To_Path(path));
    if (!f) {
        Show_Error_Message(kit, s.messages, "The file spectrel-2006.eff cannot be written: " + f.Path_And_Reason());
        return;
    }
    const Diffraction_Pattern &raw = s.store.Data(1), &sm = s.store.Data(smoothed);
    for (int i = 0; i < raw.npts && i < int(raw.y.size()) && i < int(sm.y.size()); ++i) {
        // Smoothed counts can be zero or negative, and such points get a neutral ratio of 1.
        // Otherwise raw 120 over smoothed 100 gives 1.2.
        const float r = sm.y[std::size_t(i)] > 0 ? raw.y[std::size_t(i)] / sm.y[std::size_t(i)] : 1.0f;
        f.Stream() << LTCX_Format::Fmt_I(i + 1, 5) << LTCX_Format::Fmt_F(0.0, 14, 5) << LTCX_Format::Fmt_F(r, 14, 5)
                   << '\n';
    }
    if (!f.Commit())
        Show_Error_Message(kit, s.messages, "The file spectrel-2006.eff cannot be written: " + f.Path_And_Reason());
}

// Runs dialog 140 for both filters. OK leaves the message loop with the form still loaded, because
// the choices are read from it afterwards; each later exit goes through end(), which unloads it.
// An invalid choice closes the dialog with a message and changes no data.
void Smoothing_Command(Kit& kit, S_State& s, bool fourier) {
    Profile_Store& st = s.store;
    if (st.nperfiles < 1) return;
    Form_Template t;
    t.id = 140;
    t.caption = "Smoothing / filtering";
    t.width = 200;
    t.height = 120;
    t.controls = {Form_Ctl(1329, Form_Control_Kind::Label, {}, 5, 5, 190, 10),
                  Form_Ctl(1282, Form_Control_Kind::Integer_Spin, "5", 70, 18, 50, 12),
                  Form_Ctl(1001, Form_Control_Kind::Group_Box, "Apply over", 5, 34, 190, 30),
                  Form_Ctl(1020, Form_Control_Kind::Radio_Button, "First profile", 10, 45, 80, 10),
                  Form_Ctl(1021, Form_Control_Kind::Radio_Button, "All profiles", 100, 45, 80, 10),
                  Form_Ctl(1330, Form_Control_Kind::Check_Box, "Create a new smoothed profile", 5, 70, 150, 10),
                  Form_Ctl(1647, Form_Control_Kind::Check_Box, "Efficiency file: Raw/Smoothed", 5, 82, 150, 10),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 80, 100, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 140, 100, 50, 14)};
    kit.Form_Load(t);
    // The spin box starts at 5, which the polynomial command, with the box
    // disabled, always reads.
    kit.Form_Put_Integer(1282, 5);
    kit.Form_Put_Text(1329, fourier ? "No. points for Fourier window" : "Select order polynomial");
    kit.Form_Put_Radio(1020);
    // In single mode the two radio buttons are locked, so the preset "First profile" holds.
    const bool single = s.plot.Plot_Mode == "single";
    for (int b : {1020, 1021})
        kit.Form_Field_State(b, single ? LTCX_UI::Field_State::Disabled : LTCX_UI::Field_State::Enabled);
    if (!fourier) kit.Form_Field_State(1282, LTCX_UI::Field_State::Disabled);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    auto end = [&] {
        kit.Form_Select(140);
        kit.Form_Report_Changes(false, false);
        kit.Form_Unload();
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(140);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            // The main window is restored by copying the stored image, without plotting again.
            kit.Select_Window(LTCX_UI::Main_Window);
            if (s.plot.Plot_Bitmap) kit.Copy_Image(s.plot.Plot_Bitmap, LTCX_UI::Main_Window);
            continue;
        }
        if (m.kind == Form_Message_Kind::Close_Request) return end();
        if (m.kind == Form_Message_Kind::Field_Changed && m.form == 140 && m.value1 == m.value2 &&
            (m.value1 == 1020 || m.value1 == 1021)) {
            // A new profile can only be made from the first one; the branch for all profiles
            // smooths in place and ignores this box.
            kit.Form_Field_State(1330, m.value1 == 1020 ? LTCX_UI::Field_State::Enabled : LTCX_UI::Field_State::Disabled);
            continue;
        }
        if (m.kind != Form_Message_Kind::Push_Button || m.form != 140) continue;
        if (m.value1 == 2) return end();
        if (m.value1 == 1) break;
    }
    int value = 0;
    const bool read = kit.Form_Get_Integer(1282, value);
    kit.Form_Read_Failed();
    if (!read || value < 1 || value > (fourier ? 250 : 20)) {
        Show_Error_Message(kit, s.messages, "Incorrect value of parameter ");
        return end();
    }
    const float w = float(value);
    const bool all = kit.Form_Get_Radio(1020) == 1021;
    const bool make_new = kit.Form_Get_Check(1330), efficiency = fourier && kit.Form_Get_Check(1647);
    std::vector<float> work;
    auto smooth = [&](Diffraction_Pattern& d) {
        // npts is clamped to the size of y, so the filters cannot run past the vector. A negative
        // npts gives an empty span, which both filters leave alone.
        std::span<float> y(d.y.data(), std::size_t(std::clamp<int>(d.npts, 0, int(d.y.size()))));
        if (fourier)
            Fourier_Window_Filter(y, w, work);
        else
            Smooth_SG5(y, work);
    };
    // The Fourier filter accepts only DATA and SMOO profiles, the polynomial one any kind that is
    // not a profile file.
    auto treated = [&](const Profile_Info& pi) {
        return fourier ? Kind_Is(pi, "DATA") || Kind_Is(pi, "SMOO") : !Is_Profile_File_Kind(pi.profile_kind);
    };
    if (all) {
        for (int i = 1; i <= st.nperfiles; ++i) {
            if (treated(st.Info(i))) {
                smooth(st.Data(i));
                continue;
            }
            Show_Error_Message(kit, s.messages,
                               "Profile " + Trim_Right(st.Info(i).file_name) + "\r" +
                                   (fourier ? "is not of DATA type. It will be ignored"
                                            : "is of PRF type. It will be ignored"));
        }
        return end();
    }
    if (!treated(st.Info(1))) {
        Show_Error_Message(kit, s.messages, "Operation not permitted over this profile type");
        return end();
    }
    if (!make_new) {
        smooth(st.Data(1));
        return end();
    }
    // Checked before the count is raised, so a full store is left unchanged.
    if (st.nperfiles >= Max_Profiles) {
        Show_Error_Message(kit, s.messages, "The maximum number of profiles has been attained!");
        return end();
    }
    // The copy goes into the slot after the last: with 3 profiles loaded, k is 4 and its shown
    // flag is at index 3. Only the copy is smoothed.
    const int k = ++st.nperfiles;
    Copy_Profile_Data(st.Data(1), st.Data(k));
    Copy_Profile_Info(st.Info(1), st.Info(k));
    st.Profile_Shown[std::size_t(k - 1)] = 1;
    smooth(st.Data(k));
    // This kind lets the Fourier filter accept the result again later.
    st.Info(k).profile_kind = "SMOO";
    // Built while the copied file name is still in place, as it is replaced just below.
    std::string title = std::string(fourier ? "Smoothing Fourier of " : "Smoothing Polynomial of ") +
                        Trim_Right(st.Info(k).file_name);
    if (title.size() > 180) title.resize(180);
    st.Data(k).title = title;
    st.Info(k).file_name = "<smoothing>";
    // Reached only when a new profile was made, because the ratio needs the raw counts still
    // untouched in slot 1.
    if (efficiency) Write_Efficiency_File(kit, s, k);
    end();
}

}  // namespace

void Smoothing_Polynomial(Kit& kit, S_State& s) { Smoothing_Command(kit, s, false); }
void Smoothing_Fourier(Kit& kit, S_State& s) { Smoothing_Command(kit, s, true); }

}  // namespace Spectrel2006
