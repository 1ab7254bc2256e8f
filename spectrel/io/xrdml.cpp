// PANalytical XRDML files, one scan or every scan a slot. The elements are
// found by their tags, one element to a line as these files are written;
// the intensities list may run over lines ending with "!".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "math/fixed_text.hpp"
#include "patterns/count_floors.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// The file as lines (views into one text), any line length.
struct Xml_Lines {
    // Owns the characters that `lines` points into. The text must not change once the views exist,
    // and a copy of this struct would still view the text of the one it was copied from.
    std::string text;
    std::vector<std::string_view> lines;
    // The number in the file of lines[0], needed because reading may begin after lines already
    // taken; error messages add the index to it.
    int first_line = 1;
};

Xml_Lines Read_All(Session& s) {
    Xml_Lines r;
    const Unit_Lines u = Rest_Of_Unit(s);  // one copy of the lines only while joining
    r.first_line = u.first_line;
    std::size_t total = 0;
    for (const std::string& l : u.lines) total += l.size() + 1;
    r.text.reserve(total);
    // Start offsets are noted while joining and become views only when the text is complete, as a
    // string that grows may move and leave earlier views dangling. The views leave out the added
    // newline.
    std::vector<std::size_t> at;
    at.reserve(u.lines.size());
    for (const std::string& l : u.lines) at.push_back(r.text.size()), r.text += l, r.text += '\n';
    r.lines.reserve(u.lines.size());
    for (std::size_t i = 0; i < u.lines.size(); ++i) r.lines.emplace_back(r.text.data() + at[i], u.lines[i].size());
    return r;
}

std::string_view Left(std::string_view t) {
    const std::size_t b = t.find_first_not_of(" \t");
    return b == std::string_view::npos ? std::string_view() : t.substr(b);
}

// Accepts a value only if it also fits a float, because times and positions are stored as float in
// the slot fields.
bool Number(std::string_view t, double& v) {
    t = Left(Trimmed(t));
    return LTCX_Number_Words::Read_Real(t, v, LTCX_Number_Words::Exponents::E) && LTCX_Narrow::Fits<float>(v);
}

// The text between `open` (its end; or the first ">" when `after_gt`) and
// `close` on one line; false when the line does not hold both.
bool Between(std::string_view line, std::string_view open, std::string_view close, bool after_gt,
             std::string_view& out) {
    const std::size_t o = line.find(open);
    if (o == std::string_view::npos) return false;
    // With after_gt the attributes are skipped: from <kAlpha1 unit="Angstrom">1.54</kAlpha1>,
    // opened by "<kAlpha1 unit=", comes "1.54". The ">" is sought from the start of the line, so
    // the element must be the first on it.
    std::size_t b = after_gt ? line.find('>') : o + open.size();
    if (b == std::string_view::npos) return false;
    if (after_gt) ++b;
    const std::size_t e = line.find(close, b);
    if (e == std::string_view::npos) return false;
    // A view into `line`, valid as long as the text behind it; on failure `out` keeps its former
    // value.
    out = line.substr(b, e - b);
    return true;
}

// State of one read. `i` is the line where the search for the next scan starts, and it carries the
// position from one scan to the next.
struct Xrdml_Reading {
    Session& s;
    Xml_Lines f;
    std::string file;
    std::size_t i = 0;

    bool Error(const std::string& text, std::size_t index) {
        return Read_Error(s, file, text + " (line " + std::to_string(f.first_line + int(index)) + ")");
    }
    // The first line from `from` holding `tag`; npos when none.
    std::size_t Find(std::string_view tag, std::size_t from) const {
        for (std::size_t k = from; k < f.lines.size(); ++k)
            if (f.lines[k].find(tag) != std::string_view::npos) return k;
        return std::string_view::npos;
    }
};

// Counts of a list, blanks between them, into y; false on a word that is
// not a number.
bool Counts(std::string_view t, std::vector<float>& y) {
    // Appends to y without clearing it, so the caller empties it first. An empty list returns
    // true; the demand for two values is made by the caller.
    const char* p = t.data();
    const char* const end = p + t.size();
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
        if (p == end) return true;
        float v = 0;
        const auto r = std::from_chars(p, end, v);
        // from_chars also takes "inf" and "nan", hence the finite test, and it stops at the first
        // character it cannot use, so "12a" is caught by looking at what follows the number.
        if (r.ec != std::errc() || !std::isfinite(v) ||
            (r.ptr < end && *r.ptr != ' ' && *r.ptr != '\t' && *r.ptr != '\n' && *r.ptr != '\r'))
            return false;
        y.push_back(v);
        p = r.ptr;
    }
}

}  // namespace

// In a "multi" mode each scan gets the next slot, starting over from the first; otherwise the
// first scan goes into the current slot and the function returns. Scans stored before a later one
// fails stay in their slots.
void data_panalytical_xrdml(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    const bool multi = mode.starts_with("multi");
    Xrdml_Reading r{s, Read_All(s), std::string(LTCX_Text::Stripped(st.file_name))};
    const auto& L = r.f.lines;
    if (multi) st.nb_patterns = 0;

    // The header, from the defaults for each file.
    const Spectrel_Params fresh;
    double ka1 = 0, ka2 = fresh.default_wavelength2, ratio = fresh.default_intensity_ratio;
    bool ka1_only = false;
    const std::string missing = " \"<kAlpha1\" string has not been found";
    const std::size_t used = r.Find("<usedWavelength intended=", 0);
    if (used == std::string_view::npos) return (void)r.Error(missing, L.size());
    ka1_only = L[used].find("\"K-Alpha 1\"") != std::string_view::npos;
    std::string_view v;
    double d = 0;
    // An element that is absent keeps the value `target` came with; one that is present but
    // unreadable is refused. `target` is written only after the whole value has read.
    auto header = [&](std::string_view open, std::string_view close, double& target) {
        const std::size_t k = r.Find(open, 0);
        if (k == std::string_view::npos) return true;
        if (!Between(L[k], open, close, true, v) || !Number(v, d))
            return r.Error(" ! Unreadable value of " + std::string(open) + " !", k);
        target = d;
        return true;
    };
    if (!header("<kAlpha1 unit=", "</kAlpha1>", ka1) || !header("<kAlpha2 unit=", "</kAlpha2>", ka2) ||
        !header("<ratioKAlpha2KAlpha1>", "</ratioKAlpha2KAlpha1>", ratio))
        return;
    if (const std::size_t k = r.Find("<entry>Diffractometer system=", 0); k != std::string_view::npos) {
        const std::size_t eq = L[k].find('='), e = L[k].find("</entry>");
        // The name is optional, so an incomplete entry is passed over without an error. Quotes are
        // removed only as a matching pair, and the size test keeps size() - 2 from wrapping.
        if (eq != std::string_view::npos && e != std::string_view::npos && e > eq) {
            std::string name(Trimmed(Left(L[k].substr(eq + 1, e - eq - 1))));
            if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
                name = name.substr(1, name.size() - 2);
            Slot_Entry(st.diffractometer, 1) = name;
        }
    }

    std::string collected;
    std::vector<float> y;
    for (int scans = 0;; ++scans) {
        if (multi) {
            if (r.i >= L.size()) break;
            // Tested before the slot is counted: a file with too many scans keeps those already
            // read and gives a warning, not an error.
            if (st.nb_patterns + 1 > st.Max_Patterns) {
                char t[80];
                std::snprintf(t, sizeof t, "!! Max_Patterns = %3d in Spectrel.set !!", st.Max_Patterns);
                Box(s, t, "Spectrel warning:");
                if (st.log_file_on) write_log_file(s, std::string(" => WARNING: ") + t), write_log_file(s, "");
                break;
            }
            st.same_wavelength = true, st.common_wavelength = st.default_wavelength;
            ++st.nb_patterns;
        }
        const int slot = Current_Slot(st);
        // The start of the next scan, or the end of the measurements.
        std::size_t k = r.i;
        for (; k < L.size(); ++k) {
            if (Left(L[k]).starts_with("</xrdMeasurements>")) break;
            if (L[k].find("<startPosition>") != std::string_view::npos) break;
        }
        // The end-of-lines test must stay first, as L[k] does not exist there. Once a scan has
        // been read, finding no other is the normal end, and the slot counted in advance is given
        // back; with none read it is an error.
        if (k >= L.size() || Left(L[k]).starts_with("</xrdMeasurements>")) {
            if (multi && scans > 0) {
                --st.nb_patterns;
                break;
            }
            return (void)r.Error(" \"<startPosition>\" string has not been found", std::min(k, L.size()));
        }
        double start = 0, end = 0, time = 0;
        if (!Between(L[k], "<startPosition>", "</startPosition>", false, v) || !Number(v, start))
            return (void)r.Error(" ! Unreadable <startPosition> !", k);
        // Each search starts at the line of the element before it, so start, end, counting time
        // and intensities must come in that order.
        const std::size_t ke = r.Find("<endPosition>", k);
        if (ke == std::string_view::npos) return (void)r.Error(" \"<endPosition>\" string has not been found", L.size());
        if (!Between(L[ke], "<endPosition>", "</endPosition>", false, v) || !Number(v, end))
            return (void)r.Error(" ! Unreadable <endPosition> !", ke);
        // A scan runs up from its start: an end at or below it would put
        // every count at one x, or give x that go back.
        if (!(end > start)) return (void)r.Error(" ! <endPosition> not above <startPosition> !", ke);
        const std::size_t kt = r.Find("<commonCountingTime", ke);
        if (kt == std::string_view::npos)
            return (void)r.Error(" \"<commonCountingTime\" string has not been found", L.size());
        if (!Between(L[kt], "<commonCountingTime", "</commonCountingTime>", true, v) || !Number(v, time))
            return (void)r.Error(" ! Unreadable <commonCountingTime> !", kt);
        st.x_start = start, st.x_end = end;
        Slot_Entry(st.Moniteur, slot) = float(time);

        // The choice of counts per second has to be settled before the time is tested, since the
        // time matters as a divisor only then. Cancelling the dialog ends the read with read_ok
        // false.
        if (!st.command_line_mode && !st.data_cps_given) {
            st.dialog_ok = false;
            Call(s, "dialog_box_cps", st.selected_file + " :");
            if (!st.dialog_ok) return (void)(st.read_ok = false);
        }
        if (time < st.eps && st.data_cps) {
            Box(s, " \"commonCountingTime\" item not defined in the .XRDML file !", "Spectrel message:");
            st.read_ok = false;
            return;
        }

        static constexpr std::string_view open = "<intensities unit=\"counts\">", close = "</intensities>";
        std::size_t ki = r.Find(open, kt);
        if (ki == std::string_view::npos)
            return (void)r.Error(" \"<intensities unit=\"counts\">\" string has not been found", L.size());
        collected.clear();
        for (bool first = true;; first = false, ++ki) {
            if (ki >= L.size()) return (void)r.Error("! Erroneous format !", ki);
            std::string_view line = L[ki];
            // The first line is cut after the opening tag, which is certain to be there because it
            // was how the line was found; later lines are used from their start.
            if (first) line = line.substr(line.find(open) + open.size());
            const std::size_t c = line.find(close);
            const std::size_t bang = line.find('!');
            // Every line must either close the list or announce a continuation. "10 12 !" followed
            // by "14 16</intensities>" collects " 10 12 14 16"; the blank put before each piece
            // keeps 12 and 14 from joining into 1214.
            if (c == std::string_view::npos && bang == std::string_view::npos)
                return (void)r.Error("! Erroneous format !", ki);
            collected += ' ';
            collected += Trimmed(line.substr(0, c != std::string_view::npos ? c : bang));
            if (c != std::string_view::npos) {
                // A value after the list is one the scan does not hold.
                if (!Trimmed(line.substr(c + close.size())).empty())
                    return (void)r.Error(" ! Text after the intensities !", ki);
                break;
            }
        }
        // The next scan is sought after this list, so the same <startPosition> is not found twice.
        r.i = ki + 1;
        y.clear();
        if (!Counts(collected, y)) return (void)r.Error(" ! Unreadable intensities !", ki);
        // The step below divides by n - 1, which one value would make zero.
        if (y.size() < 2) return (void)r.Error(" ! A scan needs two intensities at least !", ki);
        if (int(y.size()) > st.Max_Points) return increase_maxpoints(s, int(y.size()));
        const std::size_t n = y.size();
        // Both ends are points: 501 counts from 10 to 20 degrees give 10 / 500 = 0.02.
        st.x_step = (end - start) / double(n - 1);
        Slot_Entry(st.step_size, slot) = float(st.x_step);
        Slot_Entry(st.Xmin_of, slot) = float(start), Slot_Entry(st.Xmax_of, slot) = float(end);
        Slot_Entry(st.Ymin_of, slot) = y.front(), Slot_Entry(st.Ymax_of, slot) = y.back();
        st.default_wavelength = ka1;
        Slot_Entry(st.wavelength, slot) = ka1;
        // For K-Alpha 1 alone the second wavelength is set equal to the first, so no separate
        // second line remains from an earlier file.
        if (ka1_only) st.default_wavelength2 = ka1, st.default_intensity_ratio = 1.0;
        else st.default_wavelength2 = ka2, st.default_intensity_ratio = ratio;

        // yy is a copy, since it is moved into the slot while y keeps its room for the next scan.
        std::vector<float> x(n), yy(y);
        if (st.sigY.empty()) st.sigY.resize(1);
        std::vector<float>& sig = st.sigY[0];
        sig.resize(n);
        const bool cps = st.data_cps;
        const float t = float(time);
        for (std::size_t p = 0; p < n; ++p) {
            // Computed from the start in double for every point; adding the step repeatedly in
            // float would let rounding errors build up along the scan.
            x[p] = float(start + double(p) * st.x_step);
            float yv = yy[p], sv;
            if (cps) yv /= t, sv = std::sqrt(std::fabs(yv)) / t;
            else sv = std::sqrt(std::fabs(yv));
            yy[p] = yv;
            sig[p] = LTCX_Diffraction_Patterns::Deviation_Or_One(sv);
        }
        Set_Slot(s, slot, std::move(x), std::move(yy));
        st.read_ok = true;
        if (!multi) return;
    }
    // Reached by the breaks of the multi mode only. nb_plotted is raised to take in the new slots
    // and never lowered.
    st.nb_plotted = std::max(st.nb_plotted, st.nb_patterns);
}

}  // namespace Spectrel
