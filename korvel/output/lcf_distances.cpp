// A refined phase as an LCF structure file with the instructions of the
// bond-valence program, read back, and its distance report (.dis): cell,
// group and atoms, distances and angles with standard deviations, the
// restraints help file, the geometry CIF and the bond-valence sums.
#include "output/lcf_distances.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/atom_list_io.hpp"
#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/distances.hpp"
#include "crystal/geometry_primitives.hpp"
#include "crystal/restraints_help.hpp"
#include "formats/structure_records.hpp"
#include "formats/structure_frame.hpp"
#include "formats/structure_writers.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "output/pending_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "symmetry/space_group_report.hpp"
#include "symmetry/orbits.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

// Returns a string of its own rather than a view, so the result outlives a temporary argument such
// as a concatenated name.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// Standard deviation of value q of atom i, found through the parameter number stored for it. A
// number that is not positive, or lies outside SVALX, gives 0.
float Sigma_Of(const Job_State& job, int i, int q) {
    const int num = job.atoms.number[Atom_Tables::Index(i, q)];
    const auto& s = job.work.param.SVALX;
    return num > 0 && std::size_t(num) < s.size() ? s(std::size_t(num)) : 0.0f;
}

}  // namespace

// Builds the closing instructions. With Jdi 4 the DISTANCE and RESTRAINTS lines are left out,
// while the limits and the tolerance are written in either case.
std::string Lcf_Tail(const Phase_Entry& pe) {
    std::string t = "!   Valdris instructions\n";
    if (pe.Jdi != 4) t += "DISTANCE\nRESTRAINTS\n";
    return t + "DMAX " + Fmt_F(pe.Max_dst, 8, 4) + Fmt_F(pe.Max_ang, 8, 4) + "\nTOL  " + Fmt_F(pe.BV_Tolerance, 8, 4) +
           "\n";
}

// For a BVS phase the name comes from the phase's ion lists, which Spc numbers in one run, cations
// first: with two cations, 2 is the second cation and 3 the first anion. A number without a name
// in its list falls back to the atom's own species, as does a phase without BVS.
std::string Lcf_Species(const Job_State& job, int phase, int i) {
    const auto& pe = job.phase.phase[std::size_t(phase - 1)];
    const std::size_t a = std::size_t(i - 1);
    if (pe.BV_Calc != "BVS") return job.atoms.Species[a];
    const int n = job.atoms.Spc[a];
    if (n >= 1 && n <= pe.N_cations && std::size_t(n) <= pe.Cation_Names.size()) return pe.Cation_Names[std::size_t(n - 1)];
    if (n > pe.N_cations && std::size_t(n - pe.N_cations) <= pe.Anion_Names.size())
        return pe.Anion_Names[std::size_t(n - pe.N_cations - 1)];
    return job.atoms.Species[a];
}

// column counts from 1 and must be at least 1, since column - 1 is unsigned. A short line is
// padded so that the text starts exactly there; a line that already reaches that far gets one
// blank instead, so two fields never run together.
void Put_Field(std::string& line, std::size_t column, std::string_view text) {
    if (line.size() < column - 1) line.resize(column - 1, ' ');
    else line += ' ';
    line += text;
}

// Common stem of the phase's files: job "abc" and phase 2 give "abc_2", to which .lcf, .dis,
// _dis.cif and _sum.bvs are added.
std::string Lcf_Name_Root(const Job_State& job, int phase) {
    return Trim(job.shell.CODEFIL[0]) + "_" + std::to_string(phase);
}

// Label and species are padded to 6 and 4 characters but never cut here, as the width grows with
// the text. With normal names the line is 16 characters long before the first value, which then
// starts in column 19; a longer name or value pushes the following fields to the right.
std::string Lcf_Atom_Line(std::string_view label, std::string_view species, const std::array<std::string, 5>& values) {
    std::string line = "Atom " + Fixed_Text(label, std::max<std::size_t>(6, label.size())) + " " +
                       Fixed_Text(species, std::max<std::size_t>(4, species.size()));
    static constexpr std::size_t columns[5] = {19, 33, 47, 61, 75};
    for (int k = 0; k < 5; ++k) Put_Field(line, columns[k], Trim(values[std::size_t(k)]));
    return line;
}

// Builds the whole file in memory, so that WRITE_LCF_DISTANCES can put the same text in a second
// place when the first cannot be written.
std::string Lcf_Text(const Job_State& job, int phase) {
    const auto& pe = job.phase.phase[std::size_t(phase - 1)];
    const auto& cr = job.crystal.phase[std::size_t(phase - 1)];
    using LTCX_String_Utilities::SetNum_Std;
    std::ostringstream f;
    f << "!\n" << Trim("Title  LCF-file generated from Korvel for phase: " + pe.Name) << "\n!\n";
    std::string cell = "Cell  ";
    // SetNum_Std joins a value and its standard deviation into one text. The cell takes the
    // deviations from its own record, the atoms take theirs through Sigma_Of.
    for (int k = 0; k < 3; ++k) cell += " " + Trim(SetNum_Std(cr.Cell.lengths[k], cr.Cell.length_sigmas[k]));
    for (int k = 0; k < 3; ++k) cell += " " + Trim(SetNum_Std(cr.Cell.angles[k], cr.Cell.angle_sigmas[k]));
    f << Trim(cell) << "\n!\n";
    const std::string symbol = Trim(pe.SpaceGroup_Symbol);
    // Without a usable symbol the operators are listed one by one instead, so the reader can still
    // build the group. Their number is limited to the symbols actually stored.
    if (!symbol.empty() && symbol.find("unknown") == std::string::npos) {
        f << "SpGR  " << symbol << '\n';
    } else {
        const int n = std::min<int>(cr.SpG.Multiplicity, int(cr.SpG.SymopSymb.size()));
        for (int k = 0; k < n; ++k) f << Trim("Symm  " + std::string(cr.SpG.SymopSymb[std::size_t(k)])) << '\n';
    }
    f << "!\n";
    const int o = Atom_Offset(job, phase);
    // The atoms of all phases share one table, this phase's starting after o. The clamp keeps a
    // count that is too large from running past the table's NATS entries.
    const int nat = std::clamp(pe.Nat, 0, NATS - o);
    if (nat > 0) {
        f << "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n";
        for (int i = o + 1; i <= o + nat; ++i) {
            const std::size_t a = std::size_t(i - 1);
            const std::string species = Lcf_Species(job, phase, i);
            std::array<std::string, 5> v;
            // q runs through x, y, z, Biso and Occ, the order announced in the comment line above
            // the atoms.
            for (int q = 1; q <= 5; ++q)
                v[std::size_t(q - 1)] = SetNum_Std(job.atoms.value[Atom_Tables::Index(i, q)], Sigma_Of(job, i, q));
            // Here label and species are cut to 6 and 4 characters, which keeps the values in
            // their columns.
            f << Trim(Lcf_Atom_Line(Fixed_Text(job.atoms.Label[a], 6), Fixed_Text(species, 4), v)) << '\n';
        }
        f << "!\n";
    }
    f << Lcf_Tail(pe);
    return f.str();
}

// Works in three steps: the phase is written as an LCF file, read back, and reported from what was
// read, not from the job's tables. Each early return names its reason in the output, except for a
// phase number out of range, which leaves silently.
void WRITE_LCF_DISTANCES(Job_State& job, int phase) {
    if (phase < 1 || phase > NPHT) return;
    // The symmetry tests of the reader and the distance search work at
    // 0.001; the tolerance goes back on every way out, a stop included.
    LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
    const auto& pe = job.phase.phase[std::size_t(phase - 1)];
    const int jbt = job.stfac.phase[std::size_t(phase - 1)].Jbt;
    const std::string root = Lcf_Name_Root(job, phase);
    const std::string restraints = Beside_The_Job(job, "LTCX_Restraints_" + std::to_string(phase) + ".tkvc");
    std::ostream& out = job.run.files.Out(7);

    // A mode phase reads the file the mode writer left. The distances are
    // those of the file as written: read back from it, or, where it could
    // not be written (named with its reason), from a copy of the run's own.
    std::string lcf = root + ".lcf";
    // Declared outside the block below, so the folder object still exists when the reader opens
    // the file in it.
    std::optional<LTCX_Files::Scratch_Folder> scratch;
    if (std::abs(jbt) != 6) {
        const std::string text = Lcf_Text(job, phase);
        if (!Write_Run_Output(job, lcf, text)) {
            scratch.emplace("korvel_lcf");
            // A short name of its own: the job's may be the one too long for a folder.
            lcf = (scratch->Path() / ("phase_" + std::to_string(phase) + ".lcf")).string();
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before the file is read.
            if (!scratch->Path().empty()) std::ofstream(lcf, std::ios::binary) << text;
        }
    }

    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Readn_set_Xtal_Structure(lcf, cell, spg, atoms, "LCF", {}, &lines);
    // Ends before the .dis file is opened, so a structure that could not be read leaves no new
    // report. The reason goes both to the messages and to unit 7.
    if (LTCX_Structure_Files::ERR_Files) {
        const std::string mess = Trim(LTCX_Structure_Files::ERR_Files_Mess);
        WRITE_MESSAGE(job, mess);
        out << "\n => " << mess << "\n => PROGRAM VALDRIS finished in error!\n\n";
        return;
    }

    const int rpa = job.kvc.Rpa;
    // Asks for the geometry CIF for these three values of Rpa only. It decides here whether the
    // file is opened, and below whether its absence is reported.
    const bool geometry_cif = rpa == -5 || rpa == -4 || rpa == -1;
    LTCX_Files::Output_File dis(LTCX_Files::To_Path(root + ".dis"));
    if (!dis) {
        out << " => Error opening the file: " << dis.Path_And_Reason() << '\n'
            << " => No calculation of distances/angles/BVS have been performed \n";
        Commit_Run_Output(job, dis);
        // The files the calculation would have written beside it are named too.
        const std::string why = " is not written: no distances were calculated (" + dis.Path_And_Reason() + ")";
        if (geometry_cif) FILE_NOT_WRITTEN(job, " => " + LTCX_Files::Whole_Path(root + "_dis.cif") + why);
        if (pe.Jdi == 3) FILE_NOT_WRITTEN(job, " => " + LTCX_Files::Whole_Path(restraints) + why);
        if (pe.BV_Calc == "BVS") FILE_NOT_WRITTEN(job, " => " + LTCX_Files::Whole_Path(root + "_sum.bvs") + why);
        return;
    }
    // An empty optional means that there is no CIF, whether it was not asked for or could not be
    // opened. The later steps test only this.
    std::optional<LTCX_Files::Output_File> cif;
    if (geometry_cif) {
        cif.emplace(LTCX_Files::To_Path(root + "_dis.cif"));
        // A file that cannot be made (a name beyond the folder's limit) is
        // reported; the distances and the run's other files are written.
        if (!*cif) {
            // The commit comes before the reset because it reports the failure from the file
            // object, which the reset destroys.
            Commit_Run_Output(job, *cif);
            cif.reset();
        } else {
            // The geometry loops need a block to belong to, or no CIF reader
            // takes the file.
            cif->Stream() << "data_"
                          << LTCX_Structure_Files::CIF_Block_Code(LTCX_Files::File_Name_Here(root) + "_dis")
                          << '\n';
        }
    }
    std::ostream& r = dis.Stream();
    r << "\n\n"
      << "                      ==============================\n"
      << "                      ====== PROGRAM VALDRIS ======\n"
      << "                      ==============================\n"
      << "    ***********************************************************************\n"
      << "    * Distances, angles and Bond-Valence Sums from  *.lcf or *.cif files  *\n"
      << "    ***********************************************************************\n\n"
      << "            (The Korvel developers,  version: February 2010, bound to Korvel )\n\n";
    r << "\n => Content of the Korvel generated LCF file: \n\n";
    // Echoes the lines as the reader took them in. The second test guards against a line count
    // larger than the stored lines.
    for (int k = 0; k < lines.nlines && std::size_t(k) < lines.line.size(); ++k)
        r << "         " << Trim(lines.line[std::size_t(k)]) << '\n';
    // The sequence count is printed from 1. The temperature is that of the first pattern, or 0
    // when there are no patterns.
    r << "\n => PARVAL (Numfile/Temperature): " << Fmt_I(job.shell.SEQ_COUNT + 1, 9)
      << Fmt_F(job.setup.pattern.empty() ? 0.0f : job.setup.pattern[0].SAMPLE_TEMP, 10, 3) << "\n\n";
    LTCX_Crystal_Metrics::Write_Crystal_Cell(cell, r);
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(spg, r, true);
    LTCX_Atom_Lists::Write_Atom_List(atoms, 0, r);

    namespace BV = LTCX_BVS_Energy_Calc;
    const bool bvs = pe.BV_Calc == "BVS";
    // Stays true only while the species and parameter tables are built without an error. It is
    // kept apart from bvs so that a failure can be told from a phase that asked for no sums.
    bool bvs_ready = bvs;
    LTCX_Atom_Lists::Atoms_Conf_List conf;
    if (bvs) {
        LTCX_Atom_Lists::Allocate_Atoms_Conf_List(atoms.N_Atoms, conf);
        // Calc_BVS works on its own kind of atom list, so the atoms read from the file are copied
        // into one of the same length.
        for (int k = 0; k < atoms.N_Atoms; ++k) conf.Atom[std::size_t(k)] = atoms.Atom[std::size_t(k)];
        // The error state belongs to the module and outlives a call, so it is cleared first;
        // otherwise an error from an earlier phase would count against this one.
        BV::Init_Err_BVS();
        BV::Set_Species_Table(conf, spg.Multiplicity, pe.BV_Tolerance);
        // The bond-valence parameters are the ones Calc_BVS reads.
        if (!BV::ERR_BVS) BV::Set_BVS_Table(conf);
        // The species table comes first, and the parameter table is only tried when it succeeded.
        // A failure of either is written to the report, and the report is still committed at the
        // end.
        if (BV::ERR_BVS) {
            r << Trim(BV::ERR_BVS_Mess) << "\n\n => PROGRAM VALDRIS finished in error!\n";
            bvs_ready = false;
        }
    }
    // Distances are calculated when no sums were asked for or when their tables are ready. Failed
    // tables therefore skip the distances as well as the sums.
    if (!bvs || bvs_ready) {
        LTCX_Distances_Angles::Init_Err_Geometry();
        // Only Jdi 3 passes the report stream, the restraints file and the CIF stream. Other
        // values run the same search with a null stream, so no distance list is requested, but its
        // errors are still checked below.
        if (pe.Jdi == 3) {
            LTCX_Distances_Angles::Restraint_Options options;
            options.Write_Restraints = true;
            options.Restraints_File = restraints;
            if (cif) options.Cif = &cif->Stream();
            LTCX_Distances_Angles::Calc_Distances_Angles_Sigma(pe.Max_dst, pe.Max_ang, cell, spg, atoms, &r, options);
        } else {
            LTCX_Distances_Angles::Calc_Distances_Angles_Sigma(pe.Max_dst, pe.Max_ang, cell, spg, atoms, nullptr);
        }
        if (LTCX_Distances_Angles::ERR_Geometry) {
            const std::string mess = Trim(LTCX_Distances_Angles::ERR_Geometry_Mess);
            r << '\n' << mess << '\n';
            // The restraints file refused (its reason in the text) fails the run as any output.
            if (mess.rfind("Restraints file not written", 0) == 0) FILE_NOT_WRITTEN(job, " => " + mess);
            else WRITE_MESSAGE(job, mess);
        } else if (pe.Jdi == 3) {
            // The distance routine writes this file itself, not through Write_Run_Output, so it is
            // entered among the run's files here, and only when no error was raised.
            job.run.files.Note_Written(restraints);
        }
        if (bvs) {
            // Cleared again, so that the test after Calc_BVS sees only errors of that call. An
            // error here is added to the report and does not undo the distances already written.
            BV::Init_Err_BVS();
            BV::Calc_BVS(conf, r, std::nullopt, root);
            if (BV::ERR_BVS) r << '\n' << Trim(BV::ERR_BVS_Mess) << '\n';
        }
    }
    // Committed last, when both streams have received all their text. The report and the CIF are
    // committed separately.
    Commit_Run_Output(job, dis);
    if (cif) Commit_Run_Output(job, *cif);
}

}  // namespace Korvel
