// Raw files of the plotters' instrument layouts, written from a list of
// points for the reader tables of layout_files.hpp: the multi-detector and
// scan files of the plotter, its DQL and DMC layouts, XRDML and GSAS
// time-of-flight files. Where a layout holds several detectors, the one
// the table reads back (the last) holds the points.
#pragma once

#include "patterns/tests/layout_files.hpp"

namespace Layout_Files {

// The ESRF multi-analyser file: X, three numbers, three analysers' counts
// (the last one the points), two integers; no header.
inline Written Esrf_Multi(const Points& p) {
    Written w;
    auto row = [](double x, double y) {
        return F("%10.4f", x) + "      3 " + F("%10.3f", 1.5) + "      4" + F(" %10.1f", y + 11) +
               F(" %10.1f", y + 22) + F(" %10.1f", y) + "     5     6";
    };
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], p.y[i]));
    w.first_data = 0, w.last_data = w.lines.size() - 1;
    w.point_lines = true;
    w.surplus_line = row(p.x.back() + (p.x[1] - p.x[0]), p.y.back());
    return w;
}

// TZ1 multi-counter file: 12 head lines (the wavelength on line 2, twenty
// detector shifts of 0 on line 5), then a step a line: the angle, twenty
// counts (the last detector's the points) and a value not kept. The reader
// leaves out the file's last step: one more is written after the points.
inline Written Tz1(const Points& p) {
    Written w;
    w.lines = {"TZ1 synthetic", "  lambda :  2.5200", "line three", "efficiency"};
    std::string shifts;
    for (int k = 0; k < 20; ++k) shifts += " 0.000";
    w.lines.push_back(shifts);
    for (const char* t : {"divergency", "monitor", "omega", "temperature", "owner", "--------", "2Theta_#1"})
        w.lines.push_back(t);
    auto row = [](double x, double y) {
        std::string l = F("%9.3f", x);
        for (int k = 0; k < 19; ++k) l += F(" %7.1f", 1.0 + k);
        return l + F(" %7.1f", y) + "      1";
    };
    w.first_data = w.lines.size();
    const double dx = p.x[1] - p.x[0];
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], p.y[i]));
    w.lines.push_back(row(p.x.back() + dx, p.y.back()));
    w.last_data = w.lines.size() - 1;
    w.point_lines = true, w.swap_x = true;
    w.surplus_line = row(p.x.back() + 2 * dx, p.y.back());
    return w;
}

// TZ9 multi-counter file: 7 head lines, then per step an angle record (an
// integer, a real, the seven bank angles) and 70 counts ten a line. Bank g
// starts at the step's angle + 20 (g - 1); detector 70 (bank 7, place 10)
// holds the points at angle + 138. Six steps put the middle data line on
// an angle record.
inline Written Tz9(const Points& p) {
    Written w;
    w.lines = {"TZ9 synthetic", "two", "three", "four", "five", "six", "seven"};
    w.first_data = w.lines.size();
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        std::string a = I("%5ld", long(i + 1)) + F(" %8.3f", 1000.0);
        for (int g = 0; g < 7; ++g) a += F(" %8.3f", p.x[i] - 138 + 20 * g);
        w.lines.push_back(a);
        for (int r = 0; r < 7; ++r) {
            std::string l;
            for (int k = 0; k < 10; ++k) l += F(" %7.1f", r == 6 && k == 9 ? p.y[i] : 2.0 + k);
            w.lines.push_back(l);
        }
    }
    w.last_data = w.lines.size() - 1;
    w.surplus_line = w.lines.back();
    return w;
}

// TZ0 file: lines up to "FILE", six more, then a point a line: the angle in
// hundredths of a degree, three integers not kept, the count.
inline Written Tz0(const Points& p) {
    Written w;
    w.lines = {"TZ0 synthetic", "FILE tz0.001", "one", "two", "three", "four", "five", "six"};
    auto row = [](double x, double y) { return F("%8.0f", 100 * x) + "    1    2    3" + F(" %10.1f", y); };
    w.first_data = w.lines.size();
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], p.y[i]));
    w.last_data = w.lines.size() - 1;
    w.point_lines = true;
    w.surplus_line = row(p.x.back() + (p.x[1] - p.x[0]), p.y.back());
    return w;
}

// A TZA scan file of one angular scan (kind 1): the block's eight lines
// (the point count on line 3), then a point a line: four integers (the
// first the angle in hundredths of a degree) and the count.
inline Written Tza(const Points& p) {
    auto head = [](std::size_t n) {
        return std::vector<std::string>{"FILE synthetic.001", "scan of 2theta", I("%6ld", long(n)), "not used",
                                        "Scan kind:1", "not used", "not used", "   0   0   0   0   1.0   0.0   0.0"};
    };
    auto row = [](double x, double y) { return F("%6.0f", 100 * x) + "     0     0     0" + F(" %10.1f", y); };
    Written w;
    w.lines = head(p.x.size());
    w.first_data = w.lines.size();
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], p.y[i]));
    w.last_data = w.lines.size() - 1;
    w.count_lines = {2};
    w.one_less = head(p.x.size() - 1);
    for (std::size_t i = 0; i < p.x.size(); ++i) w.one_less.push_back(row(p.x[i], p.y[i]));
    w.surplus_line = row(p.x.back() + (p.x[1] - p.x[0]), p.y.back());
    return w;
}

// BAXS DQL: the Alpha1 line, [Data], a heading, "angle,count,deviation".
inline Written Dql(const Points& p) {
    Written w;
    w.lines = {"[Header]", "Alpha1=1.54056", "[Data]", "Angle,Counts,ESD"};
    auto row = [](double x, double y, double s) { return F("%.4f", x) + "," + F("%.1f", y) + "," + F("%.2f", s); };
    w.first_data = w.lines.size();
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], p.y[i], p.s[i]));
    w.last_data = w.lines.size() - 1;
    w.point_lines = true, w.free = false;
    w.surplus_line = row(p.x.back() + (p.x[1] - p.x[0]), p.y.back(), p.s.back());
    return w;
}

// DMC without its block of standard deviations: title, a line, the grid,
// ten counts a line.
inline Written Dmc_Counts_Only(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{"DMC synthetic", "second line",
                                            F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b)};
        },
        [&p](std::size_t n) { return Rows(n, 10, [&p](std::size_t k) { return F("%8.1f", p.y[k]); }); }, false, {2},
        2);
}

// XRDML: the wavelengths, the scan's positions, the counting time and one
// line of intensities; `start` and `end` as written (the grid's ends by
// default).
inline std::vector<std::string> Xrdml_Lines(const Points& p, std::string start = "", std::string end = "",
                                            std::string counts = "") {
    if (start.empty()) start = F("%.4f", p.x.front());
    if (end.empty()) end = F("%.4f", p.x.back());
    if (counts.empty())
        for (std::size_t i = 0; i < p.y.size(); ++i) counts += (i ? " " : "") + F("%.1f", p.y[i]);
    return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.0\" status=\"Completed\">",
            "<xrdMeasurement measurementType=\"Scan\" status=\"Completed\">",
            "<usedWavelength intended=\"K-Alpha 1\">",
            "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>",
            "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>",
            "<kBeta unit=\"Angstrom\">1.3922500</kBeta>",
            "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>",
            "</usedWavelength>",
            "<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">",
            "<dataPoints>",
            "<positions axis=\"2Theta\" unit=\"deg\">",
            "<startPosition>" + start + "</startPosition>",
            "<endPosition>" + end + "</endPosition>",
            "</positions>",
            "<commonCountingTime unit=\"seconds\">1.00</commonCountingTime>",
            "<intensities unit=\"counts\">" + counts + "</intensities>",
            "</dataPoints>",
            "</scan>",
            "</xrdMeasurement>",
            "</xrdMeasurements>"};
}
inline constexpr std::size_t Xrdml_Start_Line = 13, Xrdml_End_Line = 14, Xrdml_Counts_Line = 17;  // from 1

// The damages of an XRDML file, and the line a refusal names (0: read as
// written).
struct Xrdml_Case {
    const char* name;
    std::string text;
    int line;
};
inline std::vector<Xrdml_Case> Xrdml_Cases(const Points& p) {
    std::vector<Xrdml_Case> c;
    const auto clean = Xrdml_Lines(p);
    c.push_back({"clean", Joined(clean), 0});
    c.push_back({"CR LF", Joined(clean, "\r\n"), 0});
    c.push_back({"no final newline", Joined(clean, "\n", false), 0});
    std::string counts;
    for (std::size_t i = 0; i < p.y.size(); ++i) counts += (i ? " " : "") + F("%.1f", p.y[i]);
    std::string comma = counts;
    comma[comma.find('.', comma.size() / 2)] = ',';
    c.push_back({"decimal comma", Joined(Xrdml_Lines(p, "", "", comma)), int(Xrdml_Counts_Line)});
    c.push_back({"a word among the counts", Joined(Xrdml_Lines(p, "", "", counts + " x12")), int(Xrdml_Counts_Line)});
    c.push_back({"end equal to start", Joined(Xrdml_Lines(p, "", F("%.4f", p.x.front()))), int(Xrdml_End_Line)});
    c.push_back({"end below start", Joined(Xrdml_Lines(p, F("%.4f", p.x.back()), F("%.4f", p.x.front()))),
                 int(Xrdml_End_Line)});
    auto cut = clean;
    cut[Xrdml_Counts_Line - 1].resize(cut[Xrdml_Counts_Line - 1].size() / 2);
    c.push_back({"file cut inside its intensities", Joined(std::vector<std::string>(cut.begin(), cut.begin() + Xrdml_Counts_Line), "\n", false),
                 int(Xrdml_Counts_Line)});
    auto after = clean;
    after[Xrdml_Counts_Line - 1] += " 12.5";
    c.push_back({"a value after the list", Joined(after), int(Xrdml_Counts_Line)});
    return c;
}

// GSAS time-of-flight, constant step in microseconds (STD records of ten
// counts in F8): a title, the BANK line.
inline Written Gsas_Tof(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double, std::size_t count) {
            const std::size_t records = (count + 9) / 10;
            return std::vector<std::string>{"GSAS TOF synthetic", "BANK 1 " + I("%ld", long(count)) + " " +
                                                                      I("%ld", long(records)) + " CONST " +
                                                                      F("%.2f", a) + " " + F("%.2f", s) + " 0 0 STD"};
        },
        [&p](std::size_t n) { return Rows(n, 10, [&p](std::size_t k) { return F("%8.1f", p.y[k]); }); }, false, {1},
        1);
}

}  // namespace Layout_Files
