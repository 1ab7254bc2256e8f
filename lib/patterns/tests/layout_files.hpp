// Pattern files written from a list of points in the layouts the suite's
// readers take, clean or with one damage, each with the lines a reader may
// name when it refuses the damage. The plotters' reader tables read them
// through their own roads and hold every result against the points.
#pragma once

#include <cctype>
#include <cmath>
#include <tuple>
#include <cstdio>
#include <string>
#include <vector>
#include "math/ascii.hpp"

namespace Layout_Files {

// The points: x on a grid of a step exact in binary, y and sigma of one
// decimal, all exact as single-precision values.
struct Points {
    std::vector<double> x, y, s;
};
inline Points Grid_Points(int n, double x0 = 10.0, double dx = 0.25, double y0 = 100.5) {
    Points p;
    for (int i = 0; i < n; ++i) p.x.push_back(x0 + dx * i), p.y.push_back(y0 + 7.0 * i), p.s.push_back(3.5 + 0.25 * i);
    return p;
}

enum class Damage {
    None,
    Blank_Line,          // a blank line before the middle data line
    Surplus_Last,        // one value more at the end of the last data line
    Surplus_After,       // one data line more after the last one
    Cut_Record,          // the middle data line cut short
    Decreasing_X,        // two points swapped, or a scan that runs down
    Count_Off_By_One,    // a header that announces one point less
    Decimal_Comma,       // a value of the middle data line with a decimal comma
    Crlf,                // CR LF line ends
    Bom,                 // a UTF-8 byte-order mark
    No_Final_Newline,    // the last line without its newline
    Tabs,                // the values of the data lines apart by tabs
    Lone_Cr,             // lone CR line ends (an old Mac file)
    D_Exponents,         // the reals of free data lines with a Fortran d exponent
};
inline const char* Name(Damage d) {
    static const char* const names[] = {"clean", "blank line", "surplus in the last record", "surplus after it",
                                        "cut record", "decreasing x", "count off by one", "decimal comma",
                                        "CR LF", "byte-order mark", "no final newline", "tabs",
                                        "lone CR", "d exponents"};
    return names[int(d)];
}
inline constexpr Damage All_Damages[] = {
    Damage::None,          Damage::Blank_Line,       Damage::Surplus_Last,  Damage::Surplus_After,
    Damage::Cut_Record,    Damage::Decreasing_X,     Damage::Count_Off_By_One, Damage::Decimal_Comma,
    Damage::Crlf,          Damage::Bom,              Damage::No_Final_Newline, Damage::Tabs,
    Damage::Lone_Cr,       Damage::D_Exponents};

// What a layout writer gives: the lines, where the data lines are, and how
// the layout takes each damage.
struct Written {
    std::vector<std::string> lines;
    std::size_t first_data = 0, last_data = 0;  // indices into lines
    bool free = true;      // values apart by blanks: a blank line, tabs read
    bool fortran_numbers = true;  // numbers as Fortran writes them, d exponents too (a CIF's are not)
    bool point_lines = false;  // one point a line with its x: a line more is a point more
    bool swap_x = false;       // x on every line: two of them swapped make x go back
    std::vector<std::size_t> count_lines;  // the lines that tell the count (none: not counted)
    // A surplus line, and the writers of the damages the layout writes its
    // own way (an empty text: the layout has no such damage).
    std::string surplus_line;
    std::size_t surplus_index = 0;  // where it goes (0: after the last data line)
    std::vector<std::string> descending, one_less;  // the whole file again
    std::size_t descending_line = 0;                // the line a reader names
};

// A file with one damage and what it must give: the points read, or a
// refusal at one of the lines (from 1), or either (a damage that loses
// nothing may be read exactly as written).
enum class Expect { Read, Refuse, Either };
struct Case {
    std::string text;
    Expect expect = Expect::Read;
    Points points;
    std::vector<int> lines;  // a refusal may name any of them
    bool applies = true;     // false: the layout has no such damage
};

inline std::string Joined(const std::vector<std::string>& lines, const char* end = "\n", bool final = true) {
    std::string t;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        t += lines[i];
        if (i + 1 < lines.size() || final) t += end;
    }
    return t;
}

inline std::string Tabbed(const std::string& line) {
    std::string t;
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return line;
    for (; i < line.size(); ++i) {
        if (line[i] == ' ') {
            while (i + 1 < line.size() && line[i + 1] == ' ') ++i;
            if (i + 1 < line.size()) t += '\t';
        } else {
            t += line[i];
        }
    }
    return t;
}

// The damage applied to what the layout wrote; `points` are the points
// written (a layout that drops some by its rule gives the kept ones).
inline Case Damaged(const Written& w, const Points& points, Damage d) {
    Case c;
    c.points = points;
    std::vector<std::string> L = w.lines;
    const std::size_t mid = (w.first_data + w.last_data + 1) / 2;
    const int eof = int(L.size()) + 1;
    auto refuse = [&c](std::vector<int> at, Expect e = Expect::Refuse) {
        c.expect = e;
        c.lines = std::move(at);
    };
    switch (d) {
        case Damage::None:
        case Damage::Crlf:
        case Damage::Lone_Cr:
        case Damage::Bom:
        case Damage::No_Final_Newline: break;
        case Damage::Blank_Line:
            L.insert(L.begin() + std::ptrdiff_t(mid), std::string());
            // A reader may meet it at the line after it (a record that
            // ended there, the next one beginning).
            if (!w.free) refuse({int(mid) + 1, int(mid) + 2}, Expect::Either);
            break;
        case Damage::Surplus_Last: {
            // One value more, in the width of the line's last field.
            std::string& l = L[w.last_data];
            const std::size_t b = l.find_last_of(' ');
            const std::size_t width = b == std::string::npos ? l.size() : l.size() - b;
            std::string value = "12.5";
            l += std::string(width > value.size() ? width - value.size() : 1, ' ') + value;
            std::vector<int> at{int(w.last_data) + 1};
            for (std::size_t k : w.count_lines) at.push_back(int(k) + 1);
            refuse(at);
            break;
        }
        case Damage::Surplus_After: {
            const std::size_t at = w.surplus_index ? w.surplus_index : w.last_data + 1;
            L.insert(L.begin() + std::ptrdiff_t(at), w.surplus_line);
            if (w.point_lines) {
                // One point more: its x a step on, its y and sigma those written.
                const double dx = points.x.size() > 1 ? points.x[1] - points.x[0] : 1.0;
                c.points.x.push_back(points.x.back() + dx);
                c.points.y.push_back(points.y.back());
                c.points.s.push_back(points.s.back());
            } else {
                std::vector<int> lines{int(at) + 1, int(at) + 2};
                for (std::size_t k : w.count_lines) lines.push_back(int(k) + 1);
                refuse(lines);
            }
            break;
        }
        case Damage::Cut_Record: {
            std::string& l = L[mid];
            // Cut after the first half of its values (at a blank for free
            // layouts, inside a field for fixed ones).
            std::size_t at = l.size() / 2;
            if (w.free) {
                at = l.find_last_not_of(' ', at);
                at = l.find_last_of(' ', at);
                if (at == std::string::npos) at = l.size() / 2;
            }
            l.resize(at);
            std::vector<int> lines{int(mid) + 1};
            // A reader of free values meets the cut at the end of the file.
            if (!w.point_lines) lines.push_back(int(w.last_data) + 1), lines.push_back(eof - 1), lines.push_back(eof);
            for (std::size_t k : w.count_lines) lines.push_back(int(k) + 1);
            refuse(lines);
            break;
        }
        case Damage::Decreasing_X:
            if (w.point_lines || w.swap_x) {
                // The x of the middle point and the one after it swapped.
                std::string& a = L[mid];
                std::string& b = L[mid + 1];
                const std::size_t ea = a.find_first_not_of(' '), eb = b.find_first_not_of(' ');
                const std::size_t ka = a.find_first_of(" ,", ea), kb = b.find_first_of(" ,", eb);
                const std::string xa = a.substr(0, ka), xb = b.substr(0, kb);
                a = xb + a.substr(ka), b = xa + b.substr(kb);
                refuse({int(mid) + 2});
            } else if (!w.descending.empty()) {
                L = w.descending;
                refuse({int(w.descending_line) + 1});
            } else {
                c.applies = false;
            }
            break;
        case Damage::Count_Off_By_One: {
            if (w.one_less.empty()) {
                c.applies = false;
                break;
            }
            L = w.one_less;
            std::vector<int> at;
            for (std::size_t k : w.count_lines) at.push_back(int(k) + 1);
            for (std::size_t k = w.first_data; k <= w.last_data + 1; ++k) at.push_back(int(k) + 1);
            refuse(at);
            break;
        }
        case Damage::Decimal_Comma: {
            std::string& l = L[mid];
            for (std::size_t k = 1; k + 1 < l.size(); ++k)
                if (l[k] == '.' && LTCX_Ascii::Is_Digit(l[k - 1]) && LTCX_Ascii::Is_Digit(l[k + 1])) {
                    l[k] = ',';
                    break;
                }
            refuse({int(mid) + 1});
            break;
        }
        case Damage::Tabs: {
            std::vector<int> at;
            for (std::size_t k = w.first_data; k <= w.last_data; ++k) L[k] = Tabbed(L[k]), at.push_back(int(k) + 1);
            if (!w.free) refuse(at, Expect::Either);
            break;
        }
        case Damage::D_Exponents: {
            // "12.5" as "12.5d+00": the same value, written as Fortran writes
            // a double; only where values stand apart by blanks.
            if (!w.free || !w.fortran_numbers) {
                c.applies = false;
                break;
            }
            for (std::size_t k = w.first_data; k <= w.last_data; ++k) {
                std::string out;
                const std::string& l = L[k];
                for (std::size_t i = 0; i < l.size();) {
                    const std::size_t e = std::min(l.find_first_of(" ,\t", i), l.size());
                    const std::string word = l.substr(i, e - i);
                    out += word;
                    if (word.find('.') != std::string::npos && word.find_first_of("eEdD") == std::string::npos &&
                        LTCX_Ascii::Is_Digit(word.back()))
                        out += "d+00";
                    if (e < l.size()) out += l[e];
                    i = e + 1;
                }
                L[k] = out;
            }
            break;
        }
    }
    c.text = Joined(L, d == Damage::Crlf ? "\r\n" : d == Damage::Lone_Cr ? "\r" : "\n",
                    d != Damage::No_Final_Newline);
    if (d == Damage::Bom) c.text = "\xEF\xBB\xBF" + c.text;
    return c;
}

// ---------------------------------------------------------------- layouts

inline std::string F(const char* format, double v) {
    char t[64];
    std::snprintf(t, sizeof t, format, v);
    return t;
}
inline std::string I(const char* format, long v) {
    char t[64];
    std::snprintf(t, sizeof t, format, v);
    return t;
}

// Values `per_line` a line, each written by `field`.
template <class Field>
std::vector<std::string> Rows(std::size_t n, std::size_t per_line, Field field) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < n; i += per_line) {
        std::string l;
        for (std::size_t k = i; k < std::min(n, i + per_line); ++k) l += field(k);
        rows.push_back(l);
    }
    return rows;
}

// A step-scan layout: head lines, then blocks of rows; `head(start, step,
// end, count)` writes the head for a grid of `count` points.
template <class Head, class Body>
Written Step_Scan(const Points& p, Head head, Body body, bool free, std::vector<std::size_t> count_lines,
                  std::size_t grid_line, std::vector<std::string> tail = {}) {
    const std::size_t n = p.x.size();
    const double x0 = p.x.front(), dx = p.x[1] - p.x[0], x1 = p.x.back();
    Written w;
    w.free = free;
    w.count_lines = count_lines;
    auto whole = [&](double a, double step, double b, std::size_t count, std::size_t points) {
        std::vector<std::string> L = head(a, step, b, count);
        const std::size_t first = L.size();
        for (const std::string& r : body(points)) L.push_back(r);
        const std::size_t last = L.size() - 1;
        for (const std::string& t : tail) L.push_back(t);
        return std::tuple(L, first, last);
    };
    auto [L, first, last] = whole(x0, dx, x1, n, n);
    w.lines = L, w.first_data = first, w.last_data = last;
    w.descending = std::get<0>(whole(x1, -dx, x0, n, n));
    w.descending_line = grid_line;
    w.one_less = std::get<0>(whole(x0, dx, x1 - dx, n - 1, n));
    // A row more: the last data row again.
    w.surplus_line = w.lines[w.last_data];
    return w;
}

// Free X Y sigma columns after a comment line.
inline Written Xy_Columns(const Points& p) {
    Written w;
    w.lines.push_back("! synthetic pattern");
    w.first_data = 1;
    for (std::size_t i = 0; i < p.x.size(); ++i)
        w.lines.push_back(F("%10.5f", p.x[i]) + F(" %11.4f", p.y[i]) + F(" %9.4f", p.s[i]));
    w.last_data = w.lines.size() - 1;
    w.point_lines = true;
    const double dx = p.x[1] - p.x[0];
    w.surplus_line = F("%10.5f", p.x.back() + dx) + F(" %11.4f", p.y.back()) + F(" %9.4f", p.s.back());
    return w;
}

// INSTRM 0: "start step end title", then the counts ten a line, free.
inline Written Free_Format(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b) + "  synthetic"};
        },
        [&p](std::size_t n) { return Rows(n, 10, [&p](std::size_t k) { return F(" %7.1f", p.y[k]); }); }, true, {0},
        0);
}

// INSTRM 1: the grid, then ten (I2,F6) pairs a line: a cell count and a count.
inline Written Old_Vr1(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b)};
        },
        [&p](std::size_t n) { return Rows(n, 10, [&p](std::size_t k) { return " 2" + F("%6.1f", p.y[k]); }); },
        false, {0}, 0);
}

// INSTRM 3 (VR2): set number, text, numbers, the conditions in fixed
// columns (first angle and step among them), the count, ten (I2,F8) pairs a
// line, then the set number again.
inline Written Vr2(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double, std::size_t count) {
            std::string cond = F("%13.0f", 100000) + F("%9.0f", 0) + " ";
            const double v[10] = {a, 0, 0, 0, 0, 0, s, 300, 0, 295};
            for (double x : v) cond += F("%8.3f", x) + " ";
            return std::vector<std::string>{"    1", " VR2 synthetic", "       1   12345", cond,
                                            I("%4ld", long(count)) + "  points"};
        },
        [&p](std::size_t n) { return Rows(n, 10, [&p](std::size_t k) { return " 2" + F("%8.1f", p.y[k]); }); },
        false, {4}, 3, {I("%10ld", 1)});
}

// INSTRM 4 (NLS): the grid, then lines of ten counts (F8) and of their ten
// standard deviations in turn.
inline Written Nls(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b)};
        },
        [&p](std::size_t n) {
            std::vector<std::string> rows;
            const auto y = Rows(n, 10, [&p](std::size_t k) { return F("%8.1f", p.y[k]); });
            const auto s = Rows(n, 10, [&p](std::size_t k) { return F("%8.2f", p.s[k]); });
            for (std::size_t r = 0; r < y.size(); ++r) rows.push_back(y[r]), rows.push_back(s[r]);
            return rows;
        },
        false, {0}, 0);
}

// INSTRM 5 (TZ5): title, two lines, the count and conditions (I6,F10,F10,
// I5,F10,F10; a sigma flag of 1), the grid, the counts free and their
// standard deviations ten (F8.2) a line.
inline Written Tz5(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t count) {
            return std::vector<std::string>{
                "TZ5 synthetic", "line two", "line three",
                I("%6ld", long(count)) + " " + F("%10.3f", 295) + F("%10.3f", 300) + I("%5ld", 1) +
                    F("%10.1f", 1000) + F("%10.1f", 1000),
                F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b)};
        },
        [&p](std::size_t n) {
            auto rows = Rows(n, 10, [&p](std::size_t k) { return F("%8.1f", p.y[k]); });
            for (const auto& r : Rows(n, 10, [&p](std::size_t k) { return F("%8.2f", p.s[k]); })) rows.push_back(r);
            return rows;
        },
        false, {3, 4}, 4);
}

// INSTRM 8 (DMC, HRPT): title, a line, the grid, ten counts a line (F8) and
// then their standard deviations.
inline Written Dmc(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{"DMC synthetic", "second line",
                                            F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b)};
        },
        [&p](std::size_t n) {
            auto rows = Rows(n, 10, [&p](std::size_t k) { return F("%8.1f", p.y[k]); });
            for (const auto& r : Rows(n, 10, [&p](std::size_t k) { return F("%8.2f", p.s[k]); })) rows.push_back(r);
            return rows;
        },
        false, {2}, 2);
}

// INSTRM 11: four head lines, the grid, five (F6 time, F10 count) pairs a line.
inline Written Variable_Time(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{"variable time synthetic", "two", "three", "four",
                                            F("%10.4f", a) + F("%10.4f", s) + F("%10.4f", b)};
        },
        [&p](std::size_t n) {
            return Rows(n, 5, [&p](std::size_t k) { return F("%6.1f", 1.0) + F("%10.1f", p.y[k]); });
        },
        false, {4}, 4);
}

// INSTRM 6 (VR3, TZ1): title, the step (col. 17), the first angle, the
// monitors, ten (I2,F6) pairs a line, a line the readers leave out, and the
// end line -1000. The points must fill whole lines.
inline Written Vr3(const Points& p) {
    Written w;
    auto head = [](double a, double s) {
        return std::vector<std::string>{"VR3 synthetic", std::string(16, ' ') + F("%8.3f", s), F("%8.3f", a),
                                        F("%8.0f", 1000) + F("%8.0f", 1000)};
    };
    auto body = [&p]() {
        auto rows = Rows(p.x.size(), 10, [&p](std::size_t k) { return " 2" + F("%6.1f", p.y[k]); });
        rows.push_back(Rows(10, 10, [](std::size_t) { return " 1" + F("%6.1f", 9.0); })[0]);
        return rows;
    };
    w.lines = head(p.x.front(), p.x[1] - p.x[0]);
    w.first_data = w.lines.size();
    for (const auto& r : body()) w.lines.push_back(r);
    w.last_data = w.lines.size() - 1;
    w.lines.push_back(" 1 -1000");
    w.free = false;
    // A line more before the end line is ten points more: after it, data.
    w.surplus_line = w.lines[w.last_data];
    w.surplus_index = w.lines.size();
    w.descending = head(p.x.back(), -(p.x[1] - p.x[0]));
    for (const auto& r : body()) w.descending.push_back(r);
    w.descending.push_back(" 1 -1000");
    w.descending_line = 1;
    return w;
}

// Socabim UXD: the keyword lines, _COUNTS, eight counts a line.
inline Written Uxd(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double, std::size_t count) {
            return std::vector<std::string>{"_FILEVERSION = 1", "_SAMPLE = 'synthetic'", "_WL1 = 1.540600",
                                            "_START = " + F("%.6f", a), "_STEPSIZE = " + F("%.6f", s),
                                            "_STEPTIME = 1.000000", "_STEPCOUNT = " + I("%ld", long(count)),
                                            "_COUNTS"};
        },
        [&p](std::size_t n) { return Rows(n, 8, [&p](std::size_t k) { return F(" %8.1f", p.y[k]); }); }, true, {6},
        4);
}

// GSAS, ESD records: a title, the BANK line (centidegrees), five
// (F8 value, F8 deviation) pairs a line.
inline Written Gsas_Esd(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double, std::size_t count) {
            const std::size_t records = (count + 4) / 5;
            return std::vector<std::string>{
                "GSAS synthetic", "BANK 1 " + I("%ld", long(count)) + " " + I("%ld", long(records)) + " CONST " +
                                      F("%.2f", 100 * a) + " " + F("%.2f", 100 * s) + " 0 0 ESD"};
        },
        [&p](std::size_t n) {
            return Rows(n, 5, [&p](std::size_t k) { return F("%8.1f", p.y[k]) + F("%8.2f", p.s[k]); });
        },
        false, {1}, 1);
}

// PANalytical JCAMP: "##" keyword lines, then rows of five counts in
// fields of 11 after the angle of the first one in 10, and "## END=".
inline Written Jcamp(const Points& p) {
    const double x0 = p.x.front(), dx = p.x[1] - p.x[0];
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t count) {
            return std::vector<std::string>{"JCAMP synthetic", "##$WAVELENGTH ALPHA1= 1.54060",
                                            "## FIRSTX= " + F("%.4f", a), "## LASTX= " + F("%.4f", b),
                                            "## DELTAX= " + F("%.4f", s), "## NPOINTS= " + I("%ld", long(count)),
                                            "## XYDATA= X++<Y..Y>"};
        },
        [&p, x0, dx](std::size_t n) {
            std::vector<std::string> rows;
            for (std::size_t i = 0; i < n; i += 5) {
                std::string l = F("%10.4f", x0 + dx * double(i));
                for (std::size_t k = i; k < std::min(n, i + 5); ++k) l += F("%11.3f", p.y[k]);
                rows.push_back(l);
            }
            return rows;
        },
        false, {5}, 4, {"## END="});
}

// PANalytical CSV: keyword lines, [Scan points], a heading, "angle,count".
inline Written Panalytical_Csv(const Points& p) {
    Written w;
    w.free = false, w.swap_x = true;
    auto head = [](double a, double b, std::size_t n) {
        return std::vector<std::string>{"[Measurement conditions]", "Title 1,synthetic", "K-Alpha1 wavelength,1.540598",
                                        "Data angle range," + F("%.4f", a) + "," + F("%.4f", b),
                                        "Scan step size,0.2500", "No. of points," + I("%ld", long(n)),
                                        "[Scan points]", "Angle,Intensity"};
    };
    auto body = [&p](std::vector<std::string>& L) {
        for (std::size_t i = 0; i < p.x.size(); ++i) L.push_back(F("%.4f", p.x[i]) + "," + F("%.1f", p.y[i]));
    };
    w.lines = head(p.x.front(), p.x.back(), p.x.size());
    w.first_data = w.lines.size();
    body(w.lines);
    w.last_data = w.lines.size() - 1;
    w.count_lines = {5};
    w.one_less = head(p.x.front(), p.x.back(), p.x.size() - 1);
    body(w.one_less);
    w.surplus_line = F("%.4f", p.x.back() + (p.x[1] - p.x[0])) + "," + F("%.1f", p.y.back());
    return w;
}

// PANalytical UDF: keyword lines ending ",/", RawScan, eight counts a line
// in fields of 8 columns, each closed by a comma (the last by "/").
inline Written Panalytical_Udf(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{"SampleIdent,synthetic ,/", "DataAngleRange," + F("%8.4f", a) + "," +
                                                                            F("%8.4f", b) + ",/",
                                            "ScanStepSize," + F("%7.4f", s) + ",/", "RawScan"};
        },
        [&p](std::size_t n) {
            auto rows = Rows(n, 8, [&p](std::size_t k) { return F("%8.1f", p.y[k]) + ","; });
            rows.back().back() = '/';
            return rows;
        },
        false, {1, 2}, 2);
}

// XY columns after the XYDATA head of the library's writer (five lines of
// title, conditions, file, temperatures and INTER, then comments).
inline Written Xydata(const Points& p) {
    Written w = Xy_Columns(p);
    const std::vector<std::string> head = {"XYDATA", "TITLE synthetic", "COND: xrays-2theta-xy", "FILE: xy.xys",
                                           "TEMP   295.000   295.000",
                                           "INTER   1.0000  1.0000  0 0.00000 <- internal multipliers"};
    w.lines.insert(w.lines.begin(), head.begin(), head.end());
    w.first_data += head.size(), w.last_data += head.size();
    return w;
}

// CPI: a comment, 2theta first, last and step, the target, the wavelength,
// SCANDATA, then one count a line.
inline Written Cpi(const Points& p) {
    Written w = Step_Scan(
        p, [](double a, double s, double b, std::size_t) {
            return std::vector<std::string>{"SIETRONICS XRD SCAN", F("%.4f", a), F("%.4f", b), F("%.4f", s), "Cu",
                                            "1.540600", "SCANDATA"};
        },
        [&p](std::size_t n) { return Rows(n, 1, [&p](std::size_t k) { return F("%8.1f", p.y[k]); }); }, true,
        {1, 2, 3}, 2);
    return w;
}

// Rigaku ASC: "*KEY<tab>= value" lines, rows of four counts apart by a
// comma and a blank, *END.
inline Written Rigaku_Asc(const Points& p) {
    return Step_Scan(
        p, [](double a, double s, double b, std::size_t count) {
            return std::vector<std::string>{"*TYPE\t=  Raw", "*SAMPLE\t=  synthetic", "*WAVE_LENGTH1\t=  1.54056",
                                            "*START\t=  " + F("%.4f", a), "*STOP\t=  " + F("%.4f", b),
                                            "*STEP\t=  " + F("%.4f", s), "*COUNT\t=  " + I("%ld", long(count))};
        },
        [&p](std::size_t n) {
            return Rows(n, 4, [&p, n](std::size_t k) { return F("%8.1f", p.y[k]) + (k + 1 < n && k % 4 != 3 ? "," : ""); });
        },
        true, {6}, 5, {"*END"});
}

// A powder CIF profile: the block's items, then the loop of 2theta,
// observed (with its deviation), calculated and background intensities.
inline Written Powder_Cif(const Points& p) {
    Written w;
    w.free = true, w.swap_x = true, w.fortran_numbers = false;
    auto head = [](std::size_t n) {
        return std::vector<std::string>{"data_synthetic", "_pd_block_id synthetic", "_diffrn_radiation_probe x-ray",
                                        "_pd_proc_number_of_points " + I("%ld", long(n)),
                                        "_pd_meas_units_of_intensity counts", "_pd_proc_ls_prof_R_factor 0.1",
                                        "_pd_proc_ls_prof_wR_factor 0.1", "loop_", "_pd_proc_2theta_corrected",
                                        "_pd_proc_intensity_total", "_pd_calc_intensity_total",
                                        "_pd_proc_intensity_bkg_calc"};
    };
    auto row = [](double x, double y) { return F("%10.4f", x) + F("%10.1f", y) + "(3)" + F("%10.1f", y) + F("%8.1f", 50.0); };
    w.lines = head(p.x.size());
    w.first_data = w.lines.size();
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], p.y[i]));
    w.last_data = w.lines.size() - 1;
    w.count_lines = {3};
    w.one_less = head(p.x.size() - 1);
    for (std::size_t i = 0; i < p.x.size(); ++i) w.one_less.push_back(row(p.x[i], p.y[i]));
    w.surplus_line = row(p.x.back() + (p.x[1] - p.x[0]), p.y.back());
    return w;
}

// The ISIS multi-bank layout: a title, the heading (a temperature, fac_y
// 1), then banks of (x, y, sigma) lines, each after its BANK line.
inline Written Isis_Banks(const std::vector<Points>& banks) {
    Written w;
    w.lines = {"ISIS synthetic", "TSAMP 295.0", "fac_y 1.0"};
    for (std::size_t b = 0; b < banks.size(); ++b) {
        w.lines.push_back("BANK " + I("%ld", long(b + 1)));
        if (b + 1 == banks.size()) w.first_data = w.lines.size();
        const Points& p = banks[b];
        for (std::size_t i = 0; i < p.x.size(); ++i)
            w.lines.push_back(F("%12.3f", p.x[i]) + F(" %11.4f", p.y[i]) + F(" %9.4f", p.s[i]));
    }
    w.last_data = w.lines.size() - 1;
    w.point_lines = true;
    const Points& p = banks.back();
    w.surplus_line = F("%12.3f", p.x.back() + (p.x[1] - p.x[0])) + F(" %11.4f", p.y.back()) + F(" %9.4f", p.s.back());
    return w;
}

}  // namespace Layout_Files
