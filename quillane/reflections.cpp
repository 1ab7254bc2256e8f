// The reflection-file readers of the eleven layouts, the ordering by 2theta
// and the description of the layout in the listing.
#include "crystal/reflections.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "math/data_lines.hpp"
#include "math/degrees.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "math/tolerance_predicates.hpp"
#include "quillane/quillane.hpp"
#include "math/line_ends.hpp"

namespace Quillane {

using LTCX_Format::Fmt_F;
using LTCX_Format::Read_Formatted;

bool Needs_Cell(int t) { return t == 0 || t == 1 || t == 2 || t == 7 || t == 8 || t == 10; }
bool Needs_Wave(int t) { return t == 0 || t == 1 || t == 2 || t == 8 || t == 10; }

namespace {

bool Get_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool Whole(const Vec3<float>& h) { return LTCX_Math_General::Zbelongv(h); }

// Whether the line reads in the format, into copies of the items.
template <class... T>
bool Reads_As(const std::string& line, std::string_view format, T... items) {
    std::string error;
    return Read_Formatted(line, format, error, items...);
}

// Without a cell, the largest index a crystal can diffract: a 1000 A edge
// seen with 0.02 A (electrons) reaches 100000.
constexpr float Max_Index_Without_Cell = 100000.0f;
// With a cell and no wavelength, the shortest one of the instruments read.
constexpr float Shortest_Wavelength = 0.01f;

struct Reader {
    Quillane_State& st;
    const std::string& name;
    int line_no = 0;
    bool unended = false;  // the line read is the last of a file that ends without a line end
    bool Next(std::istream& in, std::string& line) {
        if (!Get_Line(in, line)) return false;
        unended = in.eof();
        ++line_no;
        return true;
    }
    // A line that cannot be read ends the reflections. When a later line
    // reads as a reflection again, the line was a damaged one in the middle
    // of the data, and ending there would drop the rest of the file unseen:
    // the run stops at it. A trailer of text ends the list as before.
    // So is a last line that holds most of a record (three numbers or more:
    // "   nan  -1   2    1.32    1.50"), a reflection with a damaged value;
    // a trailer of text is said with its line, so that no line is left out
    // unseen.
    template <class Reads>
    void Refuse_Damaged(std::istream& in, const std::string& bad, Reads reads) {
        int numbers = 0;
        LTCX_Lines::Text_List words(bad);
        double value = 0;
        for (std::string_view w; words.Next_Word(w);) numbers += LTCX_Lines::List_Value(w, value) ? 1 : 0;
        if (numbers >= 3 || LTCX_Lines::Data_Follow(in, reads)) Damaged(bad);
        *st.Console << " => The reflections of " << name << " end at line " << line_no
                    << ", which does not read as one: " << bad.substr(0, 80) << '\n';
    }
    // A record cut short before its `required` fields (or those of the
    // file's first record) end, a value left out, or a number run over its
    // columns, would read in pieces as some other reflection. One layout
    // per file.
    static constexpr int All_Fields = 99;
    std::unique_ptr<LTCX_Format::Record_Check> record_check = nullptr;
    // `most`: the fields that every record gives when the first does.
    void Check_Record(const std::string& line, std::string_view format, int required, int most) {
        if (!record_check) record_check = std::make_unique<LTCX_Format::Record_Check>(format, required, most);
        if (const std::string damage = (*record_check)(line, unended); !damage.empty()) Damaged(line, damage);
    }
    [[noreturn]] void Damaged(const std::string& bad, const std::string& why = {}) {
        Stop(st, " => Error reading a reflection (" + name + ", line " + std::to_string(line_no) + "): " +
                     (why.empty() ? std::string() : why + ": ") + bad.substr(0, 80));
    }
    // The end record of a list (0 0 0 of SHELX, numor 0 of RDXF, which a
    // blank line reads as) followed by lines: they are not read, and the
    // count of them is said.
    void End_Record(std::istream& in, const std::string& line, const char* end = "the end record 0 0 0") {
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        const int at = line_no;
        int after = 0;
        for (std::string rest; Get_Line(in, rest);)
            if (rest.find_first_not_of(" \t") != std::string::npos) ++after;
        if (after == 0) return;
        *st.Console << " => The reflections of " << name << " end at line " << at
                    << (blank ? ", a blank line (read as " + std::string(end) + ")" : ", " + std::string(end)) << ": "
                    << after << " line" << (after == 1 ? "" : "s") << " after it not read\n";
    }
    // Indices that no cell can diffract stop the run where they are read:
    // sin(theta)/lambda above 1/lambda, or beyond any cell when none is given.
    void Check(const Vec3<float>& h, float lambda = 0.0f) const {
        const Reduction_Job& job = st.Job;
        const auto where = [&] {
            return " (" + name + ", line " + std::to_string(line_no) + ")";
        };
        const std::string hkl = Fmt_F(h[0], 12, 3) + Fmt_F(h[1], 12, 3) + Fmt_F(h[2], 12, 3);
        for (float x : h)
            if (!std::isfinite(x) || std::fabs(x) > Max_Index_Without_Cell)
                Stop(st, " => Reflection indices beyond what a crystal can diffract:" + hkl + where() +
                             ", at most " + Fmt_F(Max_Index_Without_Cell, 8, 0) + " each");
        if (!job.Cell_Given) return;
        if (!(lambda > 0.0f)) lambda = job.Wave_Given && job.Wavelength > 0.0f ? job.Wavelength : Shortest_Wavelength;
        const float s = LTCX_Reflections_Utilities::Hs_R(h, job.Cell);
        if (!(s <= 1.0001f / lambda)) {
            // The indices may be sound and the cell, wavelength or layout
            // of the control file the damage: their lines are named too.
            std::string shaped;
            for (const auto& [what, at] : {std::pair{"cell", job.Cell_Line}, std::pair{"wavelength", job.Wave_Line},
                                           std::pair{"layout", job.Hkl_Type_Line}})
                if (at > 0) shaped += std::string(shaped.empty() ? "" : ", ") + what + " line " + std::to_string(at);
            if (job.Control_Mode && !shaped.empty()) shaped = "; " + job.Control_Name + ": " + shaped;
            Stop(st, " => Reflection indices beyond what the cell can diffract:" + hkl + where() +
                         ", sin(theta)/lambda =" + Fmt_F(s, 10, 4) + " above 1/lambda =" + Fmt_F(1.0f / lambda, 10, 4) +
                         (job.Control_Mode ? shaped : std::string()));
        }
    }
    // Indices of the integer layouts.
    Vec3<float> Integer_Indices(const Vec3<float>& h) const {
        Check(h);
        const Vec3<float> hr = st.Job.Trans_Given ? Apply(st.Job.Trans, h) : h;
        Check(hr);
        return hr;
    }
    // Indices of the real layouts; false when the observation is dropped.
    bool Real_Indices(const Vec3<float>& h, Vec3<float>& hr) {
        const Reduction_Job& job = st.Job;
        Check(h);
        if (Whole(h)) {
            if (job.Trans_Given) {
                hr = Apply(job.Trans, h);
                Check(hr);
            } else {
                const Vec3<int> n = Nearest(h);
                hr = {float(n[0]), float(n[1]), float(n[2])};
            }
            return true;
        }
        if (job.Kvec_Given) {
            st.Job.Real_Indices = true;
            hr = h;
            return true;
        }
        if (!job.Trans_Given) {
            Removed(h);
            return false;
        }
        hr = Apply(job.Trans, h);
        Check(hr);
        if (job.Hkl_Type == 1 && !Whole(hr)) {
            Removed(hr);
            return false;
        }
        return true;
    }
    void Removed(const Vec3<float>& h) const {
        *st.Console << " => Removed reflection (non-integer): " << Fmt_F(h[0], 8, 3) << Fmt_F(h[1], 8, 3)
                    << Fmt_F(h[2], 8, 3) << '\n';
    }
    float Two_Theta_Of(const Vec3<float>& hr) const {
        const float s = LTCX_Reflections_Utilities::Hs_R(hr, st.Job.Cell);
        return 2.0f * LTCX_Math_General::Asind_sp(st.Job.Wavelength * s);
    }
    void Guards(Observation& o) const {
        const int t = st.Job.Hkl_Type;
        // An intensity or sigma of no size (or below zero) is replaced; one
        // of any size is kept: F² on a small scale keeps its values. A weak
        // intensity observed at zero or below becomes a small part of its
        // own sigma (1E-4 of a sigma of one count), so that the merge is the
        // same in any unit; without a sigma there is no unit to follow.
        const auto weak = [&](float none) { return o.Sigma > 0.0f ? 1.0e-4f * o.Sigma : none; };
        if (t == 0 || t == 1 || t == 7 || t == 10) {
            if (!(o.Intensity > 0.0f)) o.Intensity = weak(1.0e-4f);
            if (!(o.Sigma > 0.0f)) o.Sigma = std::sqrt(o.Intensity);
        }
        if (!(o.Intensity > 0.0f)) o.Intensity = weak(0.001f);
        if (!(o.Sigma > 0.0f)) o.Sigma = 0.004f;
    }
    void Keep(Observation& o) {
        const std::string where = " (" + name + ", line " + std::to_string(line_no) + ")";
        if (!std::isfinite(o.Intensity) || !std::isfinite(o.Sigma))
            Stop(st, " => Intensity or sigma is not a number" + where);
        if (!(std::fabs(o.Intensity) < Max_Intensity && std::fabs(o.Sigma) < Max_Intensity))
            Stop(st, " => Intensity or sigma of 1e18 or beyond" + where);
        // The angles go to the .int file as they were read (HKL_TYPE 7 keeps
        // sin(theta)/lambda in the two-theta slot and its 2theta in Tth).
        const int t = st.Job.Hkl_Type;
        const float tth = t == 7 ? o.Tth : o.Two_Theta;
        for (float a : {tth, o.Angle2, o.Angle3, o.Angle4})
            if (!(std::fabs(a) <= Max_Angle))
                Stop(st, " => The angles of a reflection must lie within -360 and 360 degrees" + where);
        if (t == 7) {
            const double v[] = {o.Intensity, o.Sigma, double(o.Cod), o.Lambda, o.Tth, o.Absorption, o.Tbar};
            if (!Fits_Sxd_Record(st.Table.Sxd_Format, v, st.Job.Kvec_Given))
                Stop(st, " => A value of the reflection does not fit its field of the record format " +
                             st.Table.Sxd_Format + where);
        }
        Guards(o);
        if (st.Table.Count() >= Max_Observations)
            Stop(st, " => Too many reflections: at most " + std::to_string(Max_Observations) + " (" + name +
                         ", line " + std::to_string(line_no) + ")");
        st.Table.Obs.push_back(o);
    }
};

// The HKL_TYPE 5 index format from the first record.
std::string Rdx_Real_Format(const std::string& first, std::ostream& con) {
    auto at = [&](std::size_t col) { return col <= first.size() && first[col - 1] == '.'; };
    if (at(10) && at(16)) return "(i6,3f6.2,f8.0,f4.0,4f8.2)";
    if (at(10)) return "(i6,3f7.3,2f10.2,4f8.2)";
    const std::size_t p0 = first.find('.');
    const std::size_t p1 = p0 == std::string::npos ? std::string::npos : first.find('.', p0 + 1);
    const int p = p0 == std::string::npos ? 0 : int(p0) + 1;
    const int w = p1 == std::string::npos ? 0 : int(p1 - p0);
    const int d = w - p + 6;
    const std::string f = "(i6,3f" + std::to_string(w) + "." + std::to_string(d) + ",2f10.2,4f8.2)";
    con << "=> Will use format " << f << '\n';
    return f;
}

}  // namespace

int Read_Reflections(Quillane_State& st, std::istream& in, const std::string& name) {
    Reduction_Job& job = st.Job;
    const int type = job.Hkl_Type;
    // The layout of the reflections needs them: the control file that lacks them is named.
    const std::string lacks = " (no such line in " + LTCX_Files::Whole_Path(job.Control_Name) + ")";
    if (Needs_Cell(type) && !job.Cell_Given) Stop(st, " => UNIT CELL not GIVEN! Modify your input file." + lacks);
    if (Needs_Wave(type) && !job.Wave_Given) Stop(st, " => WAVELENGTH not GIVEN! Modify your input file." + lacks);
    Reader r{st, name};
    Observation_Table& table = st.Table;
    table.Obs.clear();
    table.Obs.reserve(4096);
    std::string line, error;
    const bool recompute = job.Cell_Given && job.Wave_Given;
    auto keep_line = [&] { st.Last_Line = line.substr(0, 256); };

    if (type == 1) {
        // free format: a record may run over several lines
        while (true) {
            std::array<float, 5> v{};
            std::size_t k = 0;
            bool ended = false;
            int first_line = 0;
            std::string first_text;
            while (k < v.size()) {
                if (!r.Next(in, line)) {
                    // The file ends inside a record: a reflection without
                    // its last values, never dropped unseen.
                    if (k > 0) {
                        r.line_no = first_line;
                        r.Damaged(first_text, "the file ends before the " + std::to_string(v.size()) +
                                                  " values of this reflection (h k l, intensity, sigma) are read");
                    }
                    ended = true;
                    break;
                }
                keep_line();
                LTCX_Lines::Text_List list(line);
                const std::size_t before = k;
                while (k < v.size() && list.Next(v[k]) && std::isfinite(v[k])) ++k;
                if (before == 0 && k > 0) first_line = r.line_no, first_text = line;
                // A record that ran over onto this line and leaves values on
                // it took them from the next reflection: a value of its own
                // line was left out (h of the next line read as sigma, every
                // reflection after it shifted).
                if (before > 0 && k == v.size() && !list.At_End()) {
                    r.line_no = first_line;
                    r.Damaged(first_text, "it holds " + std::to_string(before) + " of the " + std::to_string(v.size()) +
                                              " values of a reflection (h k l, intensity, sigma), the next line the rest "
                                              "and more");
                }
                if (k < v.size() && !list.At_End()) {
                    r.Refuse_Damaged(in, line, [](const std::string& t) {
                        LTCX_Lines::Text_List next(t);
                        std::array<float, 5> w{};
                        std::size_t m = 0;
                        while (m < w.size() && next.Next(w[m]) && std::isfinite(w[m])) ++m;
                        return m == w.size();
                    });
                    ended = true;
                    break;
                }
            }
            if (ended) break;
            Observation o;
            if (!r.Real_Indices({v[0], v[1], v[2]}, o.Hr)) continue;
            o.Intensity = v[3];
            o.Sigma = v[4];
            o.Two_Theta = r.Two_Theta_Of(o.Hr);
            r.Keep(o);
        }
    } else if (type == 0 || type == 10) {
        while (r.Next(in, line)) {
            keep_line();
            int h = 0, k = 0, l = 0, code = 0;
            float i = 0, s = 0;
            const auto reads = [&](const std::string& t) {
                return type == 0 ? Reads_As(t, "(3i4,2f8.2)", h, k, l, i, s)
                                 : Reads_As(t, "(3i4,2f8.2,i4)", h, k, l, i, s, code);
            };
            const char* const format = type == 0 ? "(3i4,2f8.2)" : "(3i4,2f8.2,i4)";
            if (type == 0 ? !Read_Formatted(line, format, error, h, k, l, i, s)
                          : !Read_Formatted(line, format, error, h, k, l, i, s, code)) {
                r.Refuse_Damaged(in, line, reads);
                break;
            }
            if (h == 0 && k == 0 && l == 0) {
                r.End_Record(in, line);
                break;
            }
            // The columns of a SHELX batch number are the layout's too: one
            // that fills them beside sigma is sound.
            r.Check_Record(line, "(3i4,2f8.2,i4)", type == 0 ? 5 : 6, 6);
            Observation o;
            o.Hr = r.Integer_Indices({float(h), float(k), float(l)});
            o.Intensity = i;
            o.Sigma = s;
            o.Domain_Code = code;
            if (type == 10) o.H_Int = {int(o.Hr[0]), int(o.Hr[1]), int(o.Hr[2])};
            o.Two_Theta = r.Two_Theta_Of(o.Hr);
            r.Keep(o);
        }
    } else if (type == 3) {
        std::string head;
        if (!r.Next(in, head) || !r.Next(in, table.Format) || !r.Next(in, line))
            Stop(st, " => Error reading the head of the .int file " + name);
        while (!table.Format.empty() && table.Format.back() == ' ') table.Format.pop_back();
        table.Format.erase(0, table.Format.find_first_not_of(' '));
        LTCX_Lines::Text_List list(line);
        float w = 0;
        if (!list.Next(w) || !(w > 0)) Stop(st, " => Error reading the wavelength of " + name + ", line 3");
        if (!Wavelength_Within_Range(w))
            Stop(st, " => The wavelength must lie between 0.01 and 100 angstroms (" + name + ", line 3): " + line);
        job.Wavelength = w;
        job.Wave_Given = true;
        const bool again = job.Cell_Given;
        while (r.Next(in, line)) {
            keep_line();
            int h = 0, k = 0, l = 0, code = 0;
            Observation o;
            if (!Read_Formatted(line, table.Format, error, h, k, l, o.Intensity, o.Sigma, code, o.Two_Theta,
                                o.Angle2, o.Angle3, o.Angle4)) {
                r.Refuse_Damaged(in, line, [&](const std::string& t) {
                    return Reads_As(t, table.Format, h, k, l, o.Intensity, o.Sigma, code, o.Two_Theta, o.Angle2,
                                    o.Angle3, o.Angle4);
                });
                break;
            }
            r.Check_Record(line, table.Format, 5, 6);  // up to the code
            o.Hr = r.Integer_Indices({float(h), float(k), float(l)});
            if (again) o.Two_Theta = r.Two_Theta_Of(o.Hr);
            r.Keep(o);
        }
    } else if (type == 4) {
        while (r.Next(in, line)) {
            keep_line();
            int h = 0, k = 0, l = 0;
            Observation o;
            if (!Read_Formatted(line, "(i6,3i4,2f10.2,4f8.2)", error, o.Numor, h, k, l, o.Intensity, o.Sigma,
                                o.Two_Theta, o.Angle2, o.Angle3, o.Angle4)) {
                r.Refuse_Damaged(in, line, [&](const std::string& t) {
                    return Reads_As(t, "(i6,3i4,2f10.2,4f8.2)", o.Numor, h, k, l, o.Intensity, o.Sigma,
                                    o.Two_Theta, o.Angle2, o.Angle3, o.Angle4);
                });
                break;
            }
            if (o.Numor == 0) {
                r.End_Record(in, line, "a record of numor 0");
                break;
            }
            r.Check_Record(line, "(i6,3i4,2f10.2,4f8.2)", 6, Reader::All_Fields);
            o.Hr = r.Integer_Indices({float(h), float(k), float(l)});
            if (recompute) o.Two_Theta = r.Two_Theta_Of(o.Hr);
            r.Keep(o);
        }
    } else if (type == 2 || type == 5 || type == 6 || type == 8 || type == 9) {
        std::string format;
        if (type == 2) format = "(i6,3f7.3,2f10.2,3f8.2)";
        if (type == 6) format = "(i4,3f6.2,2f10.2,4f8.2)";
        if (type == 8) format = "(i8,3f8.3,3f8.3,2f10.2)";
        if (type == 9) format = "(i6,3f10.4,2f10.2,4f8.2)";
        bool have = r.Next(in, line);
        if (type == 5) {
            format = have ? Rdx_Real_Format(line, *st.Console) : "(i6,3f7.3,2f10.2,4f8.2)";
            table.Format = format;
        }
        for (; have; have = r.Next(in, line)) {
            keep_line();
            const auto read = [&](const std::string& t, Observation& o, Vec3<float>& h) {
                if (type == 2)
                    return Read_Formatted(t, format, error, o.Numor, h[0], h[1], h[2], o.Intensity, o.Sigma,
                                          o.Angle2, o.Angle3, o.Angle4);
                if (type == 8)  // omega, gamma, nu: angle 2, angle 4, angle 3
                    return Read_Formatted(t, format, error, o.Numor, h[0], h[1], h[2], o.Angle2, o.Angle4,
                                          o.Angle3, o.Intensity, o.Sigma);
                return Read_Formatted(t, format, error, o.Numor, h[0], h[1], h[2], o.Intensity, o.Sigma,
                                      o.Two_Theta, o.Angle2, o.Angle3, o.Angle4);
            };
            Observation o;
            Vec3<float> h{};
            if (!read(line, o, h)) {
                r.Refuse_Damaged(in, line, [&](const std::string& t) {
                    Observation scratch;
                    Vec3<float> hs{};
                    return read(t, scratch, hs);
                });
                break;
            }
            r.Check_Record(line, format, type == 8 ? 9 : 6, Reader::All_Fields);  // up to sigma, and the angles
            if (r.Real_Indices(h, o.Hr)) {
                if (type == 2 || type == 8 || recompute) o.Two_Theta = r.Two_Theta_Of(o.Hr);
                r.Keep(o);
            }
            // The second line of the pair is skipped, once the first is kept
            // (its messages name its own line).
            if (type == 2 && !r.Next(in, line)) break;
        }
    } else if (type == 7) {
        // the head is copied into the integrated-intensity file
        std::ostream* out = st.Int;
        auto copy = [&] {
            if (out) *out << line << '\n';
        };
        bool found = false;
        while (r.Next(in, line)) {
            copy();
            if (!line.empty() && line[0] == '(') {
                std::string f = line.substr(0, 50);
                while (!f.empty() && f.back() == ' ') f.pop_back();
                table.Sxd_Format = f;
                found = true;
                break;
            }
        }
        if (found && r.Next(in, line)) copy();
        if (found && job.Kvec_Given) {
            if (!r.Next(in, line)) Stop(st, " => Error reading the number of propagation vectors in " + name);
            copy();
            LTCX_Lines::Text_List list(line);
            int nk = 0;
            if (!list.Next(nk) || nk < 1 || nk > LTCX_K_Vectors::Max_Arms)
                Stop(st, " => Error reading the number of propagation vectors (" + name + ", line " +
                             std::to_string(r.line_no) + ")");
            for (int i = 0; i < nk; ++i) {
                if (!r.Next(in, line)) Stop(st, " => Error reading the propagation vectors in " + name);
                copy();
                LTCX_Lines::Text_List kl(line);
                int n = 0;
                Vec3<float> k{};
                if (!kl.Read(n, k[0], k[1], k[2]) || !Kvec_Within_Range(k))
                    Stop(st, " => Error reading a propagation vector (" + name + ", line " +
                                 std::to_string(r.line_no) + "): three numbers below 100 in magnitude expected");
                table.Head_Kvecs.push_back(k);
            }
        }
        while (found && r.Next(in, line)) {
            keep_line();
            if (!line.empty() && (line[0] == '#' || line[0] == '!')) {
                copy();
                continue;
            }
            const auto read = [&](const std::string& t, Observation& o, int& h, int& k, int& l) {
                return job.Kvec_Given ? Read_Formatted(t, table.Sxd_Format, error, h, k, l, o.Ivk, o.Intensity,
                                                       o.Sigma, o.Cod, o.Lambda, o.Tth, o.Absorption, o.Tbar)
                                      : Read_Formatted(t, table.Sxd_Format, error, h, k, l, o.Intensity, o.Sigma,
                                                       o.Cod, o.Lambda, o.Tth, o.Absorption, o.Tbar);
            };
            int h = 0, k = 0, l = 0;
            Observation o;
            if (!read(line, o, h, k, l)) {
                r.Refuse_Damaged(in, line, [&](const std::string& t) {
                    Observation scratch;
                    int hs = 0, ks = 0, ls = 0;
                    return read(t, scratch, hs, ks, ls);
                });
                break;
            }
            if (h == 0 && k == 0 && l == 0 && o.Ivk == 0) {
                r.End_Record(in, line);
                break;
            }
            r.Check_Record(line, table.Sxd_Format, job.Kvec_Given ? 6 : 5, Reader::All_Fields);
            Vec3<float> hv{float(h), float(k), float(l)};
            if (job.Kvec_Given) {
                if (o.Ivk < 0 || o.Ivk > int(table.Head_Kvecs.size()))
                    Stop(st, " => Arm number out of range (" + name + ", line " + std::to_string(r.line_no) +
                                 ")");
                if (o.Ivk > 0)
                    for (int c = 0; c < 3; ++c)
                        hv[std::size_t(c)] += table.Head_Kvecs[std::size_t(o.Ivk - 1)][std::size_t(c)];
            }
            // 0 stands for a wavelength the record does not give
            if (!(o.Lambda == 0.0f || Wavelength_Within_Range(o.Lambda)))
                Stop(st, " => The wavelength of a reflection must lie between 0.01 and 100 angstroms (" + name +
                             ", line " + std::to_string(r.line_no) + ")");
            r.Check(hv, o.Lambda);
            o.Hr = job.Trans_Given ? Apply(job.Trans, hv) : hv;
            r.Check(o.Hr, o.Lambda);
            o.Two_Theta = LTCX_Reflections_Utilities::Hs_R(o.Hr, job.Cell);
            r.Keep(o);
        }
    }
    st.Lines_Read = r.line_no;
    return table.Count();
}

void Order_By_Two_Theta(Observation_Table& table) {
    const int n = table.Count();
    std::vector<float> key(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) key[std::size_t(i)] = table.Obs[std::size_t(i)].Two_Theta;
    std::vector<int> index(static_cast<std::size_t>(n));
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(),
                     [&](int a, int b) { return key[std::size_t(a)] < key[std::size_t(b)]; });
    std::vector<Observation> sorted;
    sorted.reserve(std::size_t(n));
    for (int i : index) sorted.push_back(table.Obs[std::size_t(i)]);
    table.Obs.swap(sorted);
}

void Write_Layout_Description(const Quillane_State& st, std::ostream& out) {
    const std::string rdx = " For reading the items: Numor, h k l Int Sigma theta omega chi phi";
    switch (st.Job.Hkl_Type) {
        case 0:
            out << " Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)\n";
            break;
        case 1:
            out << " Format of the reflections file =>  FREE format:  h k l intens sigma \n";
            break;
        case 2:
            out << " Data from RDXF (two lines per reflection) *.fsq           \n"
                << " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) \n"
                << " For reading the items: Numor, h k l Int Sigma gamma nu phi\n";
            break;
        case 3:
            out << " Data in Korvel *.int format           \n Format of the reflections read in the file \n"
                << " For reading the items:  h k l Int Sigma angles(1:4)\n";
            break;
        case 4:
            out << " Data from RDXF (1 line per reflection) *.rdx (hkl-integer)      \n"
                << " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) \n"
                << rdx << '\n';
            break;
        case 5:
            out << " Data from RDXF (1 line per reflection) *.rdx (hkl-real)\n"
                << " Format of the reflections file =>  " << st.Table.Format << '\n'
                << rdx << '\n';
            break;
        case 6:
            out << " Data from RDXF (1 line per reflection) *.rdx (hkl-real) TZA-Merlon\n"
                << " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) \n"
                << rdx << '\n';
            break;
        case 7:
            out << " Data from SXD in format adequate for Korvel\n Format of the reflections file => "
                << st.Table.Sxd_Format << '\n'
                << (st.Job.Kvec_Given
                        ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar \n"
                        : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar \n");
            break;
        case 8:
            out << " Data from VR4 file (1 line per reflection) *.bpbres (hkl-real) VR4-Vintor\n"
                << " (Warning: if the orientation of the crytal is not in a  \n"
                << "  symmetry direction, use 'P 1' as space group)\n"
                << " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) \n"
                << " For reading the items: Numor, h k l omega gamma nu R Sigma(R) \n";
            break;
        case 9:
            out << " Data from Modified RDXF (1 line per reflection) *.rdx (hkl-real)\n"
                << " Format of the reflections file =>  (i6,3f10.4,2f10.2,4f8.2) \n"
                << rdx << '\n';
            break;
        case 10:
            out << " Data from SHELX HKLF5-format (domains have been treated outside Quillane)\n"
                << " Format of the reflections file =>  (3i4,2f8.0,i4) \n"
                << " For reading the items: h k l Int Sigma domain_code\n";
            break;
        default:
            return;
    }
    out << '\n';
}

}  // namespace Quillane
