// The listing of a run: banners, the nine sections of the report, and the
// closing lines with the processor time and the outcome.
#include <iostream>

#include "crystal/atom_list_io.hpp"
#include "crystal/atoms_in_cell.hpp"
#include "crystal/distances.hpp"
#include "crystal/geometry_primitives.hpp"
#include "fourier/fourier_job.hpp"
#include "math/directory_time.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/space_group_report.hpp"

namespace Fourier {

using namespace LTCX_Format;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// The frame is 78 columns wide, 2 + 75 + 1 here, and the fixed pieces of the other banner lines
// are counted to match, so a change of width has to be made in all of them. The string is built at
// start-up, so no banner may be written from another file's static initialiser.
const std::string Stars = " !" + std::string(75, '*') + "!";

// 8 columns of frame, 63 of text and 7 of frame make the 78 of Stars. Fixed_Text gives the text
// its 63 columns, so an empty one still closes the box.
std::string Box(std::string_view field63) { return " !****  " + Fixed_Text(field63, 63) + "  ****!"; }

std::string Date_Time_Line() {
    const Date_Time t = Current_Date_Time();
    const std::string date = "Date: " + Fmt_I(t.day, 2, 2) + "/" + Fmt_I(t.month, 2, 2) + "/" + Fmt_I(t.year, 4);
    const std::string time = "Time: " + Fmt_I(t.hour, 2, 2) + ":" + Fmt_I(t.minute, 2, 2) + ":" + Fmt_I(t.second, 2, 2);
    // The date takes 16 characters from position 0; the time takes 14 and starts at 63 - 14 = 49,
    // flush right. Each replacement is as long as what it replaces, so the field stays 63 long.
    std::string field(63, ' ');
    field.replace(0, date.size(), date);
    field.replace(63 - time.size(), time.size(), time);
    return Box(field);
}

// Reads job.subtitle, so Write_Fourier_Report has to set it before the first section.
void Section_Header(const Fourier_Job_Type& job, std::ostream& out, std::string_view name) {
    out << " !----\n";
    out << " !----  FOURIER  PROGRAM " << job.version << '\n';
    out << " !----     " << name << '\n';
    out << " !----  " << Trimmed(job.subtitle) << '\n';
    out << " !----\n\n";
}

void Files_Section(const Fourier_Job_Type& job, std::ostream& out) {
    auto line = [&](std::string_view label, const std::string& name, bool show) {
        if (show) out << Fmt_X(7) << label << Trimmed(name) << '\n';
    };
    // The error_code form reports a path that cannot be examined as not there, instead of throwing
    // in the middle of the listing.
    auto exists = [](const std::string& name) {
        std::error_code ec;
        return !name.empty() && std::filesystem::exists(LTCX_Files::To_Path(name), ec);
    };
    line("  Input Data:  ", job.input_name, exists(job.input_name));
    // The listing is being written under a temporary name: it exists.
    line(" Output Data:  ", job.output_name, true);
    line(" HKL- F Data:  ", job.refl_name, exists(job.refl_name));
    line("   Atom Data:  ", job.atom_name, exists(job.atom_name));
    // These two are shown because their directive was given, with no look at the disk, unlike the
    // input files above.
    line(" Binary Data:  ", job.binary_name, job.got_bin != 0);
    line("  Peaks Data:  ", job.peaks_name, job.got_scan != 0);
    out << '\n';
}

void FFT_Section(const Fourier_Job_Type& job, std::ostream& out) {
    // kind counts from 1 and the table from 0: kind 4 gives index 3, the Patterson of Fo. The
    // clamp keeps a kind outside 1 to 6 from reading past the table.
    out << Fmt_X(7) << "Type: " << Synthesis_Titles[std::size_t(std::clamp(job.kind, 1, 6) - 1)] << "\n\n";
    const char* names[3] = {"Nx = ", "Ny = ", "Nz = "};
    const char* steps[3] = {"Dx = ", "Dy = ", "Dz = "};
    for (int a = 0; a < 3; ++a) {
        Record r;
        // The label fills columns 8 to 27 on the first row only; the tabs line the three sides up
        // from column 28 with or without it.
        if (a == 0) r << Fmt_T{8} << "Grid Dimensions:    ";
        r << Fmt_T{28} << names[a] << Fmt_I(job.ngrid[a], 4) << Fmt_T{40} << steps[a] << Fmt_F(job.steps[a], 6, 3);
        out << r << '\n';
    }
    out << '\n' << Fmt_X(7) << "Reflections used: " << Fmt_I(job.nref_used, 8) << "\n\n";
    // Each pair holds the maximum first, the order in which the loop prints it.
    const int ranges[3][2] = {{job.hmax, job.hmin}, {job.kmax, job.kmin}, {job.lmax, job.lmin}};
    const char* axes = "HKL";
    for (int a = 0; a < 3; ++a)
        out << Fmt_X(27) << axes[a] << " max = " << Fmt_I(ranges[a][0], 4) << Fmt_X(5) << axes[a]
            << " min = " << Fmt_I(ranges[a][1], 4) << Fmt_X(5) << '\n';
    out << '\n';
    Record f;
    // The values as given, however large: widened, never stars, and the
    // second column moved on rather than written over them.
    f << Fmt_T{8} << "F000 = " << Fmt_F_Wide(job.f000, 10, 3) << Fmt_T_Free{38} << "Scale = "
      << Fmt_F_Wide(job.scale, 10, 3);
    out << f << "\n\n";
    Record d1, d2;
    // The first number ends in column 32 (8 + 13 + 12 - 1), so it can grow by 5 columns before the
    // second text, set for column 38, has to move.
    d1 << Fmt_T{8} << "Density Max: " << Fmt_F_Wide(job.rho_max, 12, 3) << Fmt_T_Free{38} << "Density Min: "
       << Fmt_F_Wide(job.rho_min, 12, 3);
    d2 << Fmt_T{8} << "Average Den: " << Fmt_F_Wide(job.rho_mean, 12, 3) << Fmt_T_Free{38} << "  Sigma Den: "
       << Fmt_F_Wide(job.rho_sigma, 12, 3);
    out << d1 << '\n' << d2 << "\n\n";
}

void Reflections_Section(const Fourier_Job_Type& job, std::ostream& out) {
    out << "\n  LIST OF HKL AND STRUCTURE FACTORS READ FROM " << Trimmed(job.refl_name) << '\n';
    out << "  ===================================================================== \n\n";
    out << "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda\n";
    // The whole of job.refl is listed, with no test of whether the synthesis used a reflection.
    // The last column is twice the stored sin θ/λ, to agree with its heading: 0.25 prints as
    // 0.50000.
    for (const auto& r : job.refl)
        out << Fmt_X(5) << Fmt_I(r.H[0], 4) << Fmt_I(r.H[1], 4) << Fmt_I(r.H[2], 4) << Fmt_X(3)
            << Fmt_F_Wide(r.Fobs, 14, 5) << Fmt_F_Wide(r.Fc, 14, 5) << Fmt_F_Wide(r.Phase, 14, 3)
            << Fmt_F_Wide(2.0 * double(r.SinTh_Lda), 16, 5) << '\n';
    out << "\n\n\n";
}

void Distances_Section(const Fourier_Job_Type& job, std::ostream& out) {
    const LTCX_Atom_Lists::Atom_List_Type merged = Atoms_And_Peaks(job);
    out << '\n';
    out << "   In the following list <Chem> corresponds to the number of the peak that \n";
    out << "   is close to a given atom, or to ** when no atom is close to the found peak\n";
    LTCX_Atom_Lists::Write_Atom_List(merged, 0, out);
    out << '\n';
    // The geometry errors live outside the job, so they are reset before the calculation and read
    // straight after it. A failure is only noted in the listing: job is const here, and the run's
    // outcome does not change.
    LTCX_Distances_Angles::Init_Err_Geometry();
    LTCX_Distances_Angles::Calc_Distances_Angles(job.dmax, job.angle_limit, job.cell, job.spg, merged, &out);
    if (LTCX_Distances_Angles::ERR_Geometry) {
        out << '\n' << Trimmed(LTCX_Distances_Angles::ERR_Geometry_Mess) << '\n';
        out << " WARNING: Further distance calculations suppressed! \n";
    }
    out << '\n';
}

}  // namespace

void Write_Start_Banner(const Fourier_Job_Type& job, std::ostream* unit) {
    std::ostream& out = unit ? *unit : *LTCX_Messages_Console::Console().out;
    out << Stars << '\n';
    out << " !****  FOURIER MAPS CALCULATION PROGRAM " << Fixed_Text(job.version, 32) << "****!\n";
    out << " !****" << std::string(51, ' ') << "Release:  " << Fixed_Text(job.release, 5) << " ****!\n";
    out << Box("") << '\n';
    out << Date_Time_Line() << '\n';
    out << Stars << "\n\n";
}

void Write_Fourier_Report(Fourier_Job_Type& job, std::ostream& out) {
    // The section headings and the closing box take the subtitle, so it is made first. It has 75
    // columns; a title of 80 characters keeps its first 72 and ends in "...".
    job.subtitle = Fixed_Text(job.title, 75);
    if (Trimmed(job.title).size() > 72) job.subtitle.replace(72, 3, "...");
    Section_Header(job, out, "Files Information");
    Files_Section(job, out);
    Section_Header(job, out, "Cell parameters Information");
    LTCX_Crystal_Metrics::Write_Crystal_Cell(job.cell, out);
    Section_Header(job, out, "Space Group Information");
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(job.spg, out);
    Section_Header(job, out, "FFT Information");
    FFT_Section(job, out);
    if (job.atoms.N_Atoms > 0) {
        Section_Header(job, out, "Atoms Information");
        LTCX_Atom_Lists::Write_Atom_List(job.atoms, 0, out);
    }
    if (job.npeaks > 0) {
        Section_Header(job, out, "Scan Peaks Information");
        Write_Peaks_List(job, &out);
        out << '\n';
    }
    // States 1 and 3 include the atom list, 2 and 3 the distance list further down. The expansion
    // goes into a list of its own, so job.atoms keeps only the atoms given.
    if ((job.list_state == 1 || job.list_state == 3) && job.atoms.N_Atoms > 0) {
        Section_Header(job, out, "Atoms List in the Unit Cell");
        LTCX_Atom_Lists::Atom_List_Type cell_atoms;
        LTCX_Atom_Lists::Expand_Atoms_In_Cell(job.spg, job.cell, job.atoms, cell_atoms, true);
        LTCX_Atom_Lists::Write_Atom_List(cell_atoms, 0, out);
        out << '\n';
    }
    if (job.sflist) {
        Section_Header(job, out, "Structure factors list in the reflections file");
        Reflections_Section(job, out);
    }
    if (job.list_state == 2 || job.list_state == 3) {
        Section_Header(job, out, "List of Distance/Angles (Atoms - Peaks)");
        Distances_Section(job, out);
    }
}

// Only reads the job: cpu_end and the final value of error have to be in place before the call,
// since the time and the outcome line come from them.
void Write_End_Banner(const Fourier_Job_Type& job, std::ostream& out) {
    if (job.error) Write_Start_Banner(job, &out);
    out << '\n' << Fmt_X(7) << "Cpu Time: " << Fmt_F(job.cpu_end - job.cpu_start, 8, 2) << " secs\n\n";
    out << Fmt_X(7) << (job.error ? "Fourier Program finished in Error" : "Fourier Program finished OK") << "\n\n";
    out << Stars << '\n';
    out << Box(Fixed_Text(job.subtitle, 63)) << '\n';
    out << Date_Time_Line() << '\n';
    out << " !****" << std::string(67, ' ') << "****!\n";
    out << Stars << '\n';
}

}  // namespace Fourier
