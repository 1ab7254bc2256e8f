// Dunmoor's input file: an LCF structure file with Dunmoor's own keyword
// lines above the atoms, or a CIF file for the structure alone; its writer
// and the built-in SrTiO3 template.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>

#include "dunmoor/dunmoor.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/ascii.hpp"

namespace Dunmoor {

namespace {

std::string Upper(std::string s) {
    LTCX_Ascii::To_Upper(s);
    return s;
}
std::string Left_Adjusted(const std::string& s) {
    auto p = s.find_first_not_of(" \t");
    return p == std::string::npos ? std::string() : s.substr(p);
}
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s;
}
// Columns from `col` (counted from 1) on.
std::string From_Column(const std::string& s, std::size_t col) { return s.size() >= col ? s.substr(col - 1) : ""; }

template <class... T>
bool Read_Values(const std::string& text, T&... v) {
    LTCX_Lines::Text_List list(text);
    return (list.Next(v) && ...);
}

bool Fail(Dunmoor_State& st, std::string text) {
    st.message = std::move(text);
    st.command_state = 1;
    return false;
}

// Dunmoor's keyword of an upper-cased, left-adjusted line, and the column
// (from 0) where its values begin. The keyword is the first word, so any
// number of blanks may follow it; a seven-letter keyword written against
// its value ("PATTERN5.0 ...", as the old seven-column field allowed) still
// counts. A line that names none gives an empty keyword.
std::string Keyword_Of(const std::string& line, std::size_t& at) {
    static constexpr std::string_view Keys[] = {"TITLE",  "SUPCEL",  "UVWX",    "REFLIST", "RANDOMB", "LAMBDA",
                                                "BACKGD", "JOBTYPE", "PATTERN", "SIZE_LG", "POWFILE", "SPGR"};
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view word(line.data(), end);
    for (std::string_view k : Keys)
        if (word == k) return at = end, std::string(k);
    for (std::string_view k : Keys)
        if (k.size() == 7 && word.size() > 7 && word.substr(0, 7) == k) return at = 7, std::string(k);
    at = end;
    return {};
}

// Fw.d of the file's layout when that text reads back as the value, else
// the shortest text that does, after a blank: a step of 0.004 written as
// 0.00, or an atom on a third written as 0.3333, would make the saved file
// another input than the one saved (or one the reader refuses).
std::string Exact_F(float x, int w, int d) { return LTCX_String_Utilities::Float_Field_Text(x, w, d); }

// The lines 5 to 9 of the input file, shared with the template.
void Condition_Lines(std::ostream& out, const Powder_Conditions& c) {
    out << "Lambda " << Exact_F(c.lambda, 12, 5) << '\n'
        << "UVWX " << Exact_F(c.U, 15, 5) << Exact_F(c.V, 15, 5) << Exact_F(c.W, 15, 5) << Exact_F(c.X, 15, 5) << '\n'
        << "Pattern " << Exact_F(c.thmin, 12, 2) << Exact_F(c.step, 12, 2) << Exact_F(c.thmax, 12, 2) << '\n'
        << "Backgd " << Exact_F(c.bkg, 12, 3) << '\n'
        << "Size_LG " << Exact_F(c.Ls, 10, 2) << Exact_F(c.Gs, 10, 2) << '\n';
}

}  // namespace

void Read_Input_File(Dunmoor_State& st) {
    st.command_state = 0;
    if (Trimmed(st.file_name).empty()) {
        st.command_state = -1;
        return;
    }
    std::string name = Trimmed(st.file_name);
    std::string mode;
    const auto base = std::filesystem::path(name).filename().string();
    if (base.find('.') == std::string::npos) {
        if (std::filesystem::exists(name + ".cif"))
            mode = "CIF", name += ".cif";
        else if (std::filesystem::exists(name + ".lcf"))
            mode = "LCF", name += ".lcf";
        else
            return (void)Fail(st, "Extention file unknown!");
        st.file_name = name;
    } else {
        std::string ext = Upper(LTCX_String_Utilities::File_Extension(name).substr(1, 3));
        if (ext == "CIF")
            mode = "CIF";
        else if (ext == "LCF")
            mode = "LCF";
        else
            return (void)Fail(st, "Extention file unknown!");
    }
    namespace SF = LTCX_Structure_Files;
    SF::File_Lines_Type lines;
    SF::Init_Err_Files();
    // By its whole name, which the reader's messages then give.
    SF::Readn_set_Xtal_Structure(Whole_Name(name), st.cell, st.spg, st.atoms, mode, {}, mode == "LCF" ? &lines : nullptr);
    // The pattern is calculated from the atoms: a file without any (an LCF
    // cut before its ATOM lines) is refused here, naming it.
    if (!SF::ERR_Files) SF::Structure_Has_Atoms(st.atoms, LTCX_Files::Whole_Path(name));
    if (SF::ERR_Files) return (void)Fail(st, Trimmed(SF::ERR_Files_Mess));
    st.spg_text.clear();

    auto& c = st.cond;
    // A value that does not read, or that the calculation cannot take, is
    // refused at its line: a default in its place would give another
    // pattern than the file asks for (Lambda 1e39 as 1.56).
    int wave_line = 0, range_line = 0;
    const auto refuse = [&](const std::string& what, int line) {
        Fail(st, what + " (" + LTCX_Files::Whole_Path(name) + ", line " + std::to_string(line) + ")");
    };
    for (int n = 0; mode == "LCF" && n < lines.nlines && n < int(lines.line.size()); ++n) {
        const std::string& raw = lines.line[std::size_t(n)];
        const std::string line = Left_Adjusted(Upper(raw));
        if (line.substr(0, 4) == "ATOM") break;
        // Upper-casing keeps the columns, so both texts share `at`.
        const std::string stored = Left_Adjusted(raw);
        std::size_t at = 0;
        const std::string key = Keyword_Of(line, at);
        const std::string values = Left_Adjusted(From_Column(line, at + 1));
        const std::string text = Trimmed(Left_Adjusted(From_Column(stored, at + 1)));
        if (key == "TITLE") {
            c.title = Trimmed(text.substr(0, 140));
        } else if (key == "JOBTYPE") {
            c.radiation = (!text.empty() && (text[0] == 'N' || text[0] == 'n')) ? 1 : 0;
        } else if (key == "POWFILE") {
            std::string f = Trimmed(text);
            st.profile_file = f.empty() ? Trimmed(st.job_code) + "_dunmoor.dat" : f;
        } else if (key == "SPGR") {
            st.spg_text = text;
        } else if (key == "REFLIST") {
            st.reflection_list_flag = true;
        } else if (key == "SUPCEL") {
            int n1 = 0, n2 = 0, n3 = 0;
            const std::string& rest = values;
            LTCX_Lines::Text_List list(rest);  // holds a view: rest outlives it
            if (!(list.Next(n1) && list.Next(n2) && list.Next(n3)))
                return refuse("The three multipliers of the SupCel line cannot be read", n + 1);
            // The fourth item's first character.
            std::size_t items = 0, i = 0;
            while (i < rest.size() && items < 3) {
                while (i < rest.size() && !LTCX_Lines::Is_List_Separator(rest[i])) ++i;
                while (i < rest.size() && LTCX_Lines::Is_List_Separator(rest[i])) ++i;
                ++items;
            }
            if (i >= rest.size()) return refuse("The SupCel line ends before its Y or N", n + 1);
            if (std::min({n1, n2, n3}) < 1 || std::max({n1, n2, n3}) > 200)
                return refuse("The multipliers of the SupCel line must be 1 to 200", n + 1);
            st.supercell = true;
            st.multipliers = {n1, n2, n3};
            if (rest[i] == 'Y') st.atom_list_flag = true;
        } else if (key == "RANDOMB") {
            if (!Read_Values(values, st.distortion))
                return refuse("The distortion of the RandomB line cannot be read", n + 1);
            if (!(st.distortion >= 0.0f) || LTCX_Format::Fmt_F(st.distortion, 12, 3).find('*') != std::string::npos)
                return refuse("The distortion of the RandomB line must lie from 0 below 10000000 angstroms", n + 1);
        } else if (key == "UVWX" || key == "LAMBDA" || key == "BACKGD" || key == "PATTERN" || key == "SIZE_LG") {
            const bool read = key == "UVWX"      ? Read_Values(values, c.U, c.V, c.W, c.X)
                              : key == "LAMBDA"  ? Read_Values(values, c.lambda)
                              : key == "BACKGD"  ? Read_Values(values, c.bkg)
                              : key == "PATTERN" ? Read_Values(values, c.thmin, c.step, c.thmax)
                                                 : Read_Values(values, c.Ls, c.Gs);
            if (!read) return refuse("The values of the " + key + " line cannot be read", n + 1);
            if (std::string why = Condition_Fault(c, key); !why.empty()) return refuse(why, n + 1);
            if (key == "LAMBDA") wave_line = n + 1;
            if (key == "PATTERN") range_line = n + 1;
        }
    }
    Set_Sintl_Max(c);
    if (mode == "LCF")
        if (std::string why = Conditions_Fault(
                c, double(st.cell.volume),
                double(std::max({st.cell.lengths[0], st.cell.lengths[1], st.cell.lengths[2]})));
            !why.empty())
            return refuse(why, wave_line > 0 ? wave_line : std::max(range_line, 1));
}

std::string Whole_Name(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path p(name);
    if (name.empty() || p.is_absolute()) return name;
    const std::filesystem::path whole = std::filesystem::absolute(p, ec);
    return ec ? name : whole.string();
}

bool Write_Input_File(Dunmoor_State& st, const std::string& path) {
    LTCX_Files::Output_File file(path);
    if (!file) return Fail(st, "Cannot create the file " + Whole_Name(path) + ": " + file.Error());
    auto& out = file.Stream();
    const auto& c = st.cond;
    out << "Title  " << Trimmed(c.title) << '\n' << "Cell ";
    for (int i = 0; i < 3; ++i) out << Exact_F(st.cell.lengths[i], 10, 4);
    for (int i = 0; i < 3; ++i) out << Exact_F(st.cell.angles[i], 10, 2);
    // A group that no symbol of its setting names (one built from the
    // operators of the file) is written as its operators, which the reader
    // builds back into the same group.
    out << '\n';
    if (const std::string symbol = Group_Symbol(st);
        LTCX_Crystallographic_Symmetry::Symbol_Builds_Group(symbol, st.spg) || st.spg.SymopSymb.empty())
        out << "Spgr " << symbol << '\n';
    else
        for (int k = 0; k < st.spg.Multiplicity && k < int(st.spg.SymopSymb.size()); ++k)
            out << "SYMM " << Trimmed(st.spg.SymopSymb[std::size_t(k)]) << '\n';
    out
        << (c.radiation == 1 ? "Jobtype   Neutrons" : "Jobtype   X-rays") << '\n';
    Condition_Lines(out, c);
    if (st.reflection_list_flag) out << "Reflist \n";
    if (st.supercell) {
        out << "SupCel " << LTCX_Format::Fmt_I(st.multipliers[0], 4) << LTCX_Format::Fmt_I(st.multipliers[1], 4)
            << LTCX_Format::Fmt_I(st.multipliers[2], 4) << "    " << (st.atom_list_flag ? 'Y' : 'N') << '\n'
            << "RandomB " << Exact_F(st.distortion, 12, 3) << '\n';
    }
    for (int a = 0; a < st.atoms.N_Atoms; ++a) {
        const auto& at = st.atoms.Atom[std::size_t(a)];
        // A label of more than 8 characters is written whole: cut, two
        // atoms could read back under one label.
        std::string label = Trimmed(at.Label);
        label.resize(std::max<std::size_t>(label.size(), 8), ' ');
        // The scattering symbol keeps an ion's charge (Fe3+): written as
        // the element alone, Fe2+ and Fe3+ sharing a site would read back
        // as one species written twice.
        const std::string sym(LTCX_Structure_Files::LCF_Type_Symbol(at));
        // This format reads an occupancy below 1E-5 as the full site: an
        // atom of less (a vacancy a CIF keeps) stays a comment, never a full atom.
        const bool empty = at.Occ < LTCX_Structure_Files::LCF_Full_Site_Below;
        if (empty) out << "! " << Trimmed(at.Label) << ": an occupancy below 1E-5 reads as the full site here\n!";
        out << "Atom " << label << std::string(std::max<std::size_t>(4 - sym.size(), 1), ' ') << sym
            << Exact_F(at.X[0], 14, 4) << Exact_F(at.X[1], 14, 4) << Exact_F(at.X[2], 14, 4)
            << Exact_F(at.Biso, 12, 4) << Exact_F(at.Occ, 12, 4);
        // A moment, or a charge that no sign of the symbol carries, takes
        // its own column after the occupancy.
        const bool signed_symbol = sym.find_first_of("+-") != std::string::npos;
        if (at.Moment != 0.0f || (at.Charge != 0.0f && !signed_symbol))
            out << Exact_F(at.Moment, 8, 2) << Exact_F(at.Charge, 8, 2);
        out << '\n';
        // The reader holds anisotropic parameters as betas: a Beta line
        // gives them back (without it the atom returns with its Biso alone).
        if (at.Thermal_Kind == "aniso") {
            out << (empty ? "!Beta " : "Beta ");
            for (float b : at.Aniso) out << Exact_F(b, 12, 6);
            out << '\n';
        }
    }
    if (!file.Commit()) return Fail(st, "Cannot write the file " + Whole_Name(path) + ": " + file.Error());
    st.file_name = std::filesystem::path(path).filename().string();
    return true;
}

bool Write_Template(Dunmoor_State& st, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.find('.');
    LTCX_Files::Output_File file(path);
    if (!file) return Fail(st, "Cannot create the file " + Whole_Name(path) + ": " + file.Error());
    auto& out = file.Stream();
    const std::string code = dot == std::string::npos ? std::string() : LTCX_String_Utilities::Without_Extension(name);
    const std::string profile = code + "_dunmoor.dat";
    out << "Title  Powder diffraction pattern calculation for SrTiO3\n"
        << "Cell     3.900   3.900  3.900   90.0  90.0  90.0\n"
        << "Spgr  P m -3 m\n"
        << "Jobtype   neutrons\n";
    Condition_Lines(out, st.cond);
    out << "POWfile " << profile << '\n'
        << "Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.000\n"
        << "Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   1.000\n"
        << "Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000\n";
    if (!file.Commit()) return Fail(st, "Cannot write the file " + Whole_Name(path) + ": " + file.Error());
    st.file_name = name;
    st.job_code = code;
    st.profile_file = profile;
    return true;
}

}  // namespace Dunmoor
