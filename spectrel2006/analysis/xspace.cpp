// The x-space conversions of the loaded profiles and the dialogs of their
// constants. Points convert in place (profiles in parallel when the work
// pays); marks, regions and their messages follow on the GUI thread.
#include "spectrel2006/analysis/xspace.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/threads.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

// Moves profiles from one x-space to another as a chain of one or two elementary steps that pass
// through d unless they link Q and s. Convert_XSpace refuses impossible pairs and asks for absent
// constants, then Conversion_Defined walks every point and region bound through the chain without
// writing. Only when all profiles pass do Convert_Points and Convert_Marks overwrite the data. The
// dry run and the real run share Convert_X_Value and the two constants in each profile's
// conversion array. The dialogs fill that array, and a single new profile takes the same check and
// conversion with a one-step chain.
constexpr double Two_Pi = 6.283185307179586;
constexpr double Deg = 0.017453292519943295;
constexpr float Huge = 3.4028235e38f;

// True where a growing input gives a shrinking output, so that points and region bounds must
// change ends to stay ascending. TOF and d are treated as running the same way, and Q and s differ
// by a factor only.
bool Reverses(X_Conversion c) {
    switch (c) {
        case X_Conversion::TTh_To_D:
        case X_Conversion::D_To_TTh:
        case X_Conversion::D_To_Q:
        case X_Conversion::Q_To_D:
        case X_Conversion::D_To_S:
        case X_Conversion::S_To_D:
            return true;
        default:
            return false;
    }
}

// The steps that divide by the abscissa, for which 0 has no result. 2theta to d is left out
// because Conversion_Defined deals with angles at or below 0 before it makes this test.
bool Reciprocal(X_Conversion c) { return Reverses(c) && c != X_Conversion::TTh_To_D; }

// Must use the same thresholds as TOF_To_D_Value, which takes the square root of this discriminant
// unless dtt2 is negligible. With dtt1 = 1000 and dtt2 = -5, a is -5e-6 and 1 + 4at reaches 0 at t
// = 50000; a longer time has no d.
bool TOF_Root_Exists(double t, double dtt1, double dtt2) {
    if (dtt1 == 0) return false;
    const double a = dtt2 / dtt1 / dtt1;
    if (std::abs(dtt2) <= 1e-6 || std::abs(a) <= 1e-6) return true;
    return 1 + 4 * a * t >= 0;
}

// The chain of one x-space into another through d.
std::vector<X_Conversion> Chain(const std::string& from, const std::string& to) {
    using C = X_Conversion;
    // 2theta to Q gives TTh_To_D, D_To_Q; d to Q gives D_To_Q alone, since d-space at either end
    // adds no step. An unknown name adds none either and would pass silently, so the names must be
    // checked beforehand.
    std::vector<C> c;
    if (from == "2theta") c.push_back(C::TTh_To_D);
    else if (from == "TOF") c.push_back(C::TOF_To_D);
    else if (from == "q-space" && to != "s-space") c.push_back(C::Q_To_D);
    else if (from == "s-space" && to != "q-space") c.push_back(C::S_To_D);
    // The direct step is a plain scaling: it spares two reciprocals, keeps the order of the points
    // and accepts an abscissa of 0, which the way through d would refuse.
    if (from == "q-space" && to == "s-space") return {C::Q_To_S};
    if (from == "s-space" && to == "q-space") return {C::S_To_Q};
    if (to == "2theta") c.push_back(C::D_To_TTh);
    else if (to == "TOF") c.push_back(C::D_To_TOF);
    else if (to == "q-space") c.push_back(C::D_To_Q);
    else if (to == "s-space") c.push_back(C::D_To_S);
    return c;
}

// Writes to d alone and shows no message, which lets Convert_XSpace run it for several profiles at
// once. It checks nothing, so Conversion_Defined must have accepted the profile first.
void Convert_Points(X_Conversion c, Diffraction_Pattern& d) {
    const int n = std::min<int>(d.npts, int(d.x.size()));
    const double k1 = d.conversion[0], k2 = d.conversion[1];
    float* x = d.x.data();
    // With lambda 1.5406 and angles -1, 0 and 30, the last gives 1.5406 / (2 sin 15 deg) = 2.976
    // and the other two copy it in turn. The last point has no successor and is computed whatever
    // its sign, which is why Conversion_Defined refuses it at or below 0.
    if (c == X_Conversion::TTh_To_D) {
        // Backwards, so a point at or below 0 takes the d of the point after it.
        for (int i = n - 1; i >= 0; --i)
            x[i] = x[i] > 0 || i == n - 1 ? float(k1 / (2 * std::sin(0.5 * x[i] * Deg))) : x[i + 1];
    } else {
        for (int i = 0; i < n; ++i) x[i] = float(Convert_X_Value(c, x[i], k1, k2));
    }
    // All columns turn round together, so x ascends again and each count stays beside its own
    // abscissa.
    if (Reverses(c)) Reverse_Profile_Points(d);
    Update_Profile_Limits(d);
}

// k counts from 1. The regions above it move down one place and nexcl alone marks the new end; the
// slot past it keeps its old values.
void Delete_Region(Profile_Info& pi, int k) {
    for (int j = k; j < pi.nexcl; ++j) {
        pi.excl_lo[std::size_t(j - 1)] = pi.excl_lo[std::size_t(j)];
        pi.excl_hi[std::size_t(j - 1)] = pi.excl_hi[std::size_t(j)];
    }
    --pi.nexcl;
}

// Runs serially because it may show a message. Reflection marks keep their index even when the
// points are reversed, so the other reflection lists still match them; only the two bounds of a
// region can change places.
void Convert_Marks(Kit& kit, S_State& s, X_Conversion c, const Diffraction_Pattern& d, Profile_Info& pi) {
    const double k1 = d.conversion[0], k2 = d.conversion[1];
    for (int k = 0; k < std::min<int>(pi.nrefl, int(pi.refl_pos.size())); ++k)
        pi.refl_pos[std::size_t(k)] = float(Convert_X_Value(c, pi.refl_pos[std::size_t(k)], k1, k2));
    const bool validate = c == X_Conversion::TTh_To_D || c == X_Conversion::TOF_To_D;
    // Runs from the last region down because Delete_Region shifts the later ones: after region 3
    // goes, the old region 4 sits in slot 3 and has already been converted. It also keeps the
    // number in the message equal to the one the region had before any deletion.
    for (int k = pi.nexcl; k >= 1; --k) {
        const std::size_t j = std::size_t(k - 1);
        const float lo = pi.excl_lo[j], hi = pi.excl_hi[j];
        if (validate && (lo <= 0 || hi <= 0)) {
            Show_Error_Message(kit, s.messages,
                               "The excluded region No. " + LTCX_Format::Fmt_I(k, 3) + " of\r" + Trim(pi.file_name) +
                                   " contains an invalid value.\rThis excluded region will be deleted");
            Delete_Region(pi, k);
            continue;
        }
        const float a = float(Convert_X_Value(c, lo, k1, k2)), b = float(Convert_X_Value(c, hi, k1, k2));
        // The region from d = 2 to 4 becomes Q = 3.1416 and 1.5708; exchanging them stores 1.5708
        // as the low bound and 3.1416 as the high one.
        pi.excl_lo[j] = Reverses(c) ? b : a;
        pi.excl_hi[j] = Reverses(c) ? a : b;
    }
}

}  // namespace

// Solves a w^2 + w - t = 0 for w = dtt1 d, with a = dtt2 / dtt1^2. The caller must ensure that
// dtt1 is not 0 and that a real root exists, otherwise the result is not finite.
double TOF_To_D_Value(double t, double dtt1, double dtt2) {
    const double a = dtt2 / dtt1 / dtt1;
    // With a negligible quadratic term the formula below would divide by almost 0, so the linear
    // law is used.
    if (std::abs(dtt2) <= 1e-6 || std::abs(a) <= 1e-6) return t / dtt1;
    const double c = -t, v = std::sqrt(1 - 4 * a * c);
    double up = (v - 1) / (2 * a), um = (-1 - v) / (2 * a);
    // The root of larger magnitude is free of cancellation; the other follows from the product of
    // the roots, c / a. For dtt1 = 1000, dtt2 = 10, t = 2040: a = 1e-5, v = 1.04, um = -102000, so
    // up = 2000 and d = 2.
    if (std::abs(up) > std::abs(um))
        um = c / a / up;
    else
        up = c / a / um;
    return (up > 0 ? up : um) / dtt1;
}

double Convert_X_Value(X_Conversion c, double u, double k1, double k2) {
    switch (c) {
        case X_Conversion::TTh_To_D:
            return k1 / (2 * std::sin(0.5 * u * Deg));
        case X_Conversion::D_To_TTh: {
            // A d below lambda / 2 has no diffraction angle, and asin would give NaN. Such values
            // are held at 180: lambda 1.54 with d = 0.5 gives a = 1.54. They all share one angle,
            // so converting back does not restore them.
            const double a = k1 / (2 * u);
            return a >= 1 ? 180.0 : a <= -1 ? -180.0 : 2 * std::asin(a) / Deg;
        }
        case X_Conversion::TOF_To_D:
            return TOF_To_D_Value(u, k1, k2);
        case X_Conversion::D_To_TOF:
            return u * (k1 + k2 * u);
        case X_Conversion::D_To_Q:
        // The same formula serves both directions, as a reciprocal is its own inverse.
        case X_Conversion::Q_To_D:
            return Two_Pi / u;
        case X_Conversion::D_To_S:
        case X_Conversion::S_To_D:
            return 1 / u;
        case X_Conversion::S_To_Q:
            return Two_Pi * u;
        case X_Conversion::Q_To_S:
            return u / Two_Pi;
    }
    return u;
}

// A dry run that changes only `why`, so a refusal leaves the profile as it was. Its early exits
// must mirror what Convert_Points and Convert_Marks do with the same values; change one side and
// the other must follow. A profile without points or regions passes if its constants do.
bool Conversion_Defined(const Diffraction_Pattern& d, const Profile_Info& pi, std::span<const X_Conversion> chain,
                        std::string& why) {
    const double k1 = d.conversion[0], k2 = d.conversion[1];
    const int n = std::min<int>(d.npts, int(d.x.size()));
    const std::string name = Trim(pi.file_name);
    // One value through the whole chain; false names the first fault.
    auto follow = [&](double u, bool last_point, bool point) {
        for (X_Conversion c : chain) {
            if (c == X_Conversion::TTh_To_D && u <= 0) {
                // Leaving the chain early is enough here, because the point whose d is taken over
                // goes through the whole chain itself.
                if (point && !last_point) return true;  // takes the next point's d
                if (!point) return true;                // a region: deleted on the way
                why = "The last 2theta of " + name + " is at or below 0: conversion refused";
                return false;
            }
            if (c == X_Conversion::TOF_To_D && (!point && u <= 0)) return true;  // a region: deleted
            // Tested before the step, since a negative discriminant would turn the value into NaN.
            if (c == X_Conversion::TOF_To_D && !TOF_Root_Exists(u, k1, k2)) {
                why = "A time of flight of " + name + " has no d for its dtt1/dtt2: conversion refused";
                return false;
            }
            if ((Reciprocal(c) && u == 0) || !std::isfinite(u)) {
                why = "A zero abscissa in " + name + " has no reciprocal: conversion refused";
                return false;
            }
            u = Convert_X_Value(c, u, k1, k2);
        }
        // Inside the loop a value is tested on entering a step, so the result of the last step
        // needs this test of its own.
        if (!std::isfinite(u)) {
            why = "An abscissa of " + name + " has no value in the new x-space: conversion refused";
            return false;
        }
        return true;
    };
    // A wavelength of 0 would send each d to angle 0 without any error, and dtt1 is a divisor.
    // Writing !(k1 > 0) instead of k1 <= 0 refuses NaN as well.
    for (X_Conversion c : chain)
        if ((c == X_Conversion::D_To_TTh && !(k1 > 0)) || (c == X_Conversion::TOF_To_D && k1 == 0)) {
            why = "No conversion constant for " + name + ": conversion refused";
            return false;
        }
    for (int i = 0; i < n; ++i)
        if (!follow(d.x[std::size_t(i)], i == n - 1, true)) return false;
    // When leaving 2theta or TOF, a bound at or below 0 passes, as its region will be deleted.
    // When leaving d, a bound of 0 refuses the whole conversion instead.
    for (int k = 0; k < pi.nexcl; ++k)
        if (!follow(pi.excl_lo[std::size_t(k)], false, false) || !follow(pi.excl_hi[std::size_t(k)], false, false))
            return false;
    return true;
}

void Reverse_Profile_Points(Diffraction_Pattern& d) {
    const std::size_t n = std::size_t(std::max(d.npts, 0));
    if (n < 1) return;
    auto flip = [n](auto& v) {
        // A column shorter than npts, such as an empty sigma, is left alone; reversing up to n
        // would run past its end.
        if (v.size() >= n) std::reverse(v.begin(), v.begin() + std::ptrdiff_t(n));
    };
    flip(d.x), flip(d.y), flip(d.sigma), flip(d.bgr), flip(d.status), flip(d.n_summed);
    if (d.has_ycalc) flip(d.ycalc);
}

// Starts from inverted limits, so the first finite value replaces both. Without points the minimum
// stays above the maximum. NaN values lose each comparison and do not affect the limits.
void Update_Profile_Limits(Diffraction_Pattern& d) {
    const std::size_t n = std::size_t(std::max(d.npts, 0));
    float xl = Huge, xh = -Huge, yl = Huge, yh = -Huge;
    for (std::size_t k = 0; k < std::min(n, d.x.size()); ++k) xl = std::min(xl, d.x[k]), xh = std::max(xh, d.x[k]);
    for (std::size_t k = 0; k < std::min(n, d.y.size()); ++k) yl = std::min(yl, d.y[k]), yh = std::max(yh, d.y[k]);
    d.x_min = xl, d.x_max = xh, d.y_min = yl, d.y_max = yh;
}

// Applies the step without a check of its own, so call Conversion_Defined first. A chain of two
// steps needs one call for each, in order.
void Convert_Profile(Kit& kit, S_State& s, X_Conversion c, Diffraction_Pattern& d, Profile_Info& pi) {
    Convert_Points(c, d);
    Convert_Marks(kit, s, c, d, pi);
}

// status stays -1 through every early return and becomes 0 only at the end. Asking for the same
// x-space also counts as refused.
void Convert_XSpace(Kit& kit, S_State& s, std::string_view target_in, int& status, std::string& msg) {
    status = -1;
    const std::string target = Trim(target_in), from = Trim(s.plot.XSpace);
    if (target == from) {
        msg = "Same xspace...";
        return;
    }
    if (target != "2theta" && target != "TOF" && target != "d-space" && target != "q-space" && target != "s-space") {
        msg = "Unknown Xspace target";
        return;
    }
    if ((target == "2theta" || target == "TOF") && s.plot.Mixed_Scat_Var) {
        msg = "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.";
        return;
    }
    // The conversion array holds either a wavelength or dtt1 and dtt2, never both, so no chain can
    // link these two.
    if (from == "2theta" && target == "TOF") {
        msg = "Fault in Spectrel: Impossible to convert 2theta -> TOF";
        return;
    }
    if (from == "TOF" && target == "2theta") {
        msg = "Fault in Spectrel: Impossible to convert TOF -> 2theta";
        return;
    }
    if (from == "mono") {
        msg = target == "s-space" ? "Conversion not posible" : "Conversion not possible";
        return;
    }
    // From here on both names are among the five that Chain understands.
    if (from != "2theta" && from != "TOF" && from != "d-space" && from != "q-space" && from != "s-space") {
        msg = std::string(target == "q-space" ? "Spectrel in unknown xspace  : " : "Spectrel in unknown xspace : ") +
              from;
        return;
    }
    // Only a departure from 2theta or TOF opens a dialog. On the way back to them, a missing
    // constant is refused by Conversion_Defined. Constants typed here stay stored even if that
    // check then refuses the conversion.
    int ask = 0;
    if (from == "2theta") Ask_Lambda_For_Conversion(kit, s, ask, msg);
    if (from == "TOF") Ask_Dtt_For_Conversion(kit, s, ask, msg);
    if (ask != 0) return;
    const std::vector<X_Conversion> chain = Chain(from, target);
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    long work = 0;
    for (int i = 1; i <= n; ++i) work += st.Data(i).npts;
    // Every profile must be convertible before any is touched.
    std::vector<std::string> why(static_cast<std::size_t>(n));
    // char rather than bool: vector<bool> packs several flags into one byte, and threads writing
    // neighbouring flags would race.
    std::vector<char> ok(static_cast<std::size_t>(n));
#pragma omp parallel for schedule(dynamic) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
    for (int i = 0; i < n; ++i)
        ok[std::size_t(i)] = Conversion_Defined(*st.data[std::size_t(i)], *st.info[std::size_t(i)], chain,
                                                why[std::size_t(i)]);
    // Reading the results in slot order reports the first faulty profile, however the threads were
    // scheduled.
    for (int i = 0; i < n; ++i)
        if (!ok[std::size_t(i)]) {
            msg = why[std::size_t(i)];
            return;
        }
    // Each step finishes points and marks of all profiles before the next begins, so a region
    // deleted on the way to d is already gone when the second step runs.
    for (X_Conversion c : chain) {
#pragma omp parallel for schedule(dynamic) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
        for (int i = 1; i <= n; ++i) Convert_Points(c, *st.data[std::size_t(i - 1)]);
        for (int i = 1; i <= n; ++i) Convert_Marks(kit, s, c, st.Data(i), st.Info(i));
    }
    Set_XSpace(kit, s, target);
    status = 0;
}

// ------------------------------------------------------------ the constants' dialogs

namespace {

// Describes what differs between the wavelength dialog and the TOF one, so that a single routine
// can run both. The numbers are control ids by which messages and reads find their control.
struct Constants_Form {
    int form, grid, set_all;
    int field1, field2;  // field2 0: one field
    const char *caption, *title1, *title2, *report;
    const char *format1, *format2;
};

const Constants_Form Lambda_Form{129, 1305, 1328, 1327, 0, "Convert Xspace", "Lambda 1", "Lambda 2",
                                 "Invalid value of wavelength found in:", "(F10.4)", "(F10.4)"};
const Constants_Form Dtt_Form{135, 1318, 1328, 1306, 1307, "Convert Xspace from TOF", "dtt1", "dtt2",
                              "Invalid values of ddt1/dtt2 found for:", "(F10.2)", "(F10.4)"};

// Shows the dialog of all profiles; true on OK with the typed values in
// `values` (pairs per profile; a cell that cannot be read gives NaN).
bool Run_Constants_Dialog(Kit& kit, S_State& s, const Constants_Form& f, std::vector<double>& values) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    Form_Template t;
    t.id = f.form;
    t.caption = f.caption;
    t.width = 244;
    t.height = 180;
    const bool tof = f.field2 != 0;
    t.controls = {Form_Grid(f.grid,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 100),
                             Grid_Col(f.title1, Grid_Column_Kind::Real, 50, f.format1),
                             Grid_Col(f.title2, Grid_Column_Kind::Real, 50, f.format2)},
                            5, 5, 234, 120),
                  Form_Ctl(1008, Form_Control_Kind::Label, tof ? "dtt1 / dtt2" : "Set wavelength", 5, 132, 60, 10),
                  Form_Ctl(f.field1, Form_Control_Kind::Edit_Field, {}, 70, 130, 50, 12),
                  Form_Ctl(f.set_all, Form_Control_Kind::Push_Button, "Set all", 180, 130, 50, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 120, 160, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 180, 160, 50, 14)};
    if (tof) t.controls.push_back(Form_Ctl(f.field2, Form_Control_Kind::Edit_Field, {}, 125, 130, 50, 12));
    kit.Form_Load(t);
    kit.Grid_Rows(f.grid, n);
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(f.grid, i, std::to_string(i));
        kit.Grid_Put_Text(f.grid, 1, i, Trim(st.Info(i).file_name));
        kit.Grid_Put_Real(f.grid, 2, i, st.Data(i).conversion[0], f.format1);
        kit.Grid_Put_Real(f.grid, 3, i, st.Data(i).conversion[1], f.format2);
        kit.Grid_Cell_State(f.grid, 1, i, LTCX_UI::Field_State::Read_Only);
        if (!tof) kit.Grid_Cell_State(f.grid, 3, i, LTCX_UI::Field_State::Read_Only);
    }
    kit.Form_Put_Real(f.field1, 0, tof ? "(F8.2)" : "(F12.4)");
    if (tof) kit.Form_Put_Real(f.field2, 0, "(F8.4)");
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    bool ok = false;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        // The reads and writes of fields below name a control but no form, so this form is made
        // current again after each wait.
        kit.Form_Select(f.form);
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind != Form_Message_Kind::Push_Button || m.form != f.form) continue;
        if (m.value1 == 2) break;
        // Copies the typed constants into the grid rows only; the profiles are untouched until OK,
        // and Cancel still drops everything.
        if (m.value1 == f.set_all) {
            double a = 0, b = 0;
            kit.Form_Read_Failed();
            kit.Form_Get_Real(f.field1, a);
            if (tof) kit.Form_Get_Real(f.field2, b);
            // A field that holds no number is refused naming it.
            if (!LTCX_UI::Reads_Taken(kit, "Spectrel-2006", true)) continue;
            if (kit.Form_Get_Real(f.field1, a))
                for (int i = 1; i <= n; ++i) kit.Grid_Put_Real(f.grid, 2, i, a, f.format1);
            if (tof && kit.Form_Get_Real(f.field2, b))
                for (int i = 1; i <= n; ++i) kit.Grid_Put_Real(f.grid, 3, i, b, f.format2);
            kit.Form_Read_Failed();
            continue;
        }
        if (m.value1 != 1) continue;
        // Profile i owns entries 2i-2 and 2i-1, so profile 3 has 4 and 5. Each press of OK refills
        // the list with NaN, so nothing survives from an attempt that was refused.
        values.assign(std::size_t(2 * n), std::nan(""));
        for (int i = 1; i <= n; ++i) {
            double a = 0, b = 0;
            if (kit.Grid_Get_Real(f.grid, 2, i, a)) values[std::size_t(2 * i - 2)] = a;
            if (kit.Grid_Get_Real(f.grid, 3, i, b)) values[std::size_t(2 * i - 1)] = b;
        }
        // A cell that holds no number, or none at all, is refused naming
        // it, the form staying (a blank would keep the old constant).
        if (!LTCX_UI::Reads_Taken(kit, "Spectrel-2006")) continue;
        ok = true;
        break;
    }
    kit.Form_Select(f.form);
    kit.Form_Unload();
    return ok;
}

// Returns status 0 without a dialog when every first constant is positive. One missing constant is
// enough to show the whole table, and all rows are then checked and stored again.
void Ask_For_Conversion(Kit& kit, S_State& s, const Constants_Form& f, int& status, std::string& msg) {
    Profile_Store& st = s.store;
    status = 0;
    bool missing = false;
    for (int i = 1; i <= st.nperfiles; ++i) missing = missing || !(st.Data(i).conversion[0] > 0);
    if (!missing) return;
    std::vector<double> v;
    if (!Run_Constants_Dialog(kit, s, f, v)) {
        status = -1;
        msg = "Conversion of xspace cancelled";
        return;
    }
    std::string report = f.report + std::string("\r");
    for (int i = 1; i <= st.nperfiles; ++i) {
        const double a = v[std::size_t(2 * i - 2)], b = v[std::size_t(2 * i - 1)];
        // The first constant must be positive, but the second may be 0 or negative: a single
        // wavelength or a TOF law without quadratic term is valid.
        if (!(a > 0) || !std::isfinite(b)) {
            status = -1;
            report = Trim_Right(report) + Trim(st.Info(i).file_name) + "\r";
        }
    }
    if (status != 0) {
        msg = report;  // nothing is stored unless every value is valid
        return;
    }
    for (int i = 1; i <= st.nperfiles; ++i) {
        st.Data(i).conversion[0] = float(v[std::size_t(2 * i - 2)]);
        st.Data(i).conversion[1] = float(v[std::size_t(2 * i - 1)]);
    }
}

// Unlike Ask_For_Conversion, it judges each number alone and takes any finite one. The abscissas
// are not recomputed; the new constants count from the next conversion on.
void Change_Constants(Kit& kit, S_State& s, const Constants_Form& f, int& status) {
    std::vector<double> v;
    status = -1;
    if (!Run_Constants_Dialog(kit, s, f, v)) return;
    for (int i = 1; i <= s.store.nperfiles; ++i) {
        const double a = v[std::size_t(2 * i - 2)], b = v[std::size_t(2 * i - 1)];
        if (std::isfinite(a)) s.store.Data(i).conversion[0] = float(a);
        if (std::isfinite(b)) s.store.Data(i).conversion[1] = float(b);
    }
    status = 0;
}

}  // namespace

void Ask_Lambda_For_Conversion(Kit& kit, S_State& s, int& status, std::string& msg) {
    Ask_For_Conversion(kit, s, Lambda_Form, status, msg);
}
void Ask_Dtt_For_Conversion(Kit& kit, S_State& s, int& status, std::string& msg) {
    Ask_For_Conversion(kit, s, Dtt_Form, status, msg);
}
void Change_Lambda_Dialog(Kit& kit, S_State& s, int& status) { Change_Constants(kit, s, Lambda_Form, status); }
void Change_Dtt_Dialog(Kit& kit, S_State& s, int& status) { Change_Constants(kit, s, Dtt_Form, status); }

// ------------------------------------------------------------ one new profile

namespace {
// Checks before converting, so a refused profile keeps its points and marks. It neither asks for
// constants nor changes the plot's x-space: d.conversion must be filled beforehand.
bool Convert_New(Kit& kit, S_State& s, X_Conversion c, Diffraction_Pattern& d, Profile_Info& pi, std::string& why) {
    const X_Conversion chain[] = {c};
    if (!Conversion_Defined(d, pi, chain, why)) return false;
    Convert_Profile(kit, s, c, d, pi);
    return true;
}
}  // namespace

// To bring a 2theta profile into Q or s, this call must succeed before Convert_D_To_Q or
// Convert_D_To_S. If that second call is refused, the profile remains in d.
bool Convert_2Theta_To_D(Kit& kit, S_State& s, Diffraction_Pattern& d, Profile_Info& pi, std::string& why) {
    return Convert_New(kit, s, X_Conversion::TTh_To_D, d, pi, why);
}
bool Convert_TOF_To_D(Kit& kit, S_State& s, Diffraction_Pattern& d, Profile_Info& pi, std::string& why) {
    return Convert_New(kit, s, X_Conversion::TOF_To_D, d, pi, why);
}
bool Convert_D_To_Q(Kit& kit, S_State& s, Diffraction_Pattern& d, Profile_Info& pi, std::string& why) {
    return Convert_New(kit, s, X_Conversion::D_To_Q, d, pi, why);
}
bool Convert_D_To_S(Kit& kit, S_State& s, Diffraction_Pattern& d, Profile_Info& pi, std::string& why) {
    return Convert_New(kit, s, X_Conversion::D_To_S, d, pi, why);
}

}  // namespace Spectrel2006
