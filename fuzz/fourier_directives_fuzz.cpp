// Directive files of the Fourier program: every line of the input is a line
// of the file. Whatever the reading decides, it must not read past the
// lines, and the values it keeps must be the ones its checks accept (atoms
// at positions a cell can hold).
#include <cmath>
#include <sstream>

#include "fourier/fourier_job.hpp"
#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream sink;
    LTCX_Messages_Console::Console().out = &sink;
    sink.str("");
    Korvel_Fuzz::Input in(data, size);
    Fourier::Fourier_Job_Type job;
    Fourier::Init_Fourier_Job(job);
    job.input_name = "fuzz.inp";
    job.input_lines = in.Lines(256);
    Fourier::Read_Fourier_Input(job);
    Korvel_Fuzz::Check(job.kind >= 1 && job.kind <= 6, "kind of synthesis out of range");
    Korvel_Fuzz::Check(job.atoms.N_Atoms <= Fourier::Max_Atoms, "more atoms than the limit");
    Korvel_Fuzz::Check(job.list_state >= 0 && job.list_state <= 3, "list state out of range");
    Korvel_Fuzz::Check(job.file_state >= 0 && job.file_state <= 3, "file state out of range");
    if (job.got_cell) Korvel_Fuzz::Check(job.cell.volume > 0.0f && std::isfinite(job.cell.volume), "cell without volume");
    for (const auto& a : job.atoms.Atom)
        Korvel_Fuzz::Check(Fourier::Is_Fractional_Position(a.X[0], a.X[1], a.X[2]), "atom beyond any cell");
    return 0;
}
