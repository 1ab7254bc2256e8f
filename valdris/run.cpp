// The frame of a Valdris run: command line, list mode, the steps of each
// structure and the end of the run.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/atom_list_io.hpp"
#include "crystal/distances.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "formats/structure_writers.hpp"
#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/math_general.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/space_group_report.hpp"
#include "valdris/keywords.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

void File_Not_Written(Valdris_State& st, const std::string& mess) {
    st.Out() << " => " << mess << '\n';
    if (st.Listing) st.Lst() << " => " << mess << '\n';
    st.Unwritten = true;
    st.Exit_Status = 1;
}

namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

void Banner(std::ostream& o) {
    o << "\n\n"
      << "                      ==============================\n"
      << "                      ====== PROGRAM VALDRIS ======\n"
      << "                      ==============================\n"
      << "    " << std::string(71, '*') << '\n'
      << "    * Distances, angles and Bond-Valence Sums from  *.lcf or *.cif files  *\n"
      << "    *     Calculation of BVS and Bond-Valence Energy Landscape maps       *\n"
      << "    " << std::string(71, '*') << '\n'
      << "                           (Version: July 2018)\n"
      << '\n';
}

[[noreturn]] void Stop(Valdris_State& st) {
    st.Exit_Status = 1;
    throw Stop_Run{1};
}

std::string Cpu_Line(std::string_view head, double dt) {
    const int minutes = int(dt / 60.0);
    const double seconds = (dt / 60.0 - minutes) * 60.0;
    return std::string(head) + Fmt_I(minutes, 3) + " minutes" + Fmt_F(seconds, 8, 4) + " seconds";
}

// LCF_file.lcf, which the user is invited to edit, is not lost to the next
// CIF input: an earlier file that differs is kept as LCF_file.lcf.old.
void Write_LCF_From_CIF(Valdris_State& st) {
    // Beside the CIF it was made from, as every other file of the run; it
    // names the CIF as seen from there.
    const std::string name = LTCX_Files::Beside_Job(st.Input_File, "LCF_file.lcf");
    std::ostringstream text;
    text << "Title  LCF-file generated from CIF file: " << LTCX_Files::Named_From(name, st.Code + ".cif") << '\n';
    LTCX_Structure_Files::Write_LCF(text, st.Cell, st.SpG, st.Atoms);
    std::error_code ec;
    // Only a plain file is read (never a pipe that would hold the run, nor
    // what a link names); one that differs is kept before it is replaced.
    if (fs::is_regular_file(fs::symlink_status(LTCX_Files::To_Path(name), ec))) {
        std::ifstream old(name, std::ios::binary);
        std::ostringstream before;
        before << old.rdbuf();
        std::string why;
        if (before.str() != text.str() && !LTCX_Files::Keep_Previous(LTCX_Files::To_Path(name), why))
            return File_Not_Written(st, why + "; " + LTCX_Files::Whole_Path(name) + " is not written");
    }
    LTCX_Files::Output_File out(name);
    if (out) out.Stream() << text.str();
    if (!out || !out.Commit()) return File_Not_Written(st, out.Error());  // the others are written, the run fails
    st.Out() << " => A LCF-file has been generated from CIF -> " << name << "\n"
             << "    This file may be used to add instructions for VALDRIS\n";
}

void Charge_Check(Valdris_State& st) {
    for (const auto& a : st.Atoms.Atom)
        if (std::fabs(a.Charge) <= 0.001f) st.Charge_Flag = false;
    if (!st.Charge_Flag) return;
    double p = 0.0, n = 0.0;
    for (const auto& a : st.Atoms.Atom) (a.Charge > 0.0f ? p : n) += double(a.Charge) * a.Occ;
    const double t = p + n;
    auto& o = st.Lst();
    o << "\n => Weighted positive charge of the asymmetric unit: " << Fmt_F(p, 10, 4) << '\n'
      << " => Weighted negative charge of the asymmetric unit: " << Fmt_F(n, 10, 4) << '\n';
    // Compared in the printed precision, so that a total shown as 0.1000 is
    // satisfied and 0.1001 is not, whatever the rounding of the sums.
    if (std::fabs(std::round(t * 1.0e4)) > 1000.0)
        o << " => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge: " << Fmt_F(t, 10, 4) << '\n';
    else
        o << " => Electro-neutrality satisfied (q <= 0.1), total charge: " << Fmt_F(t, 10, 4) << '\n';
}

void Distances(Valdris_State& st) {
    using namespace LTCX_Distances_Angles;
    Init_Err_Geometry();
    const auto& ins = st.Ins;
    if (ins.Restr) {
        Restraint_Options opt;
        opt.Write_Restraints = true;
        // A name of the job file, and the default one, lie beside the job.
        if (ins.Restr_File && !ins.Restr_File_Name.empty()) opt.Restraints_File = ins.Restr_File_Name;
        opt.Restraints_File = LTCX_Files::Beside_Job(st.Input_File, opt.Restraints_File);
        opt.Restraint_Dist_Max = ins.Rest_Dist;
        opt.Restraint_Angle_Min = ins.Rest_Angle;
        Calc_Distances_Angles_Sigma(ins.Dmax, ins.Dangl, st.Cell, st.SpG, st.Atoms, &st.Lst(), opt);
    } else if (ins.Distan) {
        Calc_Distances_Angles_Sigma(ins.Dmax, ins.Dangl, st.Cell, st.SpG, st.Atoms, &st.Lst());
    } else {
        Calc_Distances_Angles_Sigma(ins.Dmax, ins.Dangl, st.Cell, st.SpG, st.Atoms, nullptr);
    }
    if (ERR_Geometry) {
        st.Lst() << '\n' << ERR_Geometry_Mess << '\n';
        st.Out() << '\n' << ERR_Geometry_Mess << '\n';
        Stop(st);
    }
}

void Copy_File_To_Console(Valdris_State& st, const std::string& name) {
    std::ifstream in(name);
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) st.Out() << line << '\n';
}

void Close_Listing(Valdris_State& st) {
    if (st.Listing) {
        if (!st.Listing->Commit()) st.Out() << " => " << st.Listing->Error() << '\n', st.Exit_Status = 1;
        st.Listing.reset();
    }
}

}  // namespace

void Treat_Structure(Valdris_State& st) {
    auto& out = st.Out();
    // List lines may name folders with either separator.
    const std::string lcf = LTCX_Files::To_Path(st.Code + ".lcf").string();
    const std::string cif = LTCX_Files::To_Path(st.Code + ".cif").string();
    std::error_code ec;
    st.Charge_Flag = true;
    st.CIF_Input = false;
    st.Unwritten = false;
    st.Lines = {};
    st.Map = {};
    LTCX_Structure_Files::Init_Err_Files();
    // The file found gives the job its path: a backslash that separated
    // there (sub\LiFePO4) puts every file of the run beside it in sub/.
    const auto take = [&](const std::string& found) { st.Code = found.substr(0, found.size() - 4); };
    if (fs::exists(lcf, ec)) {
        st.CPU_Start = std::clock();
        take(lcf);
        st.Input_File = st.Code + ".lcf";
        LTCX_Structure_Files::Readn_set_Xtal_Structure(lcf, st.Cell, st.SpG, st.Atoms, "LCF", {}, &st.Lines);
        st.LCF_Seen = true;
    } else if (st.CPU_Start = std::clock(); fs::exists(cif, ec)) {
        take(cif);
        st.Input_File = st.Code + ".cif";
        LTCX_Structure_Files::Readn_set_Xtal_Structure(cif, st.Cell, st.SpG, st.Atoms, "CIF");
        st.CIF_Input = true;
        for (const std::string& w : LTCX_Structure_Files::Warn_Files_Mess) out << w << '\n';
    } else {
        out << " File: " << LTCX_Files::Whole_Path(st.Code) << ".lcf (or .cif) does'nt exist!\n";
        Stop(st);
    }
    if (!LTCX_Structure_Files::ERR_Files) LTCX_Structure_Files::Structure_Has_Atoms(st.Atoms, st.Input_File);
    ++st.File_Counter;
    out << " => Treating file #:" << Fmt_I(st.File_Counter, 5) << "  -> " << Trimmed(st.Input_File) << '\n';
    if (LTCX_Structure_Files::ERR_Files) {
        out << Trimmed(LTCX_Structure_Files::ERR_Files_Mess) << '\n' << "\n => PROGRAM VALDRIS finished in error!\n";
        Stop(st);
    }
    st.Listing = std::make_unique<LTCX_Files::Output_File>(st.Code + ".bvs");
    if (!*st.Listing) {
        out << " => " << st.Listing->Error() << '\n';
        st.Listing.reset();
        Stop(st);
    }
    auto& lst = st.Lst();
    Banner(lst);
    lst << " \n\n";

    // Each LCF input starts from the default instructions, so that a switch
    // of one file of a list does not act on the next; a CIF input has none
    // and keeps those of the LCF before it.
    if (!st.CIF_Input) st.Ins = Valdris_Instructions{};
    auto& ins = st.Ins;
    ins.Dmax = 3.2f, ins.Dangl = 0.0f;
    ins.Title.clear();
    ins.Delta = 0.0f;
    ins.Rest_Dist = 2.5f, ins.Rest_Angle = 45.0f;

    if (st.CIF_Input) {
        lst << " => Data obtained from CIF file: " << st.Code << ".cif\n\n";
        Write_LCF_From_CIF(st);
    } else {
        lst << " => Content of the input file: \n\n";
        for (const auto& l : st.Lines.line) lst << std::string(10, ' ') << LTCX_Text::Trimmed(l) << '\n';
    }
    lst << " \n\n";
    LTCX_Crystal_Metrics::Write_Crystal_Cell(st.Cell, lst);
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(st.SpG, lst, true);
    LTCX_Atom_Lists::Write_Atom_List(st.Atoms, 0, lst);

    Charge_Check(st);

    ins.Tol = 30.0f;
    if (st.CIF_Input) ins.Distan = true;
    else Read_Instructions(st.Lines.line, st.Cmd.Mode, ins);
    // A line of no instruction that looks like one is named: passed over in
    // silence, a misspelt instruction would leave its setting at its default.
    if (!st.CIF_Input)
        for (const std::string& named : Look_Alike_Lines(st.Lines.line, st.Input_File)) {
            lst << named << '\n';
            out << named << '\n';
        }
    if (const std::string fault = Instruction_Size_Fault(ins, st.Input_File); !fault.empty()) {
        lst << '\n' << fault << '\n';
        out << fault << "\n\n => PROGRAM VALDRIS finished in error!\n";
        Stop(st);
    }

    if (st.LCF_Seen) {
        LTCX_Structure_Files::Init_Err_Files();
        LTCX_Structure_Files::Write_CIF_Template(st.Code + "_gen.cif", 2, ins.Title, st.Cell, st.SpG, st.Atoms);
        if (LTCX_Structure_Files::ERR_Files) File_Not_Written(st, Trimmed(LTCX_Structure_Files::ERR_Files_Mess));
    }
    Distances(st);
    if (ins.VDist) CALC_PDB(st.Atoms, ins.Dmax, lst);

    Bond_Valence_Stage(st);
    if (LTCX_BVS_Energy_Calc::ERR_BVS) {
        lst << '\n' << LTCX_BVS_Energy_Calc::ERR_BVS_Mess << '\n';
        out << '\n' << LTCX_BVS_Energy_Calc::ERR_BVS_Mess << '\n';
    }

    const bool any_map = ins.Map_BVS || ins.Map_BVEL;
    // The summary goes to the console from here, not through a command
    // shell: a job code is never part of a command.
    if (!st.CIF_Input && st.Charge_Flag && !any_map) Copy_File_To_Console(st, st.Code + "_sum.bvs");
    // The vesta scene first: the closing lines then say what was written.
    const bool scene = any_map && WRITE_STR_VESTA(st);
    out << (st.Unwritten ? "\n => PROGRAM VALDRIS finished in error: files not written (named above)\n"
                         : "\n => Normal End of: PROGRAM VALDRIS \n")
        << " => Global results in File: " << st.Code << ".bvs\n";
    if (st.Charge_Flag) {
        std::string line;
        if (ins.Map_BVS) line = " => Bond Valence Map in File: " + st.Code + ".map";
        else if (ins.Map_BVEL)
            line = " => Bond Valence Energy Landscape in File: " +
                   (st.Map.Map_File_Written ? st.Code + ".map, " : std::string()) + st.Code + "_bvel.pgrid";
        else line = " => Summary of BVS in File: " + st.Code + "_sum.bvs";
        out << line << '\n';
        lst << line << '\n';
    }
    if (scene) {
        out << " => VESTA File: " << st.Code << "_str.vesta\n";
        lst << " => VESTA File: " << st.Code << "_str.vesta\n";
    }
    const double dt = double(std::clock() - st.CPU_Start) / CLOCKS_PER_SEC;
    st.Total_CPU += dt;
    lst << (st.Unwritten ? "\n => PROGRAM VALDRIS finished in error: files not written (named above)\n"
                         : "\n => Normal End of: PROGRAM VALDRIS \n");
    out << Cpu_Line(" => CPU-time: ", dt) << '\n';
    lst << Cpu_Line(" => CPU-time: ", dt) << '\n';
    Close_Listing(st);
    LTCX_BVS_Energy_Calc::Deallocate_Atoms_Conf_List(st.Conf);
}

int End_Program(Valdris_State& st) {
    if (st.Glb) {
        if (!st.Glb->Commit()) st.Out() << " => " << st.Glb->Error() << '\n', st.Exit_Status = 1;
        st.Glb.reset();
    }
    if (st.Cmd.Wait && !st.Cmd.No_Wait) {
        st.Out() << " => Please, press <cr> to finish the program" << std::flush;
        std::string line;
        std::getline(*st.Input, line);  // Enter or the end of the input
    }
    return st.Exit_Status;
}

int Run_Valdris(Valdris_State& st, std::span<const std::string> args) {
    constexpr LTCX_Command_Line::Program_Line program_line{
        .program = "valdris",
        .usage =
            " Usage: valdris [code[.lcf|.cif] | list.buf] [dummy | GII_ONLY | NBVEL | NPERCOLATION] "
            "[--no-wait]",
        .version = "valdris (Version: July 2018)",
        .no_wait = true,
        .keywords = Keywords};
    const auto words = LTCX_Command_Line::Read_Command_Line(args, program_line, st.Out(), st.Out());
    if (words.exit_code) return st.Exit_Status = *words.exit_code;
    LTCX_Math_General::Set_Epsg(0.001f);
    st.Cmd = Parse_Command_Line(words.words, words.no_wait);
    std::ifstream list;
    try {
        if (st.Cmd.List_Mode) {
            list.open(st.Cmd.List_File);
            if (!list) {
                st.Out() << " => The list file " << st.Cmd.List_File << " cannot be opened\n";
                Stop(st);
            }
            st.Glb = std::make_unique<LTCX_Files::Output_File>(st.Cmd.Glb_File);
            if (!*st.Glb) {
                st.Out() << " => " << st.Glb->Error() << '\n';
                st.Glb.reset();
                Stop(st);
            }
            st.Glb->Stream() << " GLOBAL RESULTS OF THE BVEL ANALYSIS OF BUFFER FILE: "
                             << Trimmed(st.Cmd.List_File) << '\n';
        }
        for (;;) {
            if (st.Cmd.List_Mode) {
                std::string line;
                if (!LTCX_Lines::Get_Line(list, line)) break;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // A name of the list is taken from the list's own folder; a
                // line whose file name has no extension names no job.
                st.Code = LTCX_String_Utilities::File_Extension(line).empty()
                              ? std::string()
                              : LTCX_Files::Beside_Job(st.Cmd.List_File, LTCX_String_Utilities::Without_Extension(line));
            }
            Banner(st.Out());
            if (!st.Cmd.List_Mode) {
                st.Code = st.Cmd.Code;
                if (st.Code.empty()) {
                    st.Out() << " => Code of the file xx.lcf(cif) (give xx): " << std::flush;
                    std::string answer;
                    // No code: nothing was calculated, which the exit code tells too.
                    const bool answered = static_cast<bool>(std::getline(*st.Input, answer));
                    st.Code = answered ? Trimmed(answer) : std::string();
                    if (st.Code.empty()) {
                        st.Out() << "\n => No code given" << (answered ? "" : " (the input ended)")
                                 << ": nothing was calculated\n";
                        st.Exit_Status = 1;
                        return End_Program(st);
                    }
                }
            }
            // A list may name a structure in another folder: its results go
            // beside it there, which is said, and its listing there is kept.
            if (st.Cmd.List_Mode && !st.Code.empty()) {
                const LTCX_Files::Outside_Write outside = LTCX_Files::Before_Writing_Outside(st.Cmd.List_File, st.Code + ".bvs");
                if (!outside.note.empty()) st.Out() << outside.note << '\n';
                if (!outside.kept) {
                    st.Out() << " => " << outside.error << ": " << st.Code << " is not treated\n";
                    st.Exit_Status = 1;
                    continue;
                }
            }
            try {
                Treat_Structure(st);
            } catch (const Next_Structure&) {
                Close_Listing(st);
                LTCX_BVS_Energy_Calc::Deallocate_Atoms_Conf_List(st.Conf);
            }
            if (!st.Cmd.List_Mode) break;
        }
        st.Out() << Cpu_Line(" => TOTAL CPU-time: ", st.Total_CPU) << '\n';
    } catch (const Stop_Run&) {
        Close_Listing(st);
        LTCX_BVS_Energy_Calc::Deallocate_Atoms_Conf_List(st.Conf);
    }
    return End_Program(st);
}

int VALDRIS_MAIN(std::span<const std::string> args) {
    Valdris_State st;
    return Run_Valdris(st, args);
}

}  // namespace Valdris
