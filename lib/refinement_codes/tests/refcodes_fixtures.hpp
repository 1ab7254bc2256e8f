// Small atom lists, groups and instruction files of the refinement-codes tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Refcodes_Fixtures {

struct Atom_Spec {
    const char* label;
    LTCX_Math::Vec3<float> x;
};

inline LTCX_Atom_Lists::Atom_List_Type Atoms(std::initializer_list<Atom_Spec> specs) {
    LTCX_Atom_Lists::Atom_List_Type list;
    for (const Atom_Spec& s : specs) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = s.label;
        a.X = s.x;
        a.Occ = 1.0f;
        a.Biso = 0.5f;
        a.Aniso = {0.01f, 0.012f, 0.014f, 0.001f, 0.002f, 0.003f};
        list.Atom.push_back(a);
    }
    list.N_Atoms = int(list.Atom.size());
    return list;
}

inline LTCX_Crystallographic_Symmetry::Space_Group_Type Group(const char* symbol) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    return g;
}

inline LTCX_Structure_Files::File_Lines_Type Lines(std::initializer_list<std::string> lines) {
    LTCX_Structure_Files::File_Lines_Type f;
    f.line.assign(lines.begin(), lines.end());
    f.nlines = int(f.line.size());
    f.name = "test.cfl";
    return f;
}

// Fresh module state: vectors of n entries, no restraints, no error.
inline void Fresh(int n = 20) {
    LTCX_Refcodes::Allocate_RefCodes_Vectors(n);
    LTCX_Refcodes::Restraints = LTCX_Refcodes::Restraint_Sets{};
    LTCX_Refcodes::Restraints.Allocated = true;
    LTCX_Refcodes::Init_Err_Codes();
}

// The whole message, with the place the instruction reader adds.
inline std::string Whole_Message() { return std::string(LTCX_Text::Trimmed(LTCX_Refcodes::ERR_Codes_Mess)); }

// The message as the routine that judged the text wrote it: without the
// "(line N of test.cfl)" the instruction reader puts after it.
inline std::string Message() {
    std::string m = Whole_Message();
    const std::string tail = " of test.cfl)";
    if (m.size() > tail.size() && m.compare(m.size() - tail.size(), tail.size(), tail) == 0)
        if (const std::size_t open = m.rfind(" (line "); open != std::string::npos) m.resize(open);
    return m;
}

}  // namespace Refcodes_Fixtures
