// The run of quillane: settings, files, the phases in their order and the
// closing lines.
#include <filesystem>
#include <fstream>
#include <memory>

#include "crystal/cell.hpp"
#include "magnetic/k_vectors.hpp"
#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/math_general.hpp"
#include "quillane/keywords.hpp"
#include "quillane/quillane.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

namespace Quillane {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

void Banner(std::ostream& out, std::string_view version) {
    const std::string rule = "       " + std::string(31, '=');
    out << rule << "\n       DATA REDUCTION PROGRAM: Quillane\n"
        << rule << "\n          " << version << "\n       \n";
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

void Build_Group(Quillane_State& st, const std::string& symbol,
                 LTCX_Crystallographic_Symmetry::Space_Group_Type& g, const std::string& where) {
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    if (LTCX_Crystallographic_Symmetry::ERR_Symm || g.Multiplicity <= 0) {
        std::string mess = LTCX_Crystallographic_Symmetry::ERR_Symm_Mess;
        Stop(st, " => The space group symbol \"" + symbol + "\" cannot be used" + where + ": " + Trim(mess));
    }
}

}  // namespace

// The control file a command-line name means, the name taken whole (dots and
// blanks belong to it): the name with ".red" added when that file exists,
// else the name as given when it exists (job.red itself, or a control file
// of another extension); a missing one is reported under the name with
// ".red", added only when the name does not end with it.
// The control file's line that named a file, for a refusal of that file.
std::string Named_At(const Reduction_Job& job, int line) {
    return job.Control_Mode && line > 0 ? " (named in " + job.Control_Name + ", line " + std::to_string(line) + ")"
                                        : std::string();
}

std::string Control_File_Name(const std::string& word) {
    std::string name = Trim(word);
    name.erase(0, name.find_first_not_of(' '));
    const auto is_file = [](const std::string& n) {
        std::error_code ec;
        return std::filesystem::is_regular_file(LTCX_Files::To_Path(n), ec);
    };
    const bool has_extension = name.size() > 4 && name.compare(name.size() - 4, 4, ".red") == 0;
    if (is_file(name + ".red") || (!is_file(name) && !has_extension)) return name + ".red";
    return name;
}

namespace {

// The one version of the program: the screen's banner, the listing's head
// and --version name the same.
constexpr const char* Version = "version:13-4-2018";

void Run(Quillane_State& st, const std::vector<std::string>& words) {
    std::ostream& con = *st.Console;
    Reduction_Job& job = st.Job;
    Banner(con, Version);
    st.Table = Observation_Table{};
    std::string code;
    if (!words.empty() && !Trim(words[0]).empty() && words[0].find_first_not_of(' ') != std::string::npos) {
        job.Control_Mode = true;
        job.Control_Name = Control_File_Name(words[0]);
        std::ifstream in(LTCX_Files::To_Path(job.Control_Name));
        if (!in)
            Stop(st, " => (1)File: " + LTCX_Files::Whole_Path(job.Control_Name) + " not found! (Err:" + Fmt_I(2, 5) +
                         ")");
        // A folder reads as no line, a device as one that never ends.
        if (const std::string why = LTCX_Text_Files::Refusal(job.Control_Name, true); !why.empty())
            Stop(st, " => " + why);
        std::string title;
        if (!LTCX_Lines::Get_Line(in, title))
            Stop(st, " => Error reading the control file " + job.Control_Name + ": empty");
        if (!title.empty() && title.back() == '\r') title.pop_back();
        // Line 1 is the title whatever it holds, but for the labels of the
        // lines after it: then the title line is lost, and every line would
        // be read one place too early (the input file as the title).
        if (const std::string label = Place_Label(title); label == "INPFIL" || label == "OUTFIL")
            Stop(st, " => Error reading the control file: line 1 holds " + label +
                         " where the title stands: the title line is missing (" + job.Control_Name + ", line 1)");
        job.Title = title.substr(0, 256);
        Read_Control_File(st, in, job.Control_Name);
    } else {
        job.Title = " Data reduction on the file: ";
        Ask_Settings(st);
    }
    // step 3
    if (job.Epsil_Given)
        con << " => Epsilon for integer/real comparisons set to: " << Fmt_F(job.Epsilon, 8, 4) << '\n';
    else
        con << " => Default value of Epsilon for integer/real comparisons : " << Fmt_F(0.01, 8, 4) << '\n';
    LTCX_Math_General::Set_Epsg(job.Epsilon);
    // step 4
    std::ifstream data(LTCX_Files::To_Path(job.Input_Name));
    if (!data)
        Stop(st, " => (2)File: " + LTCX_Files::Whole_Path(job.Input_Name) + " not found! (err:" + Fmt_I(2, 5) + ")" +
                     Named_At(job, job.Input_Line));
    // One that is no text (a folder read as an empty file, a device, UTF-16,
    // a hole after its reflections) is named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(job.Input_Name, true); !why.empty())
        Stop(st, " => " + why + Named_At(job, job.Input_Line));
    // step 6: the files replace earlier ones only when the run ends normally
    const std::string out_name = job.Output_Code + ".out", int_name = job.Output_Code + ".int",
                      rej_name = job.Output_Code + ".rej";
    LTCX_Files::Output_File out_file(LTCX_Files::To_Path(out_name));
    if (!out_file) Stop(st, " ==> Error:" + Fmt_I(1, 5) + " (3)File (replace): " + out_file.Path_And_Reason() +
                                    Named_At(job, job.Output_Line));
    LTCX_Files::Output_File int_file(LTCX_Files::To_Path(int_name));
    if (!int_file) Stop(st, " ==> Error:" + Fmt_I(1, 5) + " (4)File (replace): " + int_file.Path_And_Reason() +
                                    Named_At(job, job.Output_Line));
    LTCX_Files::Output_File rej_file(LTCX_Files::To_Path(rej_name));
    if (!rej_file) Stop(st, " ==> Error:" + Fmt_I(1, 5) + " (5)File (replace): " + rej_file.Path_And_Reason() +
                                    Named_At(job, job.Output_Line));
    st.Out = &out_file.Stream();
    st.Int = &int_file.Stream();
    st.Rej = &rej_file.Stream();
    std::ostream& out = *st.Out;
    // steps 7 and 8
    const int n = Read_Reflections(st, data, job.Input_Name);
    con << " => Total number of reflections read: " << Fmt_I(n, 6) << '\n';
    if (n < 3) {
        con << " => The number of reflections is TOO LOW! ... there is a problem!\n";
        if (st.Lines_Read == 0) Stop(st, " => The reflection file " + job.Input_Name + " is empty");
        Stop(st, " => Last read line (" + job.Input_Name + ", line " + std::to_string(st.Lines_Read) +
                     "): " + Trim(st.Last_Line));
    }
    if (job.Hkl_Type != 10) {
        Order_By_Two_Theta(st.Table);
        con << " => Reflections ordered by ascending two-theta O.K.!\n";
    }
    // step 10
    Banner(out, Version);
    out << " Control file: " << (job.Control_Mode ? Trim(job.Control_Name) : std::string("interactive"))
        << '\n'
        << " Input   file: " << Trim(job.Input_Name) << '\n'
        << " Output  file: " << out_name << "\n Reflex  file: " << int_name << "\n Reject  file: " << rej_name
        << "\n\n\n";
    Write_Layout_Description(st, out);
    out << " => Number of reflections read: " << Fmt_I(n, 6) << '\n';
    if (job.Scale_Given) {
        // F8.4 shows the scale factors of one unit to another; a factor
        // beyond, or below its last place, is shown with its exponent.
        out << " => A scale factor "
            << (job.Scale >= 1.0e-3f && job.Scale < 1000.0f ? Fmt_F(job.Scale, 8, 4) : Fmt_G(job.Scale, 12, 5))
            << " has been applied to intensities and sigmas \n";
        for (Observation& o : st.Table.Obs) {
            o.Intensity *= job.Scale;
            o.Sigma *= job.Scale;
            if (!(std::fabs(o.Intensity) < Max_Intensity && std::fabs(o.Sigma) < Max_Intensity))
                Stop(st, " => The scale factor makes an intensity or sigma of 1e18 or beyond: at most " +
                             Fmt_G(Max_Intensity / job.Scale, 12, 5) + " can be read" +
                             (job.Scale_Line > 0 ? " (" + job.Control_Name + ", line " + std::to_string(job.Scale_Line) + ")"
                                                 : std::string()));
        }
    }
    if (job.Real_Indices) {
        const char* t = " => hkl indices will be treated as real numbers \n";
        con << t;
        out << t;
    }
    if (job.Kvec_Given)
        out << " => Input propagation vector: " << Fmt_F(job.Kvec[0], 8, 4) << Fmt_F(job.Kvec[1], 8, 4)
            << Fmt_F(job.Kvec[2], 8, 4) << '\n';
    if (job.Hkl_Type != 10) {
        const char* t =
            job.Statistics
                ? " => Statistical errors are considered for sigmas of average intensisites (propagation "
                  "error formula)\n"
                : " => Statistics is NOT considered for sigmas of average intensities: exp. variance "
                  "weighted with 1/sigmas^2\n";
        con << t;
        out << t;
    }
    if (job.Trans_Given) {
        const auto& t = job.Trans;
        const char* lab[3] = {"         (Hnew)     (", "         (Knew)  =  (", "         (Lnew)     ("};
        const char* tail[3] = {" )   (Hold)", " )   (Kold)", " )   (Lold)"};
        out << " => Input indices trasformed with matrix: \n";
        for (int i = 0; i < 3; ++i)
            out << lab[i] << Fmt_F(t[i][0], 7, 2) << Fmt_F(t[i][1], 7, 2) << Fmt_F(t[i][2], 7, 2) << tail[i]
                << '\n';
        if (job.Kvec_Given) {
            job.Kvec = Apply(t, job.Kvec);
            out << " => Transformed propagation vector: " << Fmt_F(job.Kvec[0], 8, 4)
                << Fmt_F(job.Kvec[1], 8, 4) << Fmt_F(job.Kvec[2], 8, 4) << '\n';
            if (!Kvec_Within_Range(job.Kvec))
                Stop(st, " => The propagation vector transformed by the matrix needs components below 100 in "
                         "magnitude");
        }
    }
    st.Groups.clear();
    // step 17
    if (!job.Control_Mode) {
        con << " => Give the symbol (H-M,Hall,number) of the space group: " << std::flush;
        std::string a;
        if (!LTCX_Lines::Get_Line(*st.Input, a)) Stop(st, " => End of input in the dialogue");
        const std::size_t p = a.find_first_not_of(' ');
        job.Spg_Symbol = p == std::string::npos ? std::string() : Trim(a.substr(p));
        job.Spgr_Given = !job.Spg_Symbol.empty();
    }
    if (!job.Spgr_Given)
        Stop(st, " => No space group symbol given (SPGR)" +
                     (job.Control_Mode ? " (no such line in " + LTCX_Files::Whole_Path(job.Control_Name) + ")"
                                       : std::string()));
    out << "\n => Input Space Group Symbol: " << job.Spg_Symbol << '\n';
    Build_Group(
        st, job.Spg_Symbol, st.Spg,
        job.Control_Mode ? " (" + job.Control_Name + ", line " + std::to_string(job.Spgr_Line) + ")" : "");
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(st.Spg, out);
    // step 18
    if (job.Cell_Given) LTCX_Crystal_Metrics::Write_Crystal_Cell(job.Cell, out);
    if (job.Twin_Given) {
        Write_Twin_Law(st, out, job.Cell_Given ? &job.Cell : nullptr);
        if (st.Twin.Has_Group && st.Twin.Complete) {
            Build_Group(st, st.Twin.Group_Symbol, st.Domain_Spg, " (TWIN_spg of " + job.Control_Name + ")");
            out << "\n     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES\n     "
                << std::string(74, '=') << '\n';
            LTCX_Crystallographic_Symmetry::Write_SpaceGroup(st.Domain_Spg, out);
        }
        // without final matrices the domains would get the indices of the input matrices
        if (!st.Twin.Complete || !st.Twin.Matrices_Ready)
            Stop(st, " => The twin law of " + job.Control_Name + " cannot be used");
    }
    // step 19
    if (!job.Control_Mode && st.Spg.Centre_Code == 1) {
        con << " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): \n";
        std::string a;
        if (!LTCX_Lines::Get_Line(*st.Input, a)) Stop(st, " => End of input in the dialogue");
        if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) job.Friedel = false;
    }
    // step 20
    if (job.Kvec_Given) {
        LTCX_K_Vectors::Set_Group_K(job.Kvec, st.Spg, st.Gk);
        if (LTCX_K_Vectors::ERR_KVec) Stop(st, " => The propagation vector cannot be used");
        LTCX_K_Vectors::Write_Group_K(st.Gk, out);
    }
    if (job.Hkl_Type == 10) {
        Pass_Through_HKLF5(st);
    } else {
        Merge_Equivalents(st);
        Write_Integrated_Intensities(st);
        Write_Merge_Statistics(st);
    }
    st.Out = st.Int = st.Rej = nullptr;
    // Every file that can be put in place is; one that cannot is named with
    // its reason and the run fails.
    std::string unwritten;
    for (LTCX_Files::Output_File* f : {&out_file, &int_file, &rej_file})
        if (!f->Commit()) {
            con << " => " << f->Error() << '\n';
            if (unwritten.empty()) unwritten = " => Error writing " + f->Path_And_Reason();
        }
    if (!unwritten.empty()) Stop(st, unwritten);
    con << " => Program finished O.K.!, look in output files!\n"
        << "           Output  file: " << out_name << "\n           Reflex  file: " << int_name
        << "\n           Reject  file: " << rej_name << '\n';
}

}  // namespace

int Run_Quillane(Quillane_State& st, std::span<const std::string> args) {
    constexpr LTCX_Command_Line::Program_Line program_line{.program = "quillane",
                                                           .usage = " usage: quillane [code] [--no-wait]",
                                                           .version = "Quillane (version:13-4-2018)",
                                                           .no_wait = true,
                                                           .keywords = Keywords};
    const auto a = LTCX_Command_Line::Read_Command_Line(args, program_line, *st.Console, *st.Console);
    if (a.exit_code) return *a.exit_code;
    if (a.no_wait) st.No_Wait = true;
    int code = 0;
    try {
        Run(st, a.words);
    } catch (const Run_Stop& s) {
        code = s.exit_code;
    }
    st.Out = st.Int = st.Rej = nullptr;
    if (!st.No_Wait) {
        *st.Console << " \n  => Press <cr> to finish ....\n";
        std::string line;
        LTCX_Lines::Get_Line(*st.Input, line);  // Enter or the end of input
    }
    return code;
}

int QUILLANE_MAIN(std::span<const std::string> args) {
    Quillane_State st;
    return Run_Quillane(st, args);
}

}  // namespace Quillane
