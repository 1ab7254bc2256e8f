// The magnetic block of LCF files: the input is the file. Whatever it holds,
// the reader ends with a result or an error, and what it reports holds
// together: counts within their limits and arrays large enough for them.
#include <sstream>
#include <string>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "fuzz_input.hpp"
#include "magnetic/magnetic_k_structures.hpp"

using namespace LTCX_Magnetic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    LTCX_Structure_Files::File_Lines_Type f;
    std::istringstream text{std::string(in.Rest())};
    for (std::string l; std::getline(text, l) && f.line.size() < 400;) f.line.push_back(l.substr(0, 256));
    f.nlines = int(f.line.size());
    f.name = "fuzz.cfl";
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 95, 90}, cell);
    MagSymm_k_Type mag;
    LTCX_Atom_Lists::Magnetic_Atom_List_Type atoms;
    Magnetic_Domain_Type dom;
    Shubnikov_Group_Type sg;
    int first = 0, last = 0;
    ReadN_Set_Magnetic_Structure_LCF(f, first, last, mag, atoms, size % 2 ? &sg : nullptr, &dom,
                                     size % 3 ? &cell : nullptr);
    Korvel_Fuzz::Check(mag.Num_Kvec >= 0 && mag.Num_Kvec <= MagSymm_k_Type::Max_Kvec, "k-vectors within 12");
    Korvel_Fuzz::Check(dom.Num_Domains <= Magnetic_Domain_Type::Max_Domains, "domains within 24");
    Korvel_Fuzz::Check(int(mag.SymOp.size()) >= mag.NumOps, "operators stored");
    Korvel_Fuzz::Check(atoms.N_Atoms == int(atoms.Atom.size()), "atoms stored");
    for (const auto& a : atoms.Atom) Korvel_Fuzz::Check(a.N_Vk <= 12, "coefficient sets within 12");
    return 0;
}
