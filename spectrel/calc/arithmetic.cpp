// Pattern arithmetic: the pattern for another wavelength, the sum, the
// difference and the mean of the plotted patterns as the calculated curve,
// the multiplying coefficients and the normalisation.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/rendering/plot_state.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

namespace {

// Computes new patterns from those a session holds and rescales them. Sums, means and differences
// go to the slot one past nb_patterns, which Calc_Slot prepares without counting it as a pattern;
// calc_curve tells whether that slot holds a valid result. change_wave_length instead raises
// nb_patterns and makes its result a pattern of its own. Pattern numbers count from 1 and the
// vectors behind them from 0, hence the many p - 1. Normalisation scales the stored points in
// place, while enter_coef only records factors.
template <class T>
void Fit(std::vector<T>& v, int n, T fill = T()) {
    // Only ever lengthens: entries already there keep their values and fill goes to the new ones
    // alone.
    if (int(v.size()) < n) v.resize(std::size_t(n), fill);
}

// A number outside the vector gives false, so a slot without a flag counts as not plotted.
bool Plotted(const Spectrel_Params& st, int p) {
    return p >= 1 && p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
}
// Takes both the switch of the whole session and the mark of the slot itself.
bool Sigma_Of(const Spectrel_Params& st, int p) {
    return st.sigma_arrays && p >= 1 && p <= int(st.sigma.size()) && st.sigma[std::size_t(p - 1)] != 0;
}
// Returns the sigma array of slot p, made as long as its X: missing entries become 0 and surplus
// ones are cut. X must therefore be in place first. A p beyond the end of sigY makes it grow,
// which can invalidate references to the sigma arrays of other slots.
std::vector<float>& Sig(Spectrel_Params& st, int p) {
    Fit(st.sigY, p);
    std::vector<float>& e = st.sigY[std::size_t(p - 1)];
    e.resize(st.X_Of(p).size(), 0.0f);
    return e;
}
// X and Y may differ in length; the shorter one limits what can be used.
int Count(Spectrel_Params& st, int p) { return int(std::min(st.X_Of(p).size(), st.Y_Of(p).size())); }

void Not_Identical(Session& s, const char* what) {
    Box(s, "! X values are not identical !", std::string("Spectrel message: ") + what);
    Log(s, " => WARNING: X values are not identical !");
    Log(s, "");
}

// The plotted patterns by increasing number.
std::vector<int> Plotted_Patterns(const Spectrel_Params& st) {
    std::vector<int> out;
    for (int p = 1; p <= st.nb_patterns; ++p)
        if (Plotted(st, p)) out.push_back(p);
    return out;
}

}  // namespace

// Created on first use and kept under this key, so the reference numbers and the title last from
// one calculation to the next. The cast relies on nothing of another type being stored under the
// same key.
Calc_Values& Calc_Of(Session& s) {
    auto& slot = s.dialog_tables["calc values"];
    if (!slot) slot = std::make_shared<Calc_Values>();
    return *static_cast<Calc_Values*>(slot.get());
}

// Extends the records of all slots up to e and returns e, leaving nb_patterns as it is. Growing a
// vector can move its elements, so references into these records are to be taken after this call.
int Calc_Slot(Session& s) {
    Spectrel_Params& st = s.st;
    const int e = st.nb_patterns + 1;
    Fit(st.pattern, e), Fit(st.set_pattern, e), Fit(st.trace_pattern, e, false), Fit(st.data_file, e);
    Fit(st.wavelength, e, 0.0), Fit(st.sigma, e, 0), Fit(st.sigY, e), Fit(st.pattern_file_names, e);
    st.X_Of(e), st.Y_Of(e);
    st.sigma[std::size_t(e - 1)] = 0;  // a curve of an earlier calculation leaves no error bars behind
    return e;
}

// Takes the name from data_file, or from pattern_file_names when that one is empty or absent. The
// cut at the last slash or backslash handles both path styles: data/run/a.dat gives a.dat.
std::string Bare_Name(const Spectrel_Params& st, int p) {
    std::string name;
    if (p >= 1 && p <= int(st.data_file.size())) name = st.data_file[std::size_t(p - 1)].file_name;
    if (name.empty() && p >= 1 && p <= int(st.pattern_file_names.size()))
        name = st.pattern_file_names[std::size_t(p - 1)];
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    return std::string(LTCX_Text::Stripped(name));
}

// ---------------------------------------------------------------- wavelength

void change_wave_length(Session& s) {
    Spectrel_Params& st = s.st;
    const int k = std::max(1, st.current_pattern);
    Fit(st.wavelength, k, 0.0);
    st.dialog_ok = true;
    // A wavelength below 0.1 counts as not set and is asked for first, since the conversion
    // divides by it.
    if (st.wavelength[std::size_t(k - 1)] < 0.1) {
        Call(s, "select_longueurdonde", std::to_string(k));
        if (!st.dialog_ok) return;
    }
    // The new pattern needs a slot of its own (and one left for a
    // calculated curve); nothing is taken before the answer is kept.
    if (st.nb_patterns + 1 >= st.Max_Patterns) {
        // With Max_Patterns = 10 and 9 patterns loaded, 9 + 1 reaches the limit and the request is
        // refused; with 8 loaded, the new pattern takes slot 9 and slot 10 stays free for a curve.
        st.dialog_ok = false;
        return Box(s, "!! Max_Patterns = " + std::to_string(st.Max_Patterns) + " in Spectrel.set !!",
                   "Spectrel Warning!");
    }
    const int m = st.nb_patterns + 1;
    // The answer comes back through dialog_ok alone. It is cleared first, so only a dialog that
    // sets it lets the calculation go on.
    st.dialog_ok = false;
    Call(s, "select_longueurdonde", std::to_string(m));
    if (!st.dialog_ok) return;
    Fit(st.wavelength, m, 0.0);
    const double old_l = st.wavelength[std::size_t(k - 1)], new_l = st.wavelength[std::size_t(m - 1)];

    std::string path = k <= int(st.pattern_file_names.size()) ? st.pattern_file_names[std::size_t(k - 1)] : "";
    if (path.empty() && k <= int(st.data_file.size())) path = st.data_file[std::size_t(k - 1)].file_name;
    path = std::string(LTCX_Text::Trimmed(path));
    std::filesystem::path target(path);
    // Replaces the last extension or adds one: scan.dat and scan both become scan.NWL. A relative
    // path is then placed in the working directory, while an absolute one stays beside its source.
    target.replace_extension(".NWL");
    if (target.is_relative()) target = std::filesystem::path(st.working_directory) / target;

    // The converted points are gathered here and reach the session only after the file is
    // committed, so a failed write leaves the pattern count unchanged.
    std::vector<float> nx, ny;
    const std::vector<float>&X = st.X_Of(k), &Y = st.Y_Of(k);
    const std::size_t n = std::min(X.size(), Y.size());
    nx.reserve(n), ny.reserve(n);
    LTCX_Files::Output_File out(target);
    if (out) {
        std::ofstream& f = out.Stream();
        // The angstrom sign as one Latin-1 byte, so the header lines are not UTF-8.
        const std::string angstrom(1, char(0xC5));
        f << "! Powder Diffraction Pattern calculated from : " << path << '\n';
        f << "! Old wavelength: " << Fmt_F(old_l, 10, 5) << ' ' << angstrom << '\n';
        f << "! New wavelength: " << Fmt_F(new_l, 10, 5) << ' ' << angstrom << '\n';
        for (std::size_t j = 0; j < n; ++j) {
            // Bragg's law at fixed d: the sine of theta grows with the wavelength. X is 2theta in
            // degrees, so pi / 360 gives theta in radians. Going from 1.0 to 1.5, a point at 60
            // has sine 0.5, then 0.75, and moves to about 97.18.
            const float sn = float(std::sin(X[j] * std::numbers::pi / 360.0) * new_l / old_l);
            if (sn * sn >= 1.0f) continue;  // no Bragg angle at the new wavelength
            // The arcsine expressed through the arctangent; the test before it keeps the root
            // above zero.
            const float th = float(std::atan(sn / std::sqrt(1.0f - sn * sn)));
            const float tt = float((th + th) * 180.0 / std::numbers::pi);
            f << Fmt_F(tt, 15, 5) << Fmt_F(Y[j], 15, 5) << '\n';
            nx.push_back(tt), ny.push_back(Y[j]);
        }
    }
    // A file that did not open has skipped the block above and ends here too, with the same
    // message as a failed commit. Commit has to follow the last write.
    if (!out || !out.Commit()) {
        st.dialog_ok = false;
        return Box(s, "! The file " + target.string() + " cannot be written: " + out.Error() + " !", "Spectrel message: ");
    }
    // Raised before Calc_Slot is called, which then extends the records to m + 1 and so covers
    // both m and the slot of a later calculated curve.
    st.nb_patterns = m;
    Calc_Slot(s);  // the records of slot m
    st.X_Of(m) = std::move(nx), st.Y_Of(m) = std::move(ny);
    st.data_file[std::size_t(m - 1)].file_name = "new_wave_length";
    st.data_file[std::size_t(m - 1)].format = 1;
    st.pattern_file_names[std::size_t(m - 1)] = "new_wave_length";
    st.trace_pattern[std::size_t(m - 1)] = true;
    st.pattern[std::size_t(m - 1)] = st.set_pattern[std::size_t(m - 1)];
    st.nb_plotted = m;
    // A calculated curve would have stood in slot m, which is now a pattern.
    st.calc_curve = false;
    st.room_for_calc = st.nb_patterns + 1 < st.Max_Patterns;
    st.dialog_ok = true;
    Box(s, target.string() + " has been created", "Spectrel message: ");
}

// ---------------------------------------------------------------- sum, mean

namespace {

// The point-by-point sum of the plotted patterns as long as the reference
// into the calculated slot; the participants and the sigma count.
struct Summed {
    // participants counts the patterns with at least one point on the reference grid; with_sigma
    // counts those of the right length that carry sigmas.
    int participants = 0, with_sigma = 0;
    std::string title;
};
// Compares index i with index i, without any search, so a plotted pattern with another number of
// points than r is left out altogether. The slot is written whatever the outcome; the callers
// judge from participants whether it counts and set calc_curve.
Summed Sum_Into(Session& s, int r, bool titles) {
    Spectrel_Params& st = s.st;
    const int e = Calc_Slot(s);
    const int n = Count(st, r);
    std::vector<float> y(std::size_t(n), 0.0f);
    // Squares are summed in double and the root is taken once at the end: sigmas of 3 and 4 give
    // 5.
    std::vector<double> var(std::size_t(n), 0.0);
    Summed out;
    bool sigma = false;
    for (int p : Plotted_Patterns(st)) {
        if (Count(st, p) != n) continue;
        const bool with = Sigma_Of(st, p);
        if (with) ++out.with_sigma, sigma = true;
        if (titles) out.title = Bare_Name(st, p) + " \\ ";
        const std::vector<float>&X = st.X_Of(p), &Y = st.Y_Of(p), &R = st.X_Of(r);
        // Without sigmas E is bound to X only because a reference needs a target; it is not read
        // in that case.
        const std::vector<float>& E = with ? Sig(st, p) : X;
        bool matched = false;
        for (int i = 0; i < n; ++i) {
            // A point 0.005 or more away from the reference is left out by itself; the rest of its
            // pattern still adds up.
            if (std::abs(X[std::size_t(i)] - R[std::size_t(i)]) >= 0.005f) continue;
            matched = true;
            y[std::size_t(i)] += Y[std::size_t(i)];
            if (with) var[std::size_t(i)] += double(E[std::size_t(i)]) * E[std::size_t(i)];
        }
        // A pattern none of whose points meets the reference adds nothing
        // and does not count in the mean's divisor.
        if (matched) ++out.participants;
    }
    st.X_Of(e) = st.X_Of(r);
    st.Y_Of(e) = std::move(y);
    // The X of slot e is already set at this point, which Sig needs to size the array.
    std::vector<float>& E = Sig(st, e);
    for (int i = 0; i < n; ++i) E[std::size_t(i)] = float(std::sqrt(var[std::size_t(i)]));
    if (sigma) st.sigma[std::size_t(e - 1)] = 1;
    return out;
}

// kept refers to a field of Calc_Values. The first plotted pattern replaces it, and with none
// plotted the earlier choice stands. That number can be 0 or older than the present pattern list,
// so callers must check its range.
int Reference(const Spectrel_Params& st, int& kept) {
    const std::vector<int> p = Plotted_Patterns(st);
    if (!p.empty()) kept = p.front();
    return kept;
}

}  // namespace

// Sums on the grid of the first plotted pattern. At least two participants are needed, the
// reference counting as one when it is plotted; with fewer, the user is told and calc_curve ends
// false.
void addition(Session& s) {
    Spectrel_Params& st = s.st;
    const int r = Reference(st, Calc_Of(s).sum_reference);
    if (r < 1 || r > st.nb_patterns) return void(st.calc_curve = false);
    const Summed sum = Sum_Into(s, r, false);
    st.calc_curve = true;
    if (sum.participants <= 1) {
        Not_Identical(s, "Summed curve");
        st.calc_curve = false;
        return;
    }
    // nb_patterns used as an index from 0 is the calculated slot, number nb_patterns + 1.
    st.data_file[std::size_t(st.nb_patterns)].file_name = "summed_curve";
    st.trace_pattern[std::size_t(st.nb_patterns)] = true;
}

// Lets Sum_Into build the sum and then divides it by the number of patterns that really
// contributed, not by the number plotted.
void moyenne(Session& s) {
    Spectrel_Params& st = s.st;
    Calc_Values& cv = Calc_Of(s);
    const int r = Reference(st, cv.mean_reference);
    if (r < 1 || r > st.nb_patterns) return void(st.calc_curve = false);
    const Summed sum = Sum_Into(s, r, true);
    const int e = st.nb_patterns + 1;
    if (!sum.title.empty()) cv.calc_title = sum.title;
    // sigma of the mean only when every loaded pattern brought one
    st.sigma[std::size_t(e - 1)] = sum.with_sigma == st.nb_patterns ? 1 : 0;
    if (sum.participants <= 1) {
        Not_Identical(s, "Averaged curve");
        st.calc_curve = false;
        return;
    }
    st.calc_curve = true;
    // The prefix has 15 characters, so the whole title stays within 128.
    cv.calc_title = "Average curve: " + cv.calc_title.substr(0, 113);
    const float inv = 1.0f / float(sum.participants);
    for (float& y : st.Y_Of(e)) y *= inv;
    // The slot already holds the root of the summed squares, so dividing by the count gives the
    // sigma of the mean: 3 and 4 give 5, then 2.5.
    if (Sigma_Of(st, e))
        for (float& v : Sig(st, e)) v /= float(sum.participants);
    st.data_file[std::size_t(e - 1)].file_name = "averaged_curve";
    st.trace_pattern[std::size_t(e - 1)] = true;
    Log(s, Fmt_X(10) + std::string(LTCX_Text::Trimmed(cv.calc_title)));
}

// ---------------------------------------------------------------- difference

void soustraction(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    Calc_Values& cv = Calc_Of(s);
    const std::vector<int> plotted = Plotted_Patterns(st);
    // Two or more plotted patterns replace the remembered pair by the two lowest numbers. With
    // fewer the earlier pair is used again, which is why its range is checked next.
    if (plotted.size() >= 2) cv.difference_a = plotted[0], cv.difference_b = plotted[1];
    int a = cv.difference_a, b = cv.difference_b;
    if (a < 1 || b < 1 || a > st.nb_patterns || b > st.nb_patterns) return void(st.calc_curve = false);
    // In CMD mode there is no dialog: the result is a - b and calc_title keeps its earlier text.
    if (mode != "CMD") {
        const std::string one = Parts::Padded(Bare_Name(st, a) + " - " + Bare_Name(st, b), 64),
                          two = Parts::Padded(Bare_Name(st, b) + " - " + Bare_Name(st, a), 64);
        Dialog_Table& d = Parts::Fresh(s, "soustraction", 3701, "- Difference curve -", 200);
        d.items = {Parts::Radio(1, one, true, 10, 10, 180), Parts::Radio(2, two, false, 10, 21, 180),
                   Parts::Button(Item_Kind::OK, 3, 40, 40), Parts::Button(Item_Kind::Cancel, 4, 110, 40)};
        if (dialog_box(s, d) != 1) return void(st.calc_curve = false);
        const bool second = Parts::Item_Value(d, 2) != 0;
        if (second) std::swap(a, b);
        cv.calc_title = std::string(LTCX_Text::Trimmed(second ? two : one));
    }
    st.calc_curve = true;
    // Has to come before the references below, because it can extend the records they point into.
    const int e = Calc_Slot(s);
    const std::vector<float>&Xa = st.X_Of(a), &Ya = st.Y_Of(a), &Xb = st.X_Of(b), &Yb = st.Y_Of(b);
    const int na = Count(st, a), nb = Count(st, b);
    const bool sigma = Sigma_Of(st, a) && Sigma_Of(st, b);
    // Sigmas are used only when both patterns have them; otherwise Ea and Eb merely need something
    // to refer to and are not read.
    const std::vector<float>&Ea = sigma ? Sig(st, a) : Xa, &Eb = sigma ? Sig(st, b) : Xb;
    // +1 when b's X increase, -1 when they decrease, 0 otherwise.
    int order = nb > 1 ? (Xb[1] > Xb[0] ? 1 : Xb[1] < Xb[0] ? -1 : 0) : 0;
    // One repeated or reversed step is enough to make order 0, as with 5, 6, 6. The search below
    // then has no early exit and may run to the end of b.
    for (int q = 2; q < nb && order != 0; ++q)
        if ((Xb[std::size_t(q)] - Xb[std::size_t(q - 1)]) * float(order) <= 0) order = 0;
    std::vector<float> x, y, e_out;
    x.reserve(std::size_t(na)), y.reserve(std::size_t(na));
    // Every point of a looks for its partner: once b has lost points, those
    // of a beyond b's count still have theirs further on.
    for (int i = 0; i < na; ++i) {
        // The local step of a, taken forwards for the first point and backwards for the others. A
        // quarter of it is the tolerance: 0.02 allows less than 0.005. A single point has step 0,
        // and as the tests are strict it finds no partner.
        const float step = i == 0 ? (na > 1 ? Xa[1] - Xa[0] : 0.0f) : Xa[std::size_t(i)] - Xa[std::size_t(i - 1)];
        const float t = std::abs(0.25f * step);
        int j = -1;
        // Trying the same index first spares the search wherever both grids agree.
        if (i < nb && std::abs(Xa[std::size_t(i)] - Xb[std::size_t(i)]) < t) {
            j = i;
            x.push_back(Xa[std::size_t(i)]);
        } else {
            // b may lack points of a: its partner is searched after the
            // points already written
            for (int q = int(x.size()); q < nb; ++q) {
                // Each point written has used up one of b. When b lacks a's point 50, point 51
                // finds 50 points written, starts at b's index 50 and meets its partner at once.
                const float gap = Xb[std::size_t(q)] - Xa[std::size_t(i)];
                if (std::abs(gap) < t) {
                    j = q;
                    break;
                }
                // On a monotonic grid nothing further can come closer.
                if (order != 0 && gap * float(order) > t) break;
            }
            // A point of a without partner is dropped, so the curve can be shorter than a. Nothing
            // has been pushed for it yet, which keeps x, y and e_out equally long.
            if (j < 0) continue;
            x.push_back(Xb[std::size_t(j)]);
        }
        y.push_back(Ya[std::size_t(i)] - Yb[std::size_t(j)]);
        // Variances add in a difference as well: sigmas of 3 and 4 give 5.
        if (sigma)
            e_out.push_back(std::sqrt(Ea[std::size_t(i)] * Ea[std::size_t(i)] + Eb[std::size_t(j)] * Eb[std::size_t(j)]));
    }
    if (x.empty()) {
        Not_Identical(s, "Difference curve");
        st.calc_curve = false;
    } else {
        // a and b are at most nb_patterns, so writing slot e cannot overwrite one of the operands.
        st.X_Of(e) = std::move(x), st.Y_Of(e) = std::move(y);
        if (sigma) st.sigY[std::size_t(e - 1)] = std::move(e_out), st.sigma[std::size_t(e - 1)] = 1;
        st.data_file[std::size_t(e - 1)].file_name = "difference_curve";
        st.trace_pattern[std::size_t(e - 1)] = true;
    }
    Log(s, Fmt_X(10) + std::string(LTCX_Text::Trimmed(cv.calc_title)));
}

// ---------------------------------------------------------------- coefficients

void enter_coef(Session& s, int p) {
    Spectrel_Params& st = s.st;
    if (p < 1) return void(st.dialog_ok = false);
    Fit(st.coef_mult_X, p, 1.0), Fit(st.coef_mult_Y, p, 1.0);
    Fit(st.total_coef_mult_X, p, 1.0), Fit(st.total_coef_mult_Y, p, 1.0);
    // Bound after the vectors have been extended; growing them again while cx and cy are in use
    // could leave both dangling.
    double& cx = st.coef_mult_X[std::size_t(p - 1)];
    double& cy = st.coef_mult_Y[std::size_t(p - 1)];
    Dialog_Table& d = Parts::Fresh(s, "enter_coef", 3702, Parts::Pattern_Title(st, p), 200);
    d.items = {Parts::Text(1, "X multiplying coefficient:", 10, 10, 100),
               Parts::Edit(2, transf_variable_text_formate(float(cx)), 115, 10, 60, "1."),
               Parts::Text(3, "Y multiplying coefficient:", 10, 23, 100),
               Parts::Edit(4, transf_variable_text_formate(float(cy)), 115, 23, 60, "1."),
               Parts::Button(Item_Kind::OK, 5, 40, 42), Parts::Button(Item_Kind::Cancel, 6, 110, 42)};
    d.items[1].label = "X multiplying coefficient", d.items[3].label = "Y multiplying coefficient";
    // Stays false on Cancel and on an unreadable field, so the caller sees that no new
    // coefficients were taken.
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // An unreadable field multiplies nothing (not by the last coefficients).
    double vx = 0, vy = 0;
    if (!Parts::Read_Numbers(s, d, {2, 4}, {&vx, &vy})) return;
    st.dialog_ok = true;
    // A coefficient of zero or below would wipe or mirror the data.
    if (vx < 1.0e-6 || vy < 1.0e-6) {
        st.dialog_ok = false;
        return Box(s, "! Multiplying coefficients must be > 1.0E-06 !", "Spectrel message: ");
    }
    // Both numbers have passed the test before either is stored, so a refused entry leaves the old
    // pair in place.
    cx = vx, cy = vy;
    // cx and cy hold the last factors and the totals the running products: 2 followed by 1.5 gives
    // a total of 3. The points themselves are not scaled here.
    st.total_coef_mult_X[std::size_t(p - 1)] *= cx;
    st.total_coef_mult_Y[std::size_t(p - 1)] *= cy;
    Log(s, Fmt_X(10) + Fmt_I(p, 3) + Fmt_F(cx, 8, 4) + Fmt_F(cy, 8, 4));
}

// ---------------------------------------------------------------- normalisation

void data_normalization(Session& s) {
    Spectrel_Params& st = s.st;
    const bool zoom = s.plot.zoom_active;
    // Recomputes the extrema and takes them as the plot's initial Y range, so it has to run after
    // the points have been scaled.
    auto finish = [&] {
        Call(s, "calcul_extrema");
        s.plot.y_min_init = st.Ymin, s.plot.y_max_init = st.Ymax;
    };
    Dialog_Table& d = Parts::Fresh(s, "data_normalization", 3703,
                                   zoom ? "Normalization towards Ymax in zoom range"
                                        : "Normalization towards Ymax in the whole pattern",
                                   200);
    d.items = {Parts::Text(1, "Enter normalization rate [100]:", 10, 10, 120), Parts::Edit(2, "100", 135, 10, 50, "1."),
               Parts::Button(Item_Kind::OK, 3, 40, 30), Parts::Button(Item_Kind::Cancel, 4, 110, 30)};
    d.items[1].label = "normalization rate";
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return finish();
    double rate = 0;
    if (!Parts::Read_Numbers(s, d, {2}, {&rate})) return;
    // A rate of zero or below would wipe or mirror the curves, so the default of 100 takes its
    // place.
    if (rate < 1.0e-6) rate = 100;
    // Every maximum first: a pattern without a usable one stops the whole
    // normalisation rather than filling the plot with infinities.
    const int last = st.nb_patterns + (st.calc_curve ? 1 : 0);
    // An entry left at 0 means skip, for a pattern that is not plotted or has no points. A usable
    // maximum is above 0, so the two cannot be confused.
    std::vector<float> ymax(std::size_t(std::max(last, 0)), 0.0f);
    for (int p = 1; p <= last; ++p) {
        if (!Plotted(st, p) || Count(st, p) == 0) continue;
        float m = -std::numeric_limits<float>::max();
        // In a zoom only the maximum comes from the visible range; the factor is later applied to
        // the whole pattern.
        if (zoom) {
            const std::optional<float> z = get_ymax_zoom(st, p);
            if (!z) return Box(s, "! No point of pattern " + std::to_string(p) + " in the zoom range !",
                               "Spectrel message: Normalization");
            m = *z;
        } else {
            for (float y : st.Y_Of(p)) m = std::max(m, y);
        }
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // values.
        if (!(m > 0.0f))
            return Box(s, "! Ymax of pattern " + std::to_string(p) + " is not positive: no normalization !",
                       "Spectrel message: Normalization");
        ymax[std::size_t(p - 1)] = m;
    }
    for (int p = 1; p <= last; ++p) {
        const float m = ymax[std::size_t(p - 1)];
        if (m == 0.0f) continue;
        // With a rate of 100 and a maximum of 2500 the factor is 0.04, and a value of 500 becomes
        // 20.
        const float f = float(rate / m);
        for (float& y : st.Y_Of(p)) y *= f;
        // The sigmas take the same factor, which keeps the relative errors as they were.
        if (Sigma_Of(st, p))
            for (float& e : Sig(st, p)) e *= f;
    }
    Log(s, Fmt_X(10) + " ===> normalization_rate: " + Fmt_F(rate, 10, 4));
    st.dialog_ok = true;
    finish();
}

}  // namespace Spectrel
