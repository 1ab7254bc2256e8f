// Fuzz target of the molecule block readers (lines in memory and a stream)
// and of the free-atom reader: the bytes are the file's text. Both block
// readers must agree, and an accepted molecule must hold its atoms.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "math/line_ends.hpp"
#include "molecules/molecules.hpp"

using namespace LTCX_Molecules;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        // Split as the files' lines are, and as the stream reader splits
        // them: a CR LF or a lone CR ends a line as an LF does.
        for (std::string l; LTCX_Lines::Get_Line(in, l) && lines.size() < 5000;) lines.push_back(l);
    }
    Molecule_Type a, b;
    int first = 1;
    const bool ok_lines = Read_Molecule_Lines(lines, first, int(lines.size()), a);
    Korvel_Fuzz::Check(first >= 1 && first <= int(lines.size()) + 1, "cursor within the lines");
    std::istringstream in(lines.size() < 5000 ? text : std::string());
    const bool ok_stream = read_molecule(in, b);
    if (ok_lines) {
        Korvel_Fuzz::Check(a.N_Atoms >= 1 && int(a.Atom_Coords.size()) == a.N_Atoms, "atoms held");
        // The same block read from a stream reads the same, unless a line
        // beyond the examined range differs; here both see the whole text.
        if (lines.size() < 5000) Korvel_Fuzz::Check(ok_stream, "stream reads what the lines read");
        std::ostringstream report;
        Write_Molecule(a, &report);
    }
    std::vector<LTCX_Atom_Lists::Atom_Type> atoms(8);
    int n = 0;
    std::istringstream free_in(text);
    if (Read_Free_Atoms(free_in, atoms, n)) Korvel_Fuzz::Check(n <= 8, "free atoms within the room");
    return 0;
}
