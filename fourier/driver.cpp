// The run of the Fourier program: command line, derived names, the steps in
// order while no error is set, the exports and the closing banner.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "formats/grid_export.hpp"
#include "fourier/fourier_job.hpp"
#include "fourier/keywords.hpp"
#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_text.hpp"
#include "math/job_files.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"

namespace Fourier {

using LTCX_Messages_Console::Console;
using LTCX_Text::Trimmed;

std::ostream& Fourier_Job_Type::Lst() { return listing && *listing ? listing->Stream() : *Console().out; }

void Init_Fourier_Job(Fourier_Job_Type& job) {
    job = Fourier_Job_Type{};
    LTCX_Atom_Lists::Allocate_Atom_List(Max_Atoms, job.atoms);
    job.atoms.N_Atoms = 0;
    job.atoms.Atom.clear();
}

namespace {

// The listing, and the screen as well while the listing is a file: the
// reason a run stopped is never only in a file the user may not open.
template <class Print>
void To_Listing_And_Screen(Fourier_Job_Type& job, Print print) {
    print(&job.Lst());
    if (&job.Lst() != Console().out) print(Console().out);
}

}  // namespace

void Step_Error(Fourier_Job_Type& job, std::string_view text) {
    To_Listing_And_Screen(job, [&](std::ostream* out) { LTCX_Messages_Console::Print_Error(text, out); });
    job.error = true;
}

void Output_Error(Fourier_Job_Type& job, std::string_view text) {
    To_Listing_And_Screen(job, [&](std::ostream* out) { LTCX_Messages_Console::Print_Error(text, out); });
    job.unwritten = true;
}

void Input_Error(Fourier_Job_Type& job, std::string_view text, std::string_view file, int line) {
    Step_Error(job, text);
    const std::string where = "File: " + std::string(Trimmed(file)) + ", line " + std::to_string(line);
    To_Listing_And_Screen(job, [&](std::ostream* out) { LTCX_Messages_Console::Print_Info(where, out); });
}

void Step_Warning(Fourier_Job_Type& job, std::string_view text) { LTCX_Messages_Console::Print_Info(text, &job.Lst()); }

void Step_Notice(Fourier_Job_Type& job, std::string_view text) {
    To_Listing_And_Screen(job, [&](std::ostream* out) { *out << text << '\n'; });
}

double Cpu_Seconds() { return double(std::clock()) / double(CLOCKS_PER_SEC); }

namespace {

bool Blank(std::string_view s) { return Trimmed(LTCX_Text::Stripped(s)).empty(); }

}  // namespace

void Set_Derived_Names(Fourier_Job_Type& job, std::string_view input, std::string_view output) {
    using LTCX_String_Utilities::File_Extension;
    const std::string in(LTCX_Text::Stripped(input));
    // The code is the name less its own extension, as kv2k takes it: a point
    // in a folder or inside the code ("x.300K") stays, so x.300K.inp and
    // x.10K.inp keep their outputs apart. A name whose ".inp" was left off
    // is that file where it exists.
    job.input_name = LTCX_Files::Job_File_Named(in, ".inp");
    job.job_code = LTCX_String_Utilities::Without_Extension(job.input_name);
    const std::string out(LTCX_Text::Stripped(output));
    if (out.empty())
        job.output_name = job.job_code + ".fout";
    else if (File_Extension(out).empty())
        job.output_name = out + ".fout";
    else
        job.output_name = out;
    job.peaks_name = job.job_code + ".pks";
    job.binary_name = job.job_code + ".bin";
    job.refl_name = job.job_code + ".fou";
}

Command_Line_Status Fourier_Command_Line(Fourier_Job_Type& job, std::span<const std::string> args) {
    std::ostream& con = *Console().out;
    if (args.size() >= 3) {
        con << " => Wrong arguments in command line\n";
        return Command_Line_Status::misuse;
    }
    if (args.empty()) {
        Write_Start_Banner(job, &con);
        std::string input, output;
        // A run that got no names did nothing: it says so and fails.
        const auto nothing = [&](const char* which) {
            con << "\n => No " << which << " file given: nothing was calculated\n";
            return Command_Line_Status::failed;
        };
        con << " Input Data File (.inp): " << std::flush;
        if (!LTCX_Lines::Get_Line(*Console().in, input) || Blank(input)) return nothing("input data");
        con << " Output Data File (.out): " << std::flush;
        if (!LTCX_Lines::Get_Line(*Console().in, output) || Blank(output)) return nothing("output");
        if (!input.empty() && input.back() == '\r') input.pop_back();
        if (!output.empty() && output.back() == '\r') output.pop_back();
        Set_Derived_Names(job, input, output);
        return Command_Line_Status::ok;
    }
    // A blank name would leave nothing to derive the files from.
    if (Blank(args[0]) || (args.size() == 2 && Blank(args[1]))) {
        con << " => Blank file name in command line\n";
        return Command_Line_Status::misuse;
    }
    Set_Derived_Names(job, args[0], args.size() == 2 ? std::string_view(args[1]) : std::string_view());
    return Command_Line_Status::ok;
}

namespace {

// Step 1: the directive file read whole, the listing created, the banner.
void Open_Files(Fourier_Job_Type& job) {
    std::ostream& con = *Console().out;
    const std::filesystem::path in_path = LTCX_Files::To_Path(job.input_name);
    // What stands at the name and is no file of text (a folder, a device,
    // UTF-16, a hole after its text) is named as what it is.
    if (const std::string why = LTCX_Text_Files::Not_Text(in_path, true); !why.empty()) {
        if (LTCX_Text_Files::Not_There(why))
            con << " => Input Control File does not exist: " << LTCX_Files::Whole_Path(Trimmed(job.input_name)) << '\n';
        else
            con << " => The Input Control File " << LTCX_Files::Whole_Path(Trimmed(job.input_name)) << ' ' << why << '\n';
        job.error = true;
        return;
    }
    std::ifstream in(in_path);
    if (!in) {
        con << " => Opening the Input Control File: " << Trimmed(job.input_name) << '\n';
        job.error = true;
        return;
    }
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        job.input_lines.push_back(std::move(line));
    }
    job.listing = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(job.output_name));
    if (!*job.listing) {
        con << " => Opening the Output File: " << job.listing->Path_And_Reason() << '\n';
        job.listing.reset();
        job.error = true;
        return;
    }
    Write_Start_Banner(job, &job.Lst());
}

// Each export on its own: one that fails is named, the others are written.
void Write_Exports(Fourier_Job_Type& job) {
    using namespace LTCX_Grid_Export;
    const Grid_3D<float> grid{job.rho, job.ngrid[0], job.ngrid[1], job.ngrid[2]};
    ERR_Grid_Export = false;
    Write_VTS_File(grid, job.cell, {}, job.job_code);
    if (ERR_Grid_Export) Output_Error(job, ERR_Grid_Export_Mess);
    ERR_Grid_Export = false;
    Write_PDB_File(job.cell, job.spg, job.atoms, job.job_code);
    if (ERR_Grid_Export) Output_Error(job, ERR_Grid_Export_Mess);
    ERR_Grid_Export = false;
    Write_Grid_File(grid, job.cell, job.title, job.job_code, "P");
    if (ERR_Grid_Export) Output_Error(job, ERR_Grid_Export_Mess);
}

}  // namespace

bool Run_Fourier(Fourier_Job_Type& job) {
    job.cpu_start = Cpu_Seconds();
    Open_Files(job);
    if (!job.error) Read_Fourier_Input(job);
    if (!job.error) Read_Reflections_Atoms(job);
    if (!job.error) {
        if (job.mem)
            Read_MEM_Density(job);
        else
            Calc_Fourier_Map(job);
    }
    if (!job.error && job.got_scan) Search_Map_Peaks(job);
    if (!job.error) Write_Fourier_Report(job, job.Lst());
    if (!job.error && job.got_bin) Write_Binary_Map(job);
    // After a failure there may be no map: the exports of an earlier run stay.
    if (!job.error) Write_Exports(job);
    job.pks.clear();
    job.rho.clear();
    job.rho.shrink_to_fit();
    job.cpu_end = Cpu_Seconds();
    if (job.listing) {
        Write_End_Banner(job, job.listing->Stream());
        if (!job.listing->Commit()) {
            *Console().out << " => Writing the Output File: " << job.listing->Error() << '\n';
            job.error = true;
        }
        job.listing.reset();
    } else {
        Write_End_Banner(job, *Console().out);  // no listing to hold it
    }
    return !job.error && !job.unwritten;
}

int FOURIER_MAIN(std::span<const std::string> args) {
    std::ostream& con = *Console().out;
    const std::string version = [] {
        Fourier_Job_Type job;
        return "fourier " + std::string(Trimmed(job.version)) + " release " + job.release;
    }();
    // Options are taken out wherever they stand, and never become file names.
    const LTCX_Command_Line::Program_Line line{
        .program = "fourier",
        .usage =
            "Usage: fourier [--no-wait] [input[.inp] [listing[.fout]]]\n"
            "  Fourier maps and peak search from a directive file and a reflection file.\n",
        .version = version,
        .no_wait = true,
        .keywords = Keywords};
    const LTCX_Command_Line::Command_Line cmd = LTCX_Command_Line::Read_Command_Line(args, line, con, con);
    if (cmd.exit_code) return *cmd.exit_code;
    if (cmd.no_wait) Console().no_wait = true;
    Fourier_Job_Type job;
    Init_Fourier_Job(job);
    switch (Fourier_Command_Line(job, cmd.words)) {
    case Command_Line_Status::misuse: return 2;
    case Command_Line_Status::failed: return 1;
    case Command_Line_Status::ok: break;
    }
    return Run_Fourier(job) ? 0 : 1;
}

}  // namespace Fourier
