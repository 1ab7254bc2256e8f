// Any bytes as the atom file of a FILE ATOM line, read by the step that
// reads the atoms and reflections of a job (Read_Reflections_Atoms, for a
// maximum-entropy run that takes its atoms from the file): it ends in error
// at a line, or lists at most Max_Atoms atoms, each with a label, a
// position in the cell, and its site occupancy and multiplicity.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fourier/fourier_job.hpp"
#include "math/fixed_text.hpp"
#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/space_group_builder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream sink;
    LTCX_Messages_Console::Console().out = &sink;
    sink.str("");
    static const std::string path = [] {
        const auto d = LTCX_Testing::Scratch_Path("fourier_atom_fuzz");
        std::filesystem::create_directories(d);
        return (d / "fuzz.atm").string();
    }();
    Korvel_Fuzz::Input in(data, size);
    const std::uint8_t choice = in.Byte();
    std::ofstream(path, std::ios::binary) << in.Rest();
    Fourier::Fourier_Job_Type job;
    Fourier::Init_Fourier_Job(job);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, job.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup((choice & 1) ? "P 21/c" : "P 1", job.spg);
    job.got_cell = job.got_spgr = job.got_four = 1;
    job.mem = true;
    job.file_state = 2;
    job.atom_name = path;
    Fourier::Read_Reflections_Atoms(job);
    if (job.error) return 0;
    const auto& a = job.atoms;
    Korvel_Fuzz::Check(a.N_Atoms == int(a.Atom.size()) && a.N_Atoms <= Fourier::Max_Atoms, "atom count");
    for (const auto& atom : a.Atom) {
        Korvel_Fuzz::Check(!std::string(LTCX_Text::Trimmed(atom.Label)).empty(), "an atom without its label");
        Korvel_Fuzz::Check(Fourier::Is_Fractional_Position(atom.X[0], atom.X[1], atom.X[2]), "a position outside any cell");
        Korvel_Fuzz::Check(std::isfinite(atom.Occ) && atom.Occ > 0.0f && atom.Mult >= 1, "a site without its occupancy");
    }
    return 0;
}
