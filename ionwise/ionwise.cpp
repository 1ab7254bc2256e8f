#include "ionwise/ionwise.hpp"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "bond_valence/bvs_energy_calc.hpp"
#include "bond_valence/formal_charges.hpp"
#include "formats/cif_reader.hpp"
#include "formats/cif_tokenizer.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "math/command_line.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace Ionwise {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_I_Wide;

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string Trimmed(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

struct Stop {};

// The name cut before the first `ext` of its file name (a folder's name is
// never searched); false when the file name holds none.
bool Cut_Extension(std::string& name, std::string_view ext) {
    const std::size_t at = name.find(ext, LTCX_String_Utilities::Folder_Of(name).size());
    if (at == std::string::npos) return false;
    name.erase(at);
    return true;
}

[[noreturn]] void Fail(Ionwise_State& st) {
    st.Exit_Status = 1;
    throw Stop{};
}

void Banner(std::ostream& o) {
    o << "\n\n"
      << "             ============================\n"
      << "             ====== IONWISE ======\n"
      << "             ============================\n"
      << "    ***********************************************\n"
      << "    *  Formal charges from  *.lcf or *.cif files  *\n"
      << "    ***********************************************\n"
      << "                (Version: October 2018)\n"
      << '\n';
}

// A CIF number with its standard deviation ("2(1)") read as its value.
bool CIF_Number(std::string_view text, float& v) {
    return LTCX_Number_Words::Read_Real(text.substr(0, text.find('(')), v, LTCX_Number_Words::Exponents::E);
}

// The line (from 1) that gives cell edge k: the LCF's "CELL" line or the
// CIF's _cell_length_ item; 0 when neither is found.
int Cell_Line(const LTCX_Structure_Files::File_Lines_Type& lines, int k) {
    const std::string item = std::string("_CELL_LENGTH_") + "ABC"[k];
    for (std::size_t i = 0; i < lines.line.size(); ++i) {
        const std::string u = Upper(std::string(LTCX_Text::Stripped(lines.line[i])));
        if (u.starts_with(item) || u.starts_with("CELL ") || u.starts_with("CELL\t")) return int(i + 1);
    }
    return 0;
}

void Treat(Ionwise_State& st) {
    auto& out = *st.Console;
    using namespace LTCX_Structure_Files;
    std::error_code ec;
    Init_Err_Files();
    st.File_Lines = {};
    // List lines may name folders with either separator.
    const std::string lcf_in = LTCX_Files::To_Path(st.Name + ".lcf").string();
    const std::string cif_in = LTCX_Files::To_Path(st.Name + ".cif").string();
    std::string read;  // the file read
    if (fs::exists(lcf_in, ec)) {
        read = lcf_in;
        Readn_set_Xtal_Structure(lcf_in, st.Cell, st.SpG, st.Atoms, "LCF", {}, &st.File_Lines);
    } else if (fs::exists(cif_in, ec)) {
        read = cif_in;
        // One parse of the file for its structure and its oxidation numbers.
        CIF_Range range;
        Readn_set_Xtal_Structure(cif_in, st.Cell, st.SpG, st.Atoms, "CIF", {}, &st.File_Lines, &range);
        for (const std::string& w : Warn_Files_Mess) out << w << '\n';
        if (ERR_Files) {
            out << Trimmed(ERR_Files_Mess) << "\n\n => PROGRAM IONWISE finished in error!\n";
            Fail(st);
        }
        Set_Reported_Oxidation_Numbers(range.doc, st.Atoms);
    } else {
        // The file asked for, whole; without an extension both looked for.
        out << " File: " << LTCX_Files::Whole_Path(st.Name)
            << (st.Extension.empty() ? std::string(".lcf (or .cif)") : Trimmed(st.Extension)) << " doesn't exist!\n";
        Fail(st);
    }
    if (!ERR_Files) Structure_Has_Atoms(st.Atoms, read);
    // The file read gives the job its path: a backslash that separated
    // there (sub\LiFePO4) puts the run's files beside it.
    if (!read.empty() && st.Code == st.Name) st.Code = read.substr(0, read.size() - 4);
    ++st.Treated;
    LTCX_Files::Output_File fch(st.Code + ".fch");
    if (!fch) {
        out << " => " << fch.Error() << '\n';
        Fail(st);
    }
    out << "  => Treating the file: #" << Fmt_I(st.Treated, 6) << "  " << Trimmed(st.Name) << Trimmed(st.Extension)
        << '\n';
    if (ERR_Files) {
        out << Trimmed(ERR_Files_Mess) << "\n\n => PROGRAM IONWISE finished in error!\n";
        Fail(st);
    }
    // A cell edge the BVEL grid cannot hold is damage, refused before the
    // charges are searched in it.
    for (int k = 0; k < 3; ++k) {
        if (st.Cell.lengths[k] <= Max_Cell_Length) continue;
        out << " => Cell length " << "abc"[k] << " beyond " << Fmt_F(Max_Cell_Length, 6, 1) << " A ("
            << read << ", line " << Cell_Line(st.File_Lines, k)
            << ")\n\n => PROGRAM IONWISE finished in error!\n";
        Fail(st);
    }
    LTCX_BVS_Energy_Calc::Init_Err_BVS();
    LTCX_BVS_Energy_Calc::SET_IONWISE(st.SpG, st.Cell, st.Atoms, 0.002f, fch.Stream());
    if (LTCX_BVS_Energy_Calc::ERR_BVS || LTCX_BVS_Energy_Calc::ERR_Charges) {
        // The structure as a whole has no charges: the file is named.
        out << Trimmed(LTCX_BVS_Energy_Calc::ERR_BVS ? LTCX_BVS_Energy_Calc::ERR_BVS_Mess
                                                      : LTCX_BVS_Energy_Calc::ERR_Charges_Mess)
            << " (" << read << ")\n\n => PROGRAM IONWISE finished in error!\n";
        fch.Commit();  // the report up to the failure
        Fail(st);
    }
    fch.Stream() << " => Formal Charges: \n\n";
    for (const auto& a : st.Atoms.Atom)
        fch.Stream() << "    " << LTCX_Text::Fixed_Text(a.Label, 4) << ": " << Fmt_F(a.Charge, 5, 2) << '\n';
    st.Species = Choose_Species(st.Atoms, st.Cmd.Requested_Species);

    LTCX_Files::Output_File lcf(st.Code + "_fch.lcf");
    if (lcf) {
        auto& o = lcf.Stream();
        o << "Title  LCF-file generated from by Ionwise\n";
        Write_LCF(o, st.Cell, st.SpG, st.Atoms);
        o << "\n!   Valdris instructions\n";
        if (st.Cmd.Soft) o << "SOFTBVS\n";
        o << "!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
             "estimation\n"
          << BVEL_Line(st.Cell, st.Species) << '\n'
          << "PERCOLATION   3.5\n";
    }
    // A result not written fails the run, though the next entry of a list is treated.
    if (!lcf || !lcf.Commit()) out << " => " << lcf.Error() << '\n', st.Exit_Status = 1;
    if (!fch.Commit()) out << " => " << fch.Error() << '\n', st.Exit_Status = 1;
    // Named as from the buffer's own folder, where Valdris takes its entries from.
    if (st.Buffer)
        st.Buffer->Stream() << LTCX_Files::As_Named_In_Job(st.Buffer_File, Trimmed(st.Code) + "_fch.lcf") << '\n';
}

}  // namespace

std::string Misplaced_Word(std::span<const std::string> args) {
    for (std::size_t k = 2; k < args.size(); ++k)
        if (k > 2 || Upper(args[k]).find("SOFTBVS") == std::string::npos) return args[k];
    return {};
}

Ionwise_Command Parse_Ionwise_Command(std::span<const std::string> args, bool no_wait) {
    Ionwise_Command c;
    c.No_Wait = no_wait;
    if (args.empty()) return c;
    c.File_Given = true;
    const std::string& first = args[0];
    c.Name = first;
    if (Cut_Extension(c.Name, ".lcf")) c.Extension = ".lcf", c.Wait = true;
    if (Cut_Extension(c.Name, ".cif")) c.Extension = ".cif", c.Wait = true;
    if (std::string list = first; Cut_Extension(list, ".buf")) c.List_Mode = true, c.Wait = true, c.Name = first;
    if (args.size() >= 2) {
        const std::string six = args[1].substr(0, 6);
        const std::string u = Upper(six);
        if (u != "SOFTBV" && u != "WAIT") c.Requested_Species = six;
        std::string rest;
        for (std::size_t k = 1; k < args.size(); ++k) rest += args[k] + " ";
        if (Upper(rest).find("SOFTBVS") != std::string::npos) c.Soft = true;
    }
    return c;
}

bool Set_Reported_Oxidation_Numbers(const LTCX_Structure_Files::File_Lines_Type& lines,
                                    LTCX_Atom_Lists::Atom_List_Type& atoms) {
    LTCX_CIF::CIF_Document doc;
    LTCX_CIF::CIF_Syntax_Error err;
    LTCX_CIF::Parse_CIF(lines.line, 1, int(lines.line.size()), doc, err);  // the reader accepted the file
    return Set_Reported_Oxidation_Numbers(doc, atoms);
}

bool Set_Reported_Oxidation_Numbers(const LTCX_CIF::CIF_Document& doc,
                                    LTCX_Atom_Lists::Atom_List_Type& atoms) {
    for (const auto& block : doc.blocks) {
        int col_ox = -1;
        const LTCX_CIF::CIF_Loop* loop = block.Find_Loop("_atom_type_oxidation_number", col_ox);
        if (!loop) continue;
        const int col_sym = loop->Column("_atom_type_symbol");
        // Distinct scattering symbols in order of first appearance.
        std::vector<std::string> types;
        for (const auto& a : atoms.Atom)
            if (std::find(types.begin(), types.end(), a.Scatt_Symbol) == types.end()) types.push_back(a.Scatt_Symbol);
        std::vector<float> number(types.size(), 0.0f);
        for (int r = 0; r < loop->Rows(); ++r) {
            float v = 0.0f;
            if (!CIF_Number(doc.Text(loop->At(r, col_ox)), v)) continue;
            if (col_sym >= 0) {
                const std::string sym = Upper(std::string(doc.Text(loop->At(r, col_sym))));
                for (std::size_t t = 0; t < types.size(); ++t)
                    if (Upper(Trimmed(types[t])) == sym) number[t] = v;
            } else if (std::size_t(r) < types.size()) {
                number[std::size_t(r)] = v;
            }
        }
        for (auto& a : atoms.Atom)
            a.Charge = number[std::size_t(std::find(types.begin(), types.end(), a.Scatt_Symbol) - types.begin())];
        return true;
    }
    return false;
}

std::string Choose_Species(const LTCX_Atom_Lists::Atom_List_Type& atoms, const std::string& requested) {
    if (!Trimmed(requested).empty()) return requested;
    const LTCX_Atom_Lists::Atom_Type* mobile = nullptr;
    const LTCX_Atom_Lists::Atom_Type* smallest = nullptr;
    for (const auto& a : atoms.Atom) {
        if (a.Charge < 0.0f) continue;
        const std::string s = LTCX_Text::Fixed_Text(a.Chem_Symbol, 2);
        if (s == "Li" || s == "Na" || s == "H ") {
            mobile = &a;
            break;
        }
        if (a.Charge < 15.0f && (!smallest || a.Charge < smallest->Charge)) smallest = &a;
    }
    if (!mobile) mobile = smallest;
    if (!mobile && !atoms.Atom.empty()) mobile = &atoms.Atom.front();
    if (!mobile) return std::string();
    const long q = std::lround(mobile->Charge);
    const std::string sym = Trimmed(mobile->Chem_Symbol);
    return q >= 0 ? sym + "+" + Fmt_I(q, 1) : sym + Fmt_I(q, 2);
}

std::string BVEL_Line(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::string& species) {
    std::string line = "BVEL ";
    for (std::size_t k = 0; k < 3; ++k) {
        // From the length as written (4.95, not the float 4.9499998), so that
        // halves round away from zero as they read.
        double a = cell.lengths[k];
        // Stars beyond the field leave the length as it is.
        LTCX_Lines::List_Value(LTCX_Text::Stripped(Fmt_F(cell.lengths[k], 14, 5)), a);
        // Valdris reads the line by words: a count that fills its five
        // columns (an edge from 1000 A) keeps a blank before it.
        line += Fmt_I_Wide(std::lround(a * 10.0), 5);
    }
    return line + " " + LTCX_Text::Fixed_Text(species, 6) + Fmt_F(10.0, 8, 2) + Fmt_F(3.0, 8, 2);
}

int End_Program(Ionwise_State& st) {
    if (st.Buffer) {
        if (!st.Buffer->Commit()) *st.Console << " => " << st.Buffer->Error() << '\n', st.Exit_Status = 1;
        st.Buffer.reset();
    }
    if (st.Cmd.Wait && !st.Cmd.No_Wait) {
        *st.Console << " => Please, press <cr> to finish the program" << std::flush;
        std::string line;
        std::getline(*st.Input, line);
    }
    return st.Exit_Status;
}

int Run_Ionwise(Ionwise_State& st, std::span<const std::string> args) {
    auto& out = *st.Console;
    constexpr LTCX_Command_Line::Program_Line program_line{
        .program = "ionwise",
        .usage = " Usage: ionwise [code[.lcf|.cif] | list.buf] [species | softbvs | wait] [softbvs] [--no-wait]",
        .version = "ionwise (Version: October 2018)",
        .no_wait = true};
    const auto words = LTCX_Command_Line::Read_Command_Line(args, program_line, out, out);
    if (words.exit_code) return st.Exit_Status = *words.exit_code;
    // The species stands second: a word after it that is not softbvs (the
    // species after softbvs, say) would be passed over, and the run would
    // write the instructions of another ion.
    if (const std::string misplaced = Misplaced_Word(words.words); !misplaced.empty()) {
        out << "ionwise: unexpected word " << misplaced
            << " (the species is the second word, softbvs the second or the third: ionwise code Na+1 softbvs)\n"
            << program_line.usage << '\n';
        return st.Exit_Status = 2;
    }
    Banner(out);
    st.Cmd = Parse_Ionwise_Command(words.words, words.no_wait);
    std::ifstream list;
    try {
        if (st.Cmd.List_Mode) {
            list.open(st.Cmd.Name);
            if (!list) {
                out << " => The list file " << st.Cmd.Name << " cannot be opened\n";
                Fail(st);
            }
            // Beside the list, as every other result of the run.
            st.Buffer_File = LTCX_Files::Beside_Job(st.Cmd.Name, "lcf_buffer.buf");
            st.Buffer = std::make_unique<LTCX_Files::Output_File>(st.Buffer_File);
            if (!*st.Buffer) {
                out << " => " << st.Buffer->Error() << '\n';
                st.Buffer.reset();
                Fail(st);
            }
        }
        const std::clock_t start = std::clock();
        for (;;) {
            if (st.Cmd.List_Mode) {
                std::string line;
                if (!LTCX_Lines::Get_Line(list, line)) break;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                line = Trimmed(line);
                st.Extension = LTCX_String_Utilities::File_Extension(line);
                // A name of the list is taken from the list's own folder, and
                // the results are written there, beside the list.
                const std::string name = LTCX_String_Utilities::Without_Extension(line);
                st.Name = LTCX_Files::Beside_Job(st.Cmd.Name, name);
                st.Code = LTCX_Files::Beside_Job(st.Cmd.Name, LTCX_Files::File_Name_Here(name));
            } else if (!st.Cmd.File_Given) {
                out << " => Code of the file xx.lcf(cif) (give xx): " << std::flush;
                std::string name;
                if (!std::getline(*st.Input, name)) name.clear();
                name = Trimmed(name);
                st.Extension.clear();
                if (Cut_Extension(name, ".cif")) st.Extension = ".cif";
                if (Cut_Extension(name, ".lcf")) st.Extension = ".lcf";
                if (name.empty()) {
                    out << " => No file has been provided!\n";
                    st.Exit_Status = 1;
                    return End_Program(st);
                }
                st.Name = st.Code = name;
            } else {
                st.Name = st.Code = st.Cmd.Name;
                st.Extension = st.Cmd.Extension;
            }
            Treat(st);
            if (!st.Cmd.List_Mode) break;
        }
        const double dt = double(std::clock() - start) / CLOCKS_PER_SEC;
        out << "\n  Total number of treated files: " << Fmt_I(st.Treated, 5) << '\n'
            << "  CPU-Time: " << Fmt_F(dt, 10, 2) << " seconds\n"
            << "  CPU-Time: " << Fmt_F(dt / 60.0, 10, 2) << " minutes\n";
    } catch (const Stop&) {
    }
    return End_Program(st);
}

int IONWISE_MAIN(std::span<const std::string> args) {
    Ionwise_State st;
    return Run_Ionwise(st, args);
}

}  // namespace Ionwise
