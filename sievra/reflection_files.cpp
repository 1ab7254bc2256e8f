// Sievra's reflection files: the probe that fills the dialog from the head
// of a chosen file, the reader of a run (SHELX, free, CIF, powder) and the
// CIF items of the probe.
#include <algorithm>
#include <fstream>

#include "formats/cif_tokenizer.hpp"
#include "formats/cif_reader.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "sievra/sievra.hpp"
#include "sievra/text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/ascii.hpp"

namespace Sievra {

using LTCX_UI::Kit;

namespace {

// The lines of a file; `unended` when its last line has no line end (where
// a file cut inside a record ends). A file that is no text (a folder, a
// device, UTF-16, a hole after the text) gives none, not ok.
std::vector<std::string> Read_Lines(const std::string& path, bool& ok, bool* unended = nullptr) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    ok = bool(in) && LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(path), true).empty();
    if (!ok) return lines;
    if (unended) *unended = false;
    for (std::string l; LTCX_Lines::Get_Line(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
        if (unended) *unended = in.eof();
    }
    return lines;
}

std::string Lower(std::string s) {
    LTCX_Ascii::To_Lower(s);
    return s;
}

// An integer field of fixed columns: blank reads 0.
bool Fixed_Integer(std::string_view line, std::size_t from, std::size_t width, int& v) {
    const std::string f = from < line.size() ? Trim(Left(line.substr(from, width))) : std::string();
    if (f.empty()) return v = 0, true;
    return Integer_Of(f, v);
}
// A real field of fixed columns, in double precision: the bound of an
// intensity (1E18) is tested before the value becomes a float.
bool Fixed_Real(std::string_view line, std::size_t from, std::size_t width, int decimals, double& v) {
    const std::string f = from < line.size() ? std::string(line.substr(from, width)) : std::string();
    if (Trim(f).empty()) return v = 0, true;
    return LTCX_Format::Read_Real_Field(f, decimals, v);
}

// The first three words of a line are reflection indices.
bool Whole_Indices(std::string_view line) {
    const auto w = Words(line);
    double d = 0;
    return w.size() >= 3 && Whole_Of(w[0], d) && Whole_Of(w[1], d) && Whole_Of(w[2], d);
}

// A CIF number with or without its standard uncertainty "12.3(4)".
bool CIF_Number(std::string_view t, double& v) {
    const auto p = t.find('(');
    return Real_Of(p == std::string_view::npos ? t : t.substr(0, p), v);
}

bool Parse(const std::vector<std::string>& lines, LTCX_CIF::CIF_Document& doc, std::string& error) {
    LTCX_CIF::CIF_Syntax_Error e;
    if (LTCX_CIF::Parse_CIF(lines, 1, int(lines.size()), doc, e)) return true;
    error = "line " + std::to_string(e.line) + ": " + e.message;
    return false;
}

const LTCX_CIF::CIF_Value* Value_Of(const LTCX_CIF::CIF_Document& doc, std::string_view name) {
    for (const auto& b : doc.blocks)
        if (const LTCX_CIF::CIF_Value* v = b.Find_Value(name)) return v;
    return nullptr;
}

int System_Item(std::string_view system_text) {
    static const char* const three[6] = {"Mon", "Ort", "Tet", "Rho", "Hex", "Cub"};
    for (int k = 0; k < 6; ++k)
        if (system_text.substr(0, 3) == three[k]) return k + 1;
    if (system_text.substr(0, 3) == "Tri") return 4;  // the library's name of the rhombohedral system
    return 0;
}

}  // namespace

namespace {

// The item of a parsed document; what came before a syntax error counts.
std::string CIF_Item_Of(const LTCX_CIF::CIF_Document& doc, std::string_view key) {
    const std::string k = Lower(Trim(key));
    const char* const names[2] = {k == "wave" ? "_diffrn_radiation_wavelength" : "_symmetry_cell_setting",
                                  k == "wave" ? nullptr : "_space_group_crystal_system"};
    for (const char* n : names) {
        if (!n) continue;
        const LTCX_CIF::CIF_Value* v = Value_Of(doc, n);
        if (v && !doc.Is_Null(*v)) return std::string(doc.Text(*v));
    }
    return {};
}

}  // namespace

std::string Get_CIF_Item(const std::vector<std::string>& lines, std::string_view key) {
    LTCX_CIF::CIF_Document doc;
    std::string error;
    Parse(lines, doc, error);
    return CIF_Item_Of(doc, key);
}

bool Read_Reflection_File(const std::string& path, Sievra_Settings& st, Sievra_Reflections& r, std::string& error) {
    bool ok = false, unended = false;
    const std::vector<std::string> lines = Read_Lines(path, ok, &unended);
    if (!ok) {
        const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(path), true);
        if (!why.empty() && !LTCX_Text_Files::Not_There(why))
            return error = "The reflection file " + LTCX_Files::Whole_Path(path) + " " + why, false;
        return error = "Sorry, not found the reflection file " + LTCX_Files::Whole_Path(path), false;
    }
    r.Reserve(std::max<std::size_t>(100, lines.size() + 1));
    // Messages name the file by its whole path.
    const std::string shown = LTCX_Files::Whole_Path(path);
    auto keep_largest = [&](float i) { r.largest = std::max(r.largest, i); };
    // An intensity or sigma that the report's fields (f12.4) cannot hold.
    const auto beyond = [&](double I, double sigma, std::size_t line) {
        if (std::fabs(I) < Max_Intensity && std::fabs(sigma) < Max_Intensity) return false;
        error = "An intensity or sigma of 1E18 or beyond in the file " + shown + " (line " + std::to_string(line) + ")";
        return true;
    };
    // A line that cannot be read ends the reflections; when a later line
    // reads again it was a damaged one, and ending there would drop the
    // rest of the file unseen.
    const auto damaged = [&](std::size_t at, const auto& reads) {
        if (std::none_of(lines.begin() + std::ptrdiff_t(at) + 1, lines.end(), reads)) return false;
        error = "Unreadable reflection in the file " + shown + " (line " + std::to_string(at + 1) + ")";
        return true;
    };
    if (st.powder) {
        if (lines.empty()) return error = "The reflection file " + shown + " is empty", false;
        st.title = LTCX_Text::Fixed_Text(lines[0], 80);
        int n = 0;
        const auto w = lines.size() > 1 ? Words(lines[1]) : std::vector<std::string_view>{};
        double d = 0;
        if (w.empty() || !Whole_Of(w[0], d))
            return error = "Error reading the number of reflections in file " + shown + " (line 2)", false;
        n = int(d);
        if (n < 5) return error = "The number of reflections read " + LTCX_Format::Fmt_I(n, 2) + " is too low!", false;
        const auto reads = [](const std::string& l, std::vector<double>& v) {
            return Leading_Reals(l, 8, v) && Whole_Indices(l);
        };
        std::vector<double> v;
        for (int i = 1; i <= n && std::size_t(i + 1) < lines.size(); ++i) {
            if (!reads(lines[std::size_t(i + 1)], v)) {
                if (damaged(std::size_t(i + 1), [&](const std::string& t) {
                        std::vector<double> values;
                        return reads(t, values);
                    }))
                    return false;
                break;
            }
            if (beyond(v[4], v[5], std::size_t(i + 2))) return false;
            const float I = float(v[4]);
            keep_largest(I);
            if (v[6] > st.max_angle + st.fwhm_factor * v[7]) break;
            r.Add({int(v[0]), int(v[1]), int(v[2])}, I, float(v[5]), float(v[6]), float(v[7]));
        }
        return true;
    }
    // A blank line holds no reflection in these layouts.
    const auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; };
    if (st.format_code == 0) {
        const auto reads = [](const std::string& l, std::array<int, 3>& h, double& I, double& s) {
            return Fixed_Integer(l, 0, 4, h[0]) && Fixed_Integer(l, 4, 4, h[1]) && Fixed_Integer(l, 8, 4, h[2]) &&
                   Fixed_Real(l, 12, 8, 2, I) && Fixed_Real(l, 20, 8, 2, s);
        };
        // A record cut short, a value left out, or a number run over its
        // columns, reads in pieces as some other reflection (the closing
        // 0 0 0 may be short). The columns of the batch number are the
        // layout's too: one that fills them beside sigma is sound.
        LTCX_Format::Record_Check check("(3i4,2f8.2,i4)", 5, 6);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (blank(lines[i])) continue;
            std::array<int, 3> h{};
            double I = 0, s = 0;
            if (!reads(lines[i], h, I, s)) {
                if (damaged(i, [&](const std::string& t) {
                        std::array<int, 3> h2{};
                        double I2 = 0, s2 = 0;
                        return !blank(t) && reads(t, h2, I2, s2);
                    }))
                    return false;
                break;
            }
            if (h != std::array<int, 3>{})
                if (const std::string damage = check(lines[i], unended && i + 1 == lines.size()); !damage.empty())
                    return error = "Damaged reflection in the file " + shown + " (line " + std::to_string(i + 1) +
                                   "): " + damage,
                           false;
            if (beyond(I, s, i + 1)) return false;
            r.Add(h, float(I), float(s));
            keep_largest(float(I));
        }
        return true;
    }
    if (st.format_code == 1) {
        const auto reads = [](const std::string& l, std::vector<double>& v) {
            return Leading_Reals(l, 5, v) && Whole_Indices(l);
        };
        std::vector<double> v;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (blank(lines[i])) continue;
            if (!reads(lines[i], v)) {
                if (damaged(i, [&](const std::string& t) {
                        std::vector<double> w;
                        return reads(t, w);
                    }))
                    return false;
                break;
            }
            if (beyond(v[3], v[4], i + 1)) return false;
            r.Add({int(v[0]), int(v[1]), int(v[2])}, float(v[3]), float(v[4]));
            keep_largest(float(v[3]));
        }
        return true;
    }
    // CIF: the loop that holds _refln_F_squared_sigma, its columns by name.
    LTCX_CIF::CIF_Document doc;
    std::string syntax;
    const bool parsed = Parse(lines, doc, syntax);
    for (const auto& b : doc.blocks) {
        int col = -1;
        const LTCX_CIF::CIF_Loop* loop = b.Find_Loop("_refln_f_squared_sigma", col);
        if (!loop) continue;
        const int ch = loop->Column("_refln_index_h"), ck = loop->Column("_refln_index_k"),
                  cl = loop->Column("_refln_index_l"), ci = loop->Column("_refln_f_squared_meas");
        if (ch < 0 || ck < 0 || cl < 0 || ci < 0)
            return error = "The reflection loop of " + shown + " (line " + std::to_string(loop->line) +
                           ") lacks an index or _refln_F_squared_meas column",
                   false;
        for (int row = 0; row < loop->Rows(); ++row) {
            double h = 0, k = 0, l = 0, I = 0, s = 0;
            const auto& vh = loop->At(row, ch);
            if (!Whole_Of(doc.Text(vh), h) || !Whole_Of(doc.Text(loop->At(row, ck)), k) ||
                !Whole_Of(doc.Text(loop->At(row, cl)), l) || !CIF_Number(doc.Text(loop->At(row, ci)), I) ||
                !CIF_Number(doc.Text(loop->At(row, col)), s))
                return error = "Bad number in the reflection loop of " + shown + ", line " + std::to_string(vh.line),
                       false;
            if (h == 0 && k == 0 && l == 0) break;
            if (beyond(I, s, std::size_t(vh.line))) return false;
            r.Add({int(h), int(k), int(l)}, float(I), float(s));
            keep_largest(float(I));
        }
        return true;
    }
    if (!parsed) return error = "CIF syntax error in " + shown + ", " + syntax, false;
    // A list of F (SHELXL's LIST 3 .fcf) is no list of F^2: said so, with
    // the names that are needed, not read as no reflection.
    for (const auto& b : doc.blocks) {
        int col = -1;
        if (const LTCX_CIF::CIF_Loop* loop = b.Find_Loop("_refln_f_meas", col))
            return error = "The reflection loop of " + shown + " (line " + std::to_string(loop->line) +
                           ") gives F (_refln_F_meas, as a SHELXL LIST 3 file does): the reflections are read "
                           "as F squared, from _refln_F_squared_meas and _refln_F_squared_sigma (LIST 4 or 6)",
                   false;
    }
    return true;  // no reflection loop: no reflections
}

void Probe_Reflection_File(Kit& kit, Sievra_State& s, const std::string& path) {
    Sievra_Settings& st = s.settings;
    bool ok = false;
    const std::vector<std::string> lines = Read_Lines(path, ok);
    if (!ok) return;
    namespace Sym = LTCX_Crystallographic_Symmetry;
    auto choose_system = [&](const std::string& symbol) {
        if (Trim(symbol).empty()) return false;
        Sym::Space_Group_Type g;
        Sym::Set_SpaceGroup(Trim(symbol), g);
        if (Sym::ERR_Symm) {
            LTCX_Message_Windows::Show_Error_Message(kit, s.messages, path + ": " + Trim(Sym::ERR_Symm_Mess));
            return false;
        }
        const int item = System_Item(g.Crystal_System);
        if (item > 0) kit.Form_Put_Option(Id::System, item);
        return item > 0;
    };
    if (st.cif_chosen) {
        st.powder = false;
        kit.Form_Put_Option(Id::Format, 3);
        Switch_Fields(kit, false);
        // The cell and the group by the library's CIF item readers (a
        // reflection CIF need not hold atoms, which its structure reader
        // asks), every item from one parse of the file.
        namespace SF = LTCX_Structure_Files;
        SF::CIF_Range range;
        SF::Parse_CIF_Range(lines, 1, int(lines.size()), range);
        std::array<float, 6> par{};
        int at = 1;
        SF::Read_CIF_Cell(range, at, par);
        if (par[0] > 0 && par[1] > 0 && par[2] > 0) {
            std::string text;
            for (int k = 0; k < 6; ++k)
                text += "  " + (k < 3 ? LTCX_Format::Fmt_F(par[std::size_t(k)], 15, 5)
                                      : LTCX_Format::Fmt_F(par[std::size_t(k)], 8, 4));
            kit.Form_Put_Text(Id::Cell, Trim(Left(text)));
        }
        std::string hall, hm;
        SF::Read_CIF_Hall(range, at, hall);
        SF::Read_CIF_HM(range, at, hm);
        const bool system = choose_system(Trim(hall).empty() ? hm : hall);
        if (!system) {
            const std::string sym = Lower(Trim(Left(CIF_Item_Of(range.doc, "symmetry"))));
            const std::array<std::pair<const char*, int>, 9> table = {
                {{"monoclinic", 1}, {"orthorhombic", 2}, {"tetragonal", 3}, {"rhomboedric", 4}, {"trigonalh", 4},
                 {"trigonal", 4}, {"rhombohedral", 4}, {"hexagonal", 5}, {"cubic", 6}}};
            for (const auto& [name, item] : table)
                if (sym == name) kit.Form_Put_Option(Id::System, item);
        }
        const std::string wave = CIF_Item_Of(range.doc, "wave");
        double w = 0;
        const auto words = Words(wave);
        if (!words.empty() && CIF_Number(words[0], w)) st.wavelength = float(w);
        kit.Form_Put_Real(Id::Lambda, st.wavelength, "(f12.5)");
        return;
    }
    if (lines.empty()) return;
    const std::string first = LTCX_Text::Fixed_Text(lines[0], 150);
    st.powder = first.find("Pattern") != std::string::npos;
    if (st.powder) {
        kit.Form_Put_Option(Id::Format, 4);
        Switch_Fields(kit, true);
        kit.Form_Put_Real(Id::Max_Angle, st.max_angle, "(f8.4)");
        kit.Form_Put_Real(Id::Fwhm, st.fwhm_factor, "(f8.4)");
    } else {
        kit.Form_Put_Option(Id::Format, 1);
        Switch_Fields(kit, false);
        kit.Form_Put_Real(Id::N_Sigma, st.n_sigma, "(f4.2)");
    }
    kit.Form_Put_Real(Id::Threshold, st.threshold, "(f8.2)");
    std::string rest = first;
    if (const auto p = rest.find("Lambda:"); p != std::string::npos) {
        rest = rest.substr(p + 7);
        const auto words = Words(rest);
        double w = 0;
        if (!words.empty() && Real_Of(words[0], w)) {
            st.wavelength = float(w);
            kit.Form_Put_Real(Id::Lambda, st.wavelength, "(f12.4)");
        }
    }
    if (const auto p = rest.find("CELL:"); p != std::string::npos) kit.Form_Put_Text(Id::Cell, Trim(Left(rest.substr(p + 5))));
    if (lines.size() > 1) {
        const std::string second = LTCX_Text::Fixed_Text(lines[1], 150);
        const auto a = second.find("SPGr:");
        const auto b = a == std::string::npos ? a : second.find("<-", a + 5);
        if (b != std::string::npos) choose_system(LTCX_Text::Fixed_Text(Trim(Left(second.substr(a + 5, b - a - 5))), 40));
    }
}

}  // namespace Sievra
