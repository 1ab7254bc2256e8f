// The x-space of the plot and the admission of a newly read profile.
#include <algorithm>
#include <array>

#include "math/fixed_text.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

namespace {

// Decides whether a newly read profile may join the plot, and keeps the plot's x-space, axis
// titles and menu marks in step. Add_Profile compares the profile's scattering variable with the
// plot's XSpace: an empty plot takes over the space of its first profile through Set_XSpace, and
// later profiles must fit it. In d-, q- or s-space, 2theta and TOF profiles are converted first,
// which needs a positive wavelength or dtt1 in data.conversion; the user is asked when it is
// missing. The outcome goes back through err and msg.
const std::array<std::string_view, 7> General_Abscissae{"Lambda", "Energy", "Temperature", "Frequency",
                                                        "Time",   "Distance", "r.l.u."};

// The match is exact, including case and the dots of r.l.u.
bool Is_General(std::string_view n) {
    return std::find(General_Abscissae.begin(), General_Abscissae.end(), n) != General_Abscissae.end();
}


// Windows-1252 micro and Angstrom signs, as the axis texts have always had them.
const std::string Micro(1, char(181)), Angstrom(1, char(197));

// Builds the template for either question. The control ids are the link to Ask_Conversion_Values:
// 1315 shows the file name, 1314 takes lambda, 1316 and 1317 take dtt1 and dtt2.
LTCX_UI::Dialog_Template Wavelength_Dialog(bool tof) {
    using LTCX_UI::Control_Kind;
    LTCX_UI::Dialog_Template t;
    t.id = tof ? 134 : 124;
    t.caption = tof ? "Set dtt1/dtt2 to..." : "Set lambda to...";
    t.font_name = "MS Sans Serif";
    t.width = 220;
    t.height = tof ? 110 : 90;
    t.controls.push_back({1315, Control_Kind::Edit_Field, "", 10, 10, 200, 14});
    if (tof) {
        t.controls.push_back({0, Control_Kind::Label, "dtt1 :", 10, 32, 40, 10});
        t.controls.push_back({1316, Control_Kind::Edit_Field, "", 60, 30, 80, 14});
        t.controls.push_back({0, Control_Kind::Label, "dtt2 :", 10, 52, 40, 10});
        t.controls.push_back({1317, Control_Kind::Edit_Field, "", 60, 50, 80, 14});
    } else {
        t.controls.push_back({0, Control_Kind::Label, "Lambda :", 10, 32, 40, 10});
        t.controls.push_back({1314, Control_Kind::Edit_Field, "", 60, 30, 80, 14});
    }
    // Labels share id 0 in the table; give them ids of their own.
    int label = 1900;
    // Runs in insertion order, so the TOF form gets 1900 for dtt1 and 1901 for dtt2, and the other
    // form just 1900.
    for (auto& c : t.controls)
        if (c.id == 0) c.id = label++;
    // Id 1 is what Ask_Conversion_Values takes as consent. The buttons hang 24 units above the
    // lower edge: at 86 in the TOF form, at 66 in the other.
    t.controls.push_back({1, Control_Kind::Default_Push_Button, "OK", 40, t.height - 24, 50, 14});
    t.controls.push_back({2, Control_Kind::Push_Button, "Cancel", 120, t.height - 24, 50, 14});
    return t;
}

// Asks for the missing wavelength (or dtt1/dtt2); false when cancelled.
// The profile changes only on OK.
bool Ask_Conversion_Values(Kit& kit, Diffraction_Pattern& data, const Profile_Info& info, bool tof) {
    const LTCX_UI::Dialog_Template t = Wavelength_Dialog(tof);
    kit.Dialog_Load(t);
    // The fields are filled between loading and showing the dialog, so it opens with the file name
    // and the profile's present values.
    kit.Dialog_Put_String(1315, Trim(info.file_name));
    if (tof) {
        // For a TOF profile conversion[0] is dtt1 and conversion[1] is dtt2; for a 2theta profile
        // conversion[0] is the wavelength. The meaning of the slot depends on the tof flag alone.
        kit.Dialog_Put_Real(1316, data.conversion[0], "F10.2");
        kit.Dialog_Put_Real(1317, data.conversion[1], "F10.4");
    } else {
        kit.Dialog_Put_Real(1314, data.conversion[0], "F10.5");
    }
    kit.Dialog_Show();
    // A value that holds no number is refused naming it; the dialog stays.
    const int pressed = tof ? LTCX_UI::Dialog_Wait_For_Numbers(kit, t, {1316, 1317}, "Spectrel-2006")
                            : LTCX_UI::Dialog_Wait_For_Numbers(kit, t, {1314}, "Spectrel-2006");
    if (pressed == 1) {
        double v = 0;
        if (tof) {
            // A field that can't be read leaves the old value in place. Whether the value is
            // positive isn't judged here; Add_Profile repeats its check afterwards.
            if (kit.Dialog_Get_Real(1316, v)) data.conversion[0] = float(v);
            if (kit.Dialog_Get_Real(1317, v)) data.conversion[1] = float(v);
        } else if (kit.Dialog_Get_Real(1314, v)) {
            data.conversion[0] = float(v);
        }
    }
    // Reached after OK and after Cancel alike, so a loaded dialog is released on both paths.
    kit.Dialog_Unload();
    return pressed == 1;
}

std::string Two_Lines(std::string_view a, std::string_view b) { return std::string(a) + '\r' + std::string(b); }

}  // namespace

// Writing the test as not greater than zero refuses NaN as well as zero and negative values. err
// is set either way, msg only on refusal.
void Check_Lambda(const Diffraction_Pattern& data, const Profile_Info& info, bool& err, std::string& msg) {
    err = !(data.conversion[0] > 0);
    if (err) msg = "lambda<=0 - Value incorrect for " + Trim(info.file_name) + '\r' + "Operation cancelled.";
}

// Tests dtt1 only; dtt2 may be zero or negative.
void Check_Dtt1(const Diffraction_Pattern& data, const Profile_Info& info, bool& err, std::string& msg) {
    err = !(data.conversion[0] > 0);
    if (err) msg = "vtt1 <= 0 - Value incorrect for " + Trim(info.file_name) + '\r' + "Operation cancelled.";
}

// Switches the plot to the named space. The menus are first put into a neutral state and each
// branch then turns on what its space allows, so nothing from the former space lingers.
void Set_XSpace(Kit& kit, S_State& s, std::string_view name, bool kind_tag, std::optional<std::string_view> x_title,
                std::optional<std::string_view> y_title) {
    Plot_State& p = s.plot;
    // Normalised in the same way as the profile's variable in Add_Profile, so that the two strings
    // can be compared directly there.
    p.XSpace = Trim(LTCX_Text::Fixed_Text(Trim(name), 20));
    kit.Set_Menu_Check(40042, false);
    kit.Set_Menu_Check(40043, false);
    // The menu entries for d-, q- and s-space, in that order. They stay disabled for mono and the
    // general abscissae, which have no conversion to these spaces here.
    for (int id : {40017, 40089, 40081}) {
        kit.Set_Menu_Enabled(id, false);
        kit.Set_Menu_Check(id, false);
    }
    kit.Set_Menu_Enabled(40087, false);
    kit.Set_Menu_Enabled(40088, false);
    // A title that is passed in replaces the default even when it is empty, and is cut to 40
    // characters. Callers wanting the default must leave the argument out.
    auto x_or = [&](std::string def) { return x_title ? Trim(*x_title).substr(0, 40) : def; };
    // Used only by the Distance and general branches; the other spaces ignore a y title given by
    // the caller.
    auto y_or = [&](std::string def) { return y_title ? Trim(*y_title).substr(0, 40) : def; };
    const std::string intensity = "Intensity (arb. units)";
    auto dqs = [&] {
        for (int id : {40017, 40089, 40081}) kit.Set_Menu_Enabled(id, true);
    };
    const std::string& n = p.XSpace;
    if (n == "2theta") {
        kit.Set_Menu_Check(40042, true);
        p.X_Axis_Label = x_or("2theta (deg)");
        p.Y_Axis_Label = intensity;
        // Enabled for 2theta alone, as 40088 is for TOF alone.
        kit.Set_Menu_Enabled(40087, true);
        dqs();
    } else if (n == "TOF") {
        kit.Set_Menu_Check(40043, true);
        p.X_Axis_Label = x_or("TOF (" + Micro + "sec)");
        p.Y_Axis_Label = intensity;
        kit.Set_Menu_Enabled(40088, true);
        dqs();
    } else if (n == "mono") {
        p.X_Axis_Label = x_or("sin(theta)/lambda");
        p.Y_Axis_Label = "Fcalc. - Fobs.";
    } else if (n == "d-space" || n == "q-space" || n == "s-space") {
        // Marks the one entry of the three that matches the current space; dqs below enables all
        // three, so the user can switch between them.
        kit.Set_Menu_Check(n == "d-space" ? 40017 : n == "q-space" ? 40089 : 40081, true);
        p.X_Axis_Label = x_or(n == "d-space"   ? "d-spacing (" + Angstrom + ")"
                              : n == "q-space" ? "Q (" + Angstrom + "-1)"
                                               : "s (" + Angstrom + "-1)");
        p.Y_Axis_Label = intensity;
        dqs();
    } else if (n == "Distance") {
        // Distance is also in the general list, so its branch has to stand before that one to get
        // its own titles.
        p.X_Axis_Label = x_or("Distance(R) (Angstroms)");
        p.Y_Axis_Label = y_or(kind_tag ? "G(R) x 1000" : "G(R)");
    } else if (Is_General(n)) {
        p.X_Axis_Label = x_or(n);
        // Since Distance was handled above, r.l.u. is the only name that falls through to the
        // intensity title.
        const std::string def = n == "Lambda"        ? "F(Lambda)"
                                : n == "Energy"      ? "F(Energy)."
                                : n == "Frequency"   ? "F(Frequency)"
                                : n == "Temperature" ? "F(Temperature)"
                                : n == "Time"        ? "F(time)"
                                                     : intensity;
        // A name that matches no branch still becomes XSpace, with the menus cleared and the
        // former axis titles left standing.
        p.Y_Axis_Label = y_or(def);
    }
}

// Callers read the result from err. An accepted profile may have changed the plot's space, if it
// was the first, or asked the user for conversion values.
void Add_Profile(Kit& kit, S_State& s, Diffraction_Pattern& data, Profile_Info& info, bool& err, std::string& msg) {
    const std::string N = Trim(LTCX_Text::Fixed_Text(Trim(data.scattering_variable), 20));
    // Refusal is the starting assumption, so the branches that refuse need only set msg and
    // return.
    err = true;
    // A copy, because Set_XSpace overwrites the plot's own string.
    const std::string X = s.plot.XSpace;
    // d-, q- and s-space are missing on purpose of the test: a plot can be in them, but a profile
    // that names one as its own variable is refused as unknown.
    const bool known = N == "2theta" || N == "TOF" || N == "mono" || Is_General(N);
    auto accept = [&] {
        err = false;
        msg = "noerror";
    };
    // Four dashes mark a plot that has no x-space yet.
    if (X == "----") {
        if (!known) {
            msg = "Unknown scattering variable: " + N;
        } else if (Is_General(N)) {
            // A y title counts only together with an x title. If the file has just a y title, both
            // axes get their defaults.
            const std::string xt = Trim(data.x_legend), yt = Trim(data.y_legend);
            if (!xt.empty() && !yt.empty())
                Set_XSpace(kit, s, N, false, xt, yt);
            else if (!xt.empty())
                Set_XSpace(kit, s, N, false, xt);
            else
                Set_XSpace(kit, s, N);
            accept();
        } else {
            // Titles from the file are not passed on for 2theta, TOF or mono.
            Set_XSpace(kit, s, N);
            accept();
        }
        return;
    }
    if (!known) {
        msg = "Unknown scattering variable: " + N;
        return;
    }
    const bool tth = N == "2theta", tof = N == "TOF", mono = N == "mono";
    const char* diff_x = "It is not possible to merge different x-spaces";
    if (X == "2theta") {
        if (tth) return accept();
        // The last alternative can speak of a general abscissa because the known test has excluded
        // every other name.
        msg = tof    ? Two_Lines("Present space: 2theta, file in TOF,",
                                 "It is not possible to merge different scattering variables ")
              : mono ? Two_Lines("Present Space: 2theta, file type Integrated Intensity,",
                                 "conversion of xspace is not permitted")
                     : Two_Lines("Present Space: 2theta, file type: General Abcisa,", diff_x);
        return;
    }
    if (X == "TOF") {
        if (tof) return accept();
        msg = tth    ? Two_Lines("Present space: TOF, file in 2theta,",
                                 "It is not possible to merge different scattering variables")
              : mono ? Two_Lines("Present space: TOF, file type Integrated Intensity,",
                                 "conversion of xspace is not permitted")
                     : Two_Lines("Present Space: TOF, file type: General Abcisa,", diff_x);
        return;
    }
    // Every profile is refused here, another mono one included, since such a plot holds a single
    // profile.
    if (X == "mono") {
        msg = tth    ? Two_Lines("Present space: Integrated Intensity, file in 2theta,",
                                 "conversion of xspace is not permitted")
              : tof  ? Two_Lines("Present space: Integrated Intensity, file in TOF,",
                                 "conversion of xspace is not permitted")
              : mono ? Two_Lines("Present space: Integrated Intensity, file type Integrated Intensity,",
                                 "only one profile of type Integrated Intensity can be plotted at same time")
                     : Two_Lines("Present Space: Integrated Intensity, file type: General Abcisa,", diff_x);
        return;
    }
    if (X == "d-space" || X == "q-space" || X == "s-space") {
        if (mono) {
            msg = X == "d-space" ? Two_Lines("Present space: d-spacing, file type Integrated Intensity,",
                                             "only a single Integrated Intensity type is allowed at the same time")
                  : X == "q-space"
                      ? Two_Lines("Present Space: q-space, file type Integrated Intensity ,",
                                  "only one profile of type Integrated Intensity is allowed at same time")
                      : Two_Lines("Present Space: s-space, file type Integrated Intensity,",
                                  "only one Integrated Intensity pattern is allowed at the same time");
            return;
        }
        if (!tth && !tof) {
            msg = Two_Lines(X == "d-space"   ? "Present Space: d-spacing, file type: General Abcisa,"
                            : X == "q-space" ? "Present Space: q-space, file type: General Abcisa,"
                                             : "Present Space: s-space, file type: General Abcisa,",
                            diff_x);
            return;
        }
        // The check writes err as well, so a usable value turns the initial true into false and
        // the dialog is skipped.
        if (tth)
            Check_Lambda(data, info, err, msg);
        else
            Check_Dtt1(data, info, err, msg);
        if (err) {
            if (!Ask_Conversion_Values(kit, data, info, tof)) {
                msg = "Load profile cancelled";
                err = true;
                return;
            }
            // The dialog accepts any number, so the value is tested again: an entry of 0 is
            // refused here, with the message set by the check.
            if (tth)
                Check_Lambda(data, info, err, msg);
            else
                Check_Dtt1(data, info, err, msg);
            if (err) return;
        }
        // A profile whose points have no value in the plot's x-space is refused.
        std::string why;
        // d is the common step: a 2theta profile bound for q-space goes 2theta to d, then d to Q.
        const bool to_d = tth ? Convert_2Theta_To_D(kit, s, data, info, why) : Convert_TOF_To_D(kit, s, data, info, why);
        // The order of the tests matters: a failed first step ends the evaluation, so the second
        // conversion never runs on a profile without d values. On success err keeps the false
        // written by the check.
        if (!to_d || (X == "q-space" && !Convert_D_To_Q(kit, s, data, info, why)) ||
            (X == "s-space" && !Convert_D_To_S(kit, s, data, info, why))) {
            err = true;
            msg = why;
        }
        return;
    }
    // General spaces merge only with the same name: Energy joins Energy, but not Time.
    if (Is_General(X)) {
        if (N == X) return accept();
        msg = tth    ? Two_Lines("Present space: " + X + ", file in 2Theta,", diff_x)
              : tof  ? Two_Lines("Present space: " + X + ", file in TOF,", diff_x)
              : mono ? Two_Lines("Present Space: " + X + ", file type Integrated Intensity ", diff_x)
                     : Two_Lines("Present Space: " + X + ", file type General Abcisa ", diff_x);
        return;
    }
    // Reached when XSpace holds none of the names handled above; err is still true, so the profile
    // is refused.
    msg = "Spectrel in unknown X-space ";
}

}  // namespace Spectrel2006
