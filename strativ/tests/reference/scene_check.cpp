// Reads a scene file with the structure viewer's reader and prints what it
// took: the number of atoms, the cell and the space group.
#include <cstdio>

#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    LTCX_UI::Recording_Kit kit;
    Vistaro::Viewer_State s(kit);
    if (!Vistaro::Read_Scene_File(s, argv[1])) return 1;
    if (!s.cell) return 1;
    std::printf("%zu %.3f %.3f %.3f %.2f %s\n", s.atoms.size(), double(s.cell->a), double(s.cell->c),
                double(s.cell->gamma), double(s.cell->alpha), s.space_group ? "group" : "nogroup");
    for (const auto& a : s.atoms) std::printf("%s %.5f %.5f %.5f\n", a.label.c_str(), double(a.xyz[0]), double(a.xyz[1]), double(a.xyz[2]));
    return 0;
}
