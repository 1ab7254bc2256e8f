// The .red control file and the console dialogue.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "instruments/geometry_support.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "quillane/keywords.hpp"
#include "quillane/quillane.hpp"
#include "math/ascii.hpp"

namespace Quillane {

namespace {

std::string Left_Trim(std::string_view s) {
    const std::size_t p = s.find_first_not_of(" \t");
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

std::string Right_Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string Key_Of(std::string_view line) {
    std::string key(line.substr(0, std::min<std::size_t>(5, line.size())));
    key.resize(5, ' ');
    LTCX_Ascii::To_Upper(key);
    return key;
}

template <std::size_t N>
bool Values(std::string_view text, std::array<float, N>& v) {
    LTCX_Lines::Text_List list(text);
    for (auto& x : v)
        if (!list.Next(x) || !std::isfinite(x)) return false;
    return true;
}

// Edges above 0 and up to Max_Cell_Edge: a longer one leaves no index a
// crystal cannot diffract, and no field of the listing holds it.
bool Cell_Edges_Within_Range(const std::array<float, 6>& c) {
    return std::all_of(c.begin(), c.begin() + 3, [](float a) { return a > 0.0f && a <= Max_Cell_Edge; });
}

std::string Rest(std::string_view line, std::size_t from) {
    return line.size() > from ? std::string(line.substr(from)) : std::string();
}

bool Get_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

void Stop(Quillane_State& st, const std::string& message, int code) {
    *st.Console << message << '\n';
    throw Run_Stop{code};
}

bool Kvec_Within_Range(const Vec3<float>& k) {
    return std::all_of(k.begin(), k.end(), [](float x) { return std::fabs(x) < Max_Kvec_Component; });
}

bool Wavelength_Within_Range(float lambda) { return lambda >= Min_Wavelength && lambda <= Max_Wavelength; }

std::string Trans_Fault(const Mat3<float>& t) {
    for (const auto& row : t)
        for (float x : row)
            if (!(std::fabs(x) < Max_Trans_Element)) return "its elements must be below 1000 in magnitude";
    const auto d = [&](int i, int j) { return double(t[std::size_t(i)][std::size_t(j)]); };
    const double det = d(0, 0) * (d(1, 1) * d(2, 2) - d(1, 2) * d(2, 1)) -
                       d(0, 1) * (d(1, 0) * d(2, 2) - d(1, 2) * d(2, 0)) +
                       d(0, 2) * (d(1, 0) * d(2, 1) - d(1, 1) * d(2, 0));
    // A singular matrix sends different reflections onto the same indices.
    if (!(std::fabs(det) >= 1.0e-6)) return "it is singular (determinant 0): it sends reflections onto a plane";
    return {};
}

Vec3<int> Nearest(const Vec3<float>& h) {
    return {int(std::lround(h[0])), int(std::lround(h[1])), int(std::lround(h[2]))};
}

Vec3<float> Apply(const Mat3<float>& m, const Vec3<float>& v) {
    return LTCX_Diffractometer_Geometry::Detail::MV(m, v);
}

std::string Place_Label(std::string_view raw) {
    const std::string line = Left_Trim(raw);
    std::string word = line.substr(0, line.find_first_of(" \t"));
    LTCX_Ascii::To_Upper(word);
    for (const char* label : {"TITLE", "INPFIL", "OUTFIL"})
        if (word == label) return word;
    return {};
}

bool Is_Keyword_Line(std::string_view raw) {
    const std::string line = Left_Trim(raw);
    if (line.empty() || line[0] == '!') return false;
    return LTCX_Keyword_Table::Row_Of(Keywords, line) != nullptr;
}

void Read_Control_File(Quillane_State& st, std::istream& in, const std::string& name, int first_line) {
    Reduction_Job& job = st.Job;
    int line_no = first_line - 1;
    auto where = [&] { return " (" + name + ", line " + std::to_string(line_no) + ")"; };
    std::string line;
    for (int k = 0; k < 2; ++k) {
        if (!Get_Line(in, line)) {
            ++line_no;
            Stop(st, " => Error reading the control file: line " + std::to_string(line_no) + " missing" +
                         where());
        }
        ++line_no;
        st.Last_Line = line;
        // Lines 2 and 3 are taken by their place: one that carries another
        // line's label or a keyword means a line before it is lost, and
        // its text would be read as a file name.
        const char* own = k == 0 ? "INPFIL" : "OUTFIL";
        if (const std::string label = Place_Label(line); !label.empty() && label != own)
            Stop(st, " => Error reading the control file: line " + std::to_string(line_no) + " holds " + label +
                         " where the " + own + " line stands: a line before it is missing" + where());
        if (Is_Keyword_Line(line))
            Stop(st, " => Error reading the control file: line " + std::to_string(line_no) + " holds the keyword " +
                         Right_Trim(Key_Of(Left_Trim(line))) + " where the " + own +
                         " line stands: a line before it is missing" + where());
        const std::string value = Right_Trim(Left_Trim(Rest(line, 6)));
        if (value.empty())
            Stop(st, std::string(" => Error reading the control file: no ") +
                         (k == 0 ? "input file name" : "output code") + where());
        // Both are taken from the control file's folder.
        (k == 0 ? job.Input_Name : job.Output_Code) = LTCX_Files::Beside_Job(name, value);
        (k == 0 ? job.Input_Line : job.Output_Line) = line_no;
    }
    *st.Console << " => Name of the input file: " << job.Input_Name << '\n';
    *st.Console << " => Code of the output file: " << job.Output_Code << '\n';

    std::optional<std::string> pending;
    // The keyword lines from line 4 on and their numbers: a keyword whose
    // last line counts is named at the lines it passes over, once all are read.
    std::vector<std::string> key_lines;
    std::vector<int> key_line_nos;
    for (;;) {
        if (pending) {
            // The line that ended an open twin block, handed back: the
            // block's reader counted up to the line before it.
            line = *pending;
            pending.reset();
            ++line_no;
        } else {
            if (!Get_Line(in, line)) break;
            ++line_no;
        }
        st.Last_Line = line;
        // Lines of no keyword are passed over; bytes that no text holds are damage.
        if (LTCX_Lines::Holds_No_Text(line))
            Stop(st, " => Error reading the control file: the line holds bytes that are no text" + where());
        const std::string text = Left_Trim(line);
        if (text.empty() || text[0] == '!') continue;
        const Keyword_Row* const key = LTCX_Keyword_Table::Row_Of(Keywords, text);
        // A line of no keyword that looks like one is named: passed over in
        // silence, a misspelt keyword would leave its setting at its default.
        if (!key) {
            if (const Keyword_Row* like = LTCX_Keyword_Table::Looks_Like(Keywords, text))
                *st.Console << LTCX_Keyword_Table::Look_Alike_Message("Quillane", *like, text, where())
                            << '\n';
            continue;
        }
        key_lines.push_back(text);
        key_line_nos.push_back(line_no);
        auto bad = [&](std::string_view what) {
            Stop(st, " => Error reading the " + std::string(what) + " in the control file" + where() + ": " +
                         Right_Trim(text));
        };
        if (key == &Keyword("KVEC")) {
            std::array<float, 3> v{};
            if (!Values(Rest(text, 5), v)) Stop(st, " => Error reading the propagation vector" + where());
            if (!Kvec_Within_Range({v[0], v[1], v[2]}))
                Stop(st, std::string(Keyword("KVEC").message) + where());
            job.Kvec = {v[0], v[1], v[2]};
            job.Kvec_Given = true;
        } else if (key == &Keyword("TRANS")) {
            std::array<float, 9> v{};
            if (!Values(Rest(text, 6), v)) bad("transformation matrix");
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) job.Trans[i][j] = v[std::size_t(3 * i + j)];
            if (const std::string fault = Trans_Fault(job.Trans); !fault.empty())
                Stop(st, std::string(Keyword("TRANS").message) + fault + where() + ": " + Right_Trim(text));
            job.Trans_Given = true;
        } else if (key == &Keyword("SCALE")) {
            std::array<float, 1> v{};
            if (!Values(Rest(text, 5), v)) bad("scale factor");
            // the powder layout takes square roots of the scaled means
            // Any unit: the scaled intensities are refused when no square of
            // them has a single-precision value, and the .int file holds
            // them whatever their size.
            if (!(v[0] > 0.0f) || !std::isnormal(v[0]))
                Stop(st, std::string(Keyword("SCALE").message) + where() + ": " + Right_Trim(text));
            job.Scale = v[0];
            job.Scale_Given = true;
            job.Scale_Line = line_no;
        } else if (key == &Keyword("STATI")) {
            job.Statistics = true;
        } else if (key == &Keyword("SPGR")) {
            // Read whole: a Hall symbol with its change of basis is longer
            // than any fixed field; a '!' begins a comment, as on a line.
            const std::string symbol = Rest(text, 5);
            job.Spg_Symbol = Right_Trim(Left_Trim(symbol.substr(0, symbol.find('!'))));
            job.Spgr_Given = !job.Spg_Symbol.empty();
            job.Spgr_Line = line_no;
        } else if (key == &Keyword("EPSIL")) {
            std::array<float, 1> v{};
            if (!Values(Rest(text, 5), v) || v[0] <= 0.0f) bad("epsilon");
            if (!(v[0] <= Max_Epsilon))
                Stop(st, std::string(Keyword("EPSIL").message) + where() + ": " + Right_Trim(text));
            job.Epsilon = v[0];
            job.Epsil_Given = true;
        } else if (key == &Keyword("NFRDL")) {
            job.Friedel = false;
        } else if (key == &Keyword("CELL")) {
            std::array<float, 6> v{};
            if (!Values(Rest(text, 5), v) || !Cell_Edges_Within_Range(v)) bad("cell");
            if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, job.Cell) ||
                !std::isfinite(job.Cell.volume) || job.Cell.volume <= 0.0f)
                bad("cell");
            job.Cell_Given = true;
            job.Cell_Line = line_no;
        } else if (key == &Keyword("WAVE")) {
            std::array<float, 1> v{};
            if (!Values(Rest(text, 5), v) || v[0] <= 0.0f) bad("wavelength");
            if (!Wavelength_Within_Range(v[0]))
                Stop(st, std::string(Keyword("WAVE").message) + where() + ": " + Right_Trim(text));
            job.Wavelength = v[0];
            job.Wave_Given = true;
            job.Wave_Line = line_no;
        } else if (key == &Keyword("HKL_T")) {
            const std::string rest = Rest(text, 5);   // the list reads from it: a named string, not a temporary
            LTCX_Lines::Text_List list(rest);
            int t = 0;
            if (!list.Next(t)) bad("HKL_TYPE");
            if (t < 0 || t > 10)
                Stop(st, std::string(Keyword("HKL_T").message) + std::to_string(t) + where());
            job.Hkl_Type = t;
            job.Hkl_Type_Line = line_no;
        } else if (key == &Keyword("WARN")) {
            std::array<float, 1> v{};
            if (!Values(Rest(text, 5), v)) bad("WARN threshold");
            job.Warn = v[0];
        } else if (key == &Keyword("POWDE")) {
            job.Powder = true;
        } else if (key == &Keyword("TWIN")) {
            job.Twin_Given = true;
            Read_Twin_Law(st, in, name, line_no, pending);
        } else if (key == &Keyword("DOMAI")) {
            job.Domain_Average = true;
        }
    }
    for (const std::string& named : LTCX_Keyword_Table::Repeated_Lines(
             Keywords, key_lines,
             [&](std::size_t i) { return " (" + name + ", line " + std::to_string(key_line_nos[i]) + ")"; }))
        *st.Console << named << '\n';
    // A WAVE line after the twin block still gives the UB law its wavelength.
    if (job.Twin_Given && st.Twin.Has_UB && job.Wave_Given) st.Twin.Wavelength = job.Wavelength;
}

void Ask_Settings(Quillane_State& st) {
    Reduction_Job& job = st.Job;
    std::ostream& con = *st.Console;
    std::istream& in = *st.Input;
    auto answer = [&](std::string& a) {
        if (!Get_Line(in, a)) Stop(st, " => End of input in the dialogue");
    };
    auto yes = [](const std::string& a) { return !a.empty() && (a[0] == 'y' || a[0] == 'Y'); };
    // Values in free format, over as many lines as they need.
    auto numbers = [&](std::span<float> v, std::string_view what) {
        std::size_t k = 0;
        std::string a;
        while (k < v.size()) {
            answer(a);
            LTCX_Lines::Text_List list(a);
            while (k < v.size() && list.Next(v[k]) && std::isfinite(v[k])) ++k;
            if (k < v.size() && !list.At_End()) Stop(st, " => Error reading the " + std::string(what));
        }
    };
    std::string a;
    con << " => Give the name of the input file: \n";
    answer(a);
    job.Input_Name = Right_Trim(Left_Trim(a));
    con << " => Give the code of the output file (xx for xx.out,xx.int): \n";
    answer(a);
    job.Output_Code = Right_Trim(Left_Trim(a));
    con << " => Is there a propagation vector?:\n";
    answer(a);
    if (yes(a)) {
        con << " => Give the propagation vector: \n";
        numbers(job.Kvec, "propagation vector");
        if (!Kvec_Within_Range(job.Kvec))
            Stop(st, " => The propagation vector needs components below 100 in magnitude");
        job.Kvec_Given = true;
    }
    con << " => Do you want to change the indexation?:\n";
    answer(a);
    if (yes(a)) {
        con << " => Give the transformation matrix (by rows):\n";
        std::array<float, 9> v{};
        numbers(v, "transformation matrix");
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) job.Trans[i][j] = v[std::size_t(3 * i + j)];
        if (const std::string fault = Trans_Fault(job.Trans); !fault.empty())
            Stop(st, " => The transformation matrix cannot be used, " + fault);
        job.Trans_Given = true;
    }
    con << " => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): \n";
    std::array<float, 1> t{};
    numbers(t, "HKL_TYPE");
    if (t[0] != std::trunc(t[0]) || t[0] < 0 || t[0] > 10) Stop(st, " => HKL_TYPE must be 0 to 10");
    job.Hkl_Type = int(t[0]);
    // The dialogue has no other way to give what these layouts need.
    if (Needs_Cell(job.Hkl_Type)) {
        con << " => Give the unit cell (a b c alpha beta gamma): \n";
        std::array<float, 6> c{};
        numbers(c, "unit cell");
        if (!Cell_Edges_Within_Range(c) ||
            !LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, job.Cell) ||
            !std::isfinite(job.Cell.volume) || job.Cell.volume <= 0.0f)
            Stop(st, " => Error reading the unit cell");
        job.Cell_Given = true;
    }
    if (Needs_Wave(job.Hkl_Type)) {
        con << " => Give the wavelength: \n";
        std::array<float, 1> w{};
        numbers(w, "wavelength");
        if (w[0] <= 0) Stop(st, " => Error reading the wavelength");
        if (!Wavelength_Within_Range(w[0])) {
            std::ostringstream given;
            given << w[0];
            Stop(st, " => The wavelength must lie between 0.01 and 100 angstroms, not " + given.str());
        }
        job.Wavelength = w[0];
        job.Wave_Given = true;
    }
}

}  // namespace Quillane
