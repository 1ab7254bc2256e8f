// The three text panels of the pair-distribution input (cell, space group,
// atoms, split at the first two NUL bytes) and the head of a control file:
// split lines are short and whole, a refusal says why, and a panel set that
// reads has atoms.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "spectrel2006/analysis/lcf_input.hpp"
#include "spectrel2006/analysis/program_runs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const auto a = in.find('\0');
    const auto b = a == std::string::npos ? std::string::npos : in.find('\0', a + 1);
    const std::string cell_text = in.substr(0, a);
    const std::string spg_text = a == std::string::npos ? std::string() : in.substr(a + 1, b - a - 1);
    const std::string atoms_text = b == std::string::npos ? std::string() : in.substr(b + 1);
    const std::string path = LTCX_Testing::Scratch_Path("spectrel_kvc_fuzz.kvc")
                                 .string();
    std::ofstream(path, std::ios::binary) << in;
    (void)Spectrel2006::Kvc_Needs_Data_File(path);
    std::filesystem::remove(path);
    for (const std::string& l : Spectrel2006::Split_Lines(atoms_text))
        Korvel_Fuzz::Check(l.size() <= 132 && l.find('\n') == std::string::npos, "a split line");
    Spectrel2006::Cell_Type cell;
    Spectrel2006::Space_Group_Type spg;
    Spectrel2006::Atom_List_Type atoms;
    std::string why;
    if (!Spectrel2006::Parse_LCF_Panels(cell_text, spg_text, atoms_text, cell, spg, atoms, why)) {
        Korvel_Fuzz::Check(!why.empty(), "a refusal without its reason");
        return 0;
    }
    Korvel_Fuzz::Check(atoms.N_Atoms >= 1, "panels read without atoms");
    return 0;
}
