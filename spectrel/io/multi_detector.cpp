// Raw files of instruments with several detectors, one slot a detector
// from slot 1 (the ESRF multi-analyser file and the TZ1 and TZ9
// multi-counter files), and the single-detector TZ5/TZ8 and TZ0 files.
// The whole file is read before any slot changes, and the program is given
// room for the detectors only then, so a refused file keeps what was shown.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Stripped;

// Room for `detectors` slots: the program made anew with `patterns` slots
// of `points` points when it has fewer.
void Room_For(Session& s, int detectors, int patterns, int points) {
    if (s.st.Max_Patterns < detectors) Remake_Module(s, patterns, points);
}

struct Detectors {
    std::vector<std::vector<float>> x, y;
};

void Fill_Detectors(Session& s, Detectors& d) {
    Spectrel_Params& st = s.st;
    for (std::size_t k = 0; k < d.x.size(); ++k)
        Set_Slot(s, int(k) + 1, std::move(d.x[k]), std::move(d.y[k]));
    st.nb_patterns = int(d.x.size());
    st.write_file_name = false;
    st.read_ok = true;
}

bool Too_Many_Points(Session& s, const Unit_Lines& u, std::size_t points, int limit, std::size_t line) {
    if (points < std::size_t(std::max(limit, 0))) return false;
    return !u.Error(s, " ! More points than Max_Points (" + std::to_string(limit) + ") !", line);
}

}  // namespace

void data_esrf_multi_analysers(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const std::string what = "Error reading \"ESRF multi analysers\" format ";
    if (L.empty()) return (void)u.Error(s, what, 0);
    const long m = long(Line_Words(L[0]).size()) - 6;
    if (m < 1) return (void)u.Error(s, what, 0);
    if (m > st.Max_Patterns)
        return (void)u.Error(s,
                             " ! " + std::to_string(m) + " analysers, more than Max_Patterns (" +
                                 std::to_string(st.Max_Patterns) + ") !",
                             0);
    Detectors d;
    d.x.resize(std::size_t(m)), d.y.resize(std::size_t(m));
    std::vector<double> v;
    const std::size_t need = std::size_t(m) + 6;
    for (std::size_t i = 0; i < L.size(); ++i) {
        const std::string t = Left_Adjusted(L[i]);
        if (t.empty() || t[0] == '#') continue;
        std::vector<double> all;
        if (!Free_Values(t, all)) return (void)u.Error(s, what, i);
        // Every line holds the values of the first: a line cut short (or
        // one with a value more) would shift or drop the analysers' counts.
        if (all.size() != need)
            return (void)u.Error(s,
                                 " ! The line holds " + std::to_string(all.size()) + " of the " +
                                     std::to_string(need) + " values of the first one !",
                                 i);
        if (X_Goes_Back(s, u, d.x[0], float(all[0]), i)) return;
        if (Too_Many_Points(s, u, d.x[0].size(), st.Max_Points, i)) return;
        for (std::size_t k = 0; k < std::size_t(m); ++k) {
            d.x[k].push_back(float(all[0]));
            d.y[k].push_back(float(all[4 + k]));
        }
    }
    if (d.x[0].empty()) return (void)u.Error(s, " ! No data line in the file !", L.size());
    // The analysers replace whatever was shown.
    const std::string file = st.file_name;
    const int format = st.format_number;
    const bool command_line = st.command_line_mode;
    reinitialisation(s);
    st.file_name = file, st.format_number = format, st.command_line_mode = command_line;
    // The dimensions read again may be smaller than the file.
    const int points = int(d.x[0].size());
    if (m > st.Max_Patterns || points > st.Max_Points)
        Remake_Module(s, std::max(int(m), st.Max_Patterns), std::max(points, st.Max_Points));
    Fill_Detectors(s, d);
}

void read_tz1(Session& s, int& detectors) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    static const char* const texts[12] = {" line #1",
                                          " line #2",
                                          " line #3",
                                          " line #4: detectors efficiency",
                                          " line #5: detectors shift",
                                          " line #6: alpha1 divergency",
                                          " line #7: monitor",
                                          " line #8: omega",
                                          " line #9: sample temperature",
                                          " line #10: sample owner",
                                          " line #11: separator",
                                          " line 12: 2Theta_#1"};
    for (std::size_t k = 0; k < 12; ++k)
        if (k >= L.size()) return (void)u.Error(s, texts[k], k);
    double wavelength = 0;
    bool has_wavelength = false;
    if (const std::size_t c = L[1].find("lambda :"); c != std::string::npos) {
        const std::size_t colon = L[1].find(':');
        if (!First_Value(L[1].substr(colon + 1), wavelength)) return (void)u.Error(s, texts[1], 1);
        has_wavelength = true;
    }
    std::vector<double> shifts;
    std::size_t at = 4;
    const std::vector<std::string> line5{L[4]};
    at = 0;
    int n = std::min(detectors, 50);
    if (!Free_Record(line5, at, std::size_t(n), shifts)) {
        at = 0;
        n = 20;
        if (!Free_Record(line5, at, 20, shifts)) return (void)u.Error(s, texts[4], 4);
    }
    detectors = n;
    const int room = st.Max_Patterns < 50 ? 5000 : st.Max_Points;
    Detectors d;
    d.x.resize(std::size_t(n)), d.y.resize(std::size_t(n));
    std::vector<double> v;
    at = 12;
    // Every step laid out over its lines as the first one: a step cut short
    // would take the counts of the next.
    std::vector<std::size_t> shape;
    std::vector<float> angles;
    bool cut_last = false;
    while (at < L.size()) {
        const std::size_t here = at;
        if (Stripped(L[at]).empty()) {
            ++at;
            continue;
        }
        bool cut = false;
        if (!Shaped_Record(L, at, std::size_t(n) + 2, shape, v, &cut)) {
            // A step cut by the end of the file is the last one, which is
            // never kept (the file may be read while it is measured).
            bool last = !angles.empty() && cut;
            for (std::size_t k = std::min(at, L.size()) + 1; last && k < L.size(); ++k)
                last = Stripped(L[k]).empty();
            if (!last) return (void)u.Error(s, " Error reading a step", at);
            cut_last = true;
            break;
        }
        if (X_Goes_Back(s, u, angles, float(v[0]), here)) return;
        angles.push_back(float(v[0]));
        if (Too_Many_Points(s, u, d.x[0].size(), room, here)) return;
        for (std::size_t k = 0; k < std::size_t(n); ++k) {
            d.x[k].push_back(float(v[0] - shifts[k]));
            d.y[k].push_back(float(v[1 + k]));
        }
    }
    // The last step of the file is not kept.
    if (d.x[0].size() + (cut_last ? 1 : 0) < 2)
        return (void)u.Error(s, " ! Fewer than two steps in the file !", L.size());
    if (!cut_last)
        for (std::size_t k = 0; k < std::size_t(n); ++k) d.x[k].pop_back(), d.y[k].pop_back();
    Room_For(s, 50, 80, 5000);
    if (has_wavelength) st.default_wavelength = wavelength;
    st.npts_read = int(d.x[0].size()) + 1;
    Fill_Detectors(s, d);
}

void read_tz9(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const std::string& file = u.file;
    for (std::size_t k = 0; k < 7; ++k)
        if (k >= L.size()) return (void)u.Error(s, " ", k);
    const int room = st.Max_Patterns < 70 ? 2500 : st.Max_Points;
    Detectors d;
    d.x.resize(70), d.y.resize(70);
    std::vector<double> a, c;
    // The angle and count records of every step laid out over their lines
    // as the first step's: a record cut short would take the next one's
    // values (counts read as angles, a step lost).
    std::vector<std::size_t> angle_shape, count_shape;
    auto blank = [&L](std::size_t k) { return L[k].find_first_not_of(" \t\r") == std::string::npos; };
    auto at_line = [&u](std::size_t k) { return " (line " + std::to_string(u.first_line + int(k)) + ")"; };
    // The step the file ends in (a file read while it is measured) is left
    // out, and said so at its line.
    auto ends_file = [&](std::size_t k) {
        for (std::size_t j = k + 1; j < L.size(); ++j)
            if (!blank(j)) return false;
        return true;
    };
    bool cut_end = false;
    auto leave_out_last = [&](std::size_t k) {
        Box(s, " ! The step the file ends in is not complete: left out" + at_line(k), "Spectrel message: " + file);
        cut_end = true;
    };
    std::size_t at = 7, steps = 0;
    while (at < L.size() && !cut_end) {
        if (blank(at)) {
            ++at;
            continue;
        }
        const std::size_t here = at;
        bool cut = false;
        if (!Shaped_Record(L, at, 9, angle_shape, a, &cut)) {
            if (steps > 0 && cut && (at >= L.size() || ends_file(at))) {
                leave_out_last(std::min(at, L.size() - 1));
                break;
            }
            Reader_Problem(s, "! Problem !" + at_line(at), "Spectrel message: " + file, " => Problem !");
            return (void)u.Error(s, " Error reading the bank angles", at);
        }
        ++steps;
        if (a[2] > 360.0)
            return Reader_Problem(s, "! Erroneous format: 2THETA > 360. !" + at_line(here),
                                  "Spectrel message:" + file,
                                  " => Problem: ! Erroneous format: 2THETA > 360. !" + at_line(here));
        const std::size_t counts_at = at;
        std::vector<std::size_t> shape = count_shape;
        const bool counts_read = Shaped_Record(L, at, 70, shape, c, &cut);
        if (!counts_read && !count_shape.empty() && cut && (at >= L.size() || ends_file(at))) {
            leave_out_last(std::min(at, L.size() - 1));
            break;
        }
        if (!counts_read) {
            // A count that does not read, on a line of the step's counts:
            // reported at its line, the step left out. A count record cut
            // short or running on would shift every later step: refused.
            std::vector<double> w;
            if (count_shape.empty() || at >= L.size() || Free_Values(L[at], w))
                return (void)u.Error(s, " Error reading the counts of a step", at);
            Reader_Problem(s, "! Problem !" + at_line(at), "Spectrel message: " + file,
                           " => Problem !" + at_line(at));
            at = counts_at;
            for (std::size_t lines = 0; at < L.size() && lines < count_shape.size(); ++at)
                if (!blank(at)) ++lines;
            continue;
        }
        count_shape = shape;
        if (Too_Many_Points(s, u, d.x[0].size(), room, here)) return;
        for (int g = 0; g < 7; ++g)
            for (int j = 0; j < 10; ++j) {
                const std::size_t k = std::size_t(10 * g + j);
                d.x[k].push_back(float(a[2 + std::size_t(g)] + 2.0 * j));
                d.y[k].push_back(float(c[k]));
            }
    }
    if (d.x[0].empty()) return (void)u.Error(s, " ! No complete step in the file !", L.size());
    Room_For(s, 70, 75, 2500);
    st.npts_read = int(d.x[0].size());
    Fill_Detectors(s, d);
}

void data_tz5_tz8(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    for (std::size_t k = 0; k < 7; ++k)
        if (k >= L.size()) return (void)u.Error(s, " ", k);
    std::vector<float> y;
    std::vector<double> v;
    const std::vector<Field_Spec> layout = {{3, 0}, {9, 0}, {9, 0}, {9, 0}, {9, 0},
                                            {9, 0}, {9, 0}, {9, 0}, {9, 0}};
    for (std::size_t at = 7; at < L.size();) {
        const std::size_t here = at;
        if (Stripped(L[at]).empty()) {
            ++at;
            continue;
        }
        if (!Fixed_Items(L, at, 9, layout, v)) return (void)u.Error(s, " ", here);
        if (Too_Many_Points(s, u, y.size() + 7, st.Max_Points, here)) return;
        for (std::size_t k = 1; k < 9; ++k) y.push_back(float(v[k]));
    }
    if (y.empty()) return (void)u.Error(s, " ! No count line in the file !", L.size());
    // The start and step from the head of the file, read again.
    std::ifstream again(LTCX_Files::To_Path(u.file), std::ios::binary);
    std::vector<std::string> head;
    for (std::string line; head.size() < 7 && LTCX_Lines::Get_Line(again, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        head.push_back(line);
    }
    double start = st.x_start, step = st.x_step;
    if (y.size() == 400 && head.size() >= 7) {
        double v7 = 0;
        if (!Fixed_Field(head[6], 18, 7, v7)) return (void)u.Error(s, " Error reading the start", 6);
        step = 0.2, start = v7 + 343 - 22300;
    } else if (y.size() == 800 && head.size() >= 6) {
        const std::size_t at = head[5].find("DETEC. MOVE");
        double v6 = 0;
        if (at == std::string::npos || !Fixed_Field(head[5], at + 12, 8, v6))
            return (void)u.Error(s, " Error reading the start", 5);
        step = 0.1, start = v6;
    }
    start *= 0.01;
    st.x_start = start, st.x_step = step;
    st.main_title = std::string(LTCX_Text::Trimmed(L[0]));
    const std::size_t n = y.size();
    Set_Counted_Slot(s, slot, Step_Grid(start, step, n), std::move(y));
    st.x_end = st.X_Of(slot).back();
    st.read_ok = true;
}

void read_tz0(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    std::size_t at = 0;
    while (at < L.size() && !L[at].starts_with("FILE")) ++at;
    if (at >= L.size())
        return Reader_Problem(s, "=> Erroneous format !", "Spectrel message: TZ0 data",
                              " => Erroneous format !");
    for (std::size_t k = 1; k <= 6; ++k)
        if (at + k >= L.size()) return (void)u.Error(s, " ", at + k);
    at += 7;
    std::vector<float> x, y;
    std::vector<double> v;
    std::vector<std::size_t> shape;
    while (at < L.size()) {
        const std::size_t here = at;
        if (Stripped(L[at]).empty()) {
            ++at;
            continue;
        }
        // Every point on the lines the first one took: a line cut to its
        // angle would take the next line's numbers.
        if (!Shaped_Record(L, at, 5, shape, v)) {
            Reader_Problem(s, "! Problem !", "Spectrel message: " + u.file, " => ! Problem !");
            return (void)u.Error(s, " Error reading a point", at);
        }
        if (X_Goes_Back(s, u, x, float(v[0] / 100.0), here)) return;
        if (Too_Many_Points(s, u, x.size(), st.Max_Points, here)) return;
        x.push_back(float(v[0] / 100.0));
        y.push_back(float(v[4]));
    }
    if (x.empty()) return (void)u.Error(s, " ! No point in the file !", L.size());
    st.x_start = x.front(), st.x_end = x.back();
    st.x_step = x.size() > 1 ? (st.x_end - st.x_start) / double(x.size() - 1) : 0.0;
    Set_Counted_Slot(s, slot, std::move(x), std::move(y));
    st.read_ok = true;
}

}  // namespace Spectrel
