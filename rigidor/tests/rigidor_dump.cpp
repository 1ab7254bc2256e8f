// Prints, at full precision, what the reference test compares with numpy and
// scipy: for every molecule of an LCF file with a frame, the frame matrix and
// angles, the molecule's Euler matrix and its four descriptions; then the
// Euler matrices of a few angle triples in both angle kinds.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "rigidor/rigidor.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return std::fprintf(stderr, "usage: rigidor_dump file.lcf\n"), 2;
    Rigidor::Rigidor_State all;
    std::ostringstream quiet;
    all.Console = &quiet;
    std::vector<std::string> args{argv[1]};
    Rigidor::Get_File_Names(all, args);
    if (all.Run_Error || !Rigidor::Read_Molecule_File(all) || !all.Cell_Given) return std::fprintf(stderr, "bad input\n"), 1;
    const auto& c = all.Cell;
    std::printf("CELL %.9g %.9g %.9g %.9g %.9g %.9g\n", c.lengths[0], c.lengths[1], c.lengths[2], c.angles[0], c.angles[1],
                c.angles[2]);
    for (int i = 0; i < all.N_Molecules; ++i) {
        if (!all.Frame[std::size_t(i)].Given) continue;
        // One molecule at a time, so the work molecules are its own.
        Rigidor::Rigidor_State st;
        st.Console = &quiet;
        st.Cell = all.Cell;
        st.Cell_Given = true;
        st.N_Molecules = 1;
        st.Molecule[0] = all.Molecule[std::size_t(i)];
        st.Frame[0] = all.Frame[std::size_t(i)];
        std::ostringstream out;
        Rigidor::Convert_Molecules(st, out);
        const auto& f = st.Frame[0];
        const auto& m = st.Molecule[0];
        std::printf("MOLECULE %d %s %s\n", i + 1, m.Molecule_Name.c_str(), m.Rotation_Type.c_str());
        std::printf("POINTS %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", f.P1[0], f.P1[1], f.P1[2], f.P2[0], f.P2[1],
                    f.P2[2], f.P3[0], f.P3[1], f.P3[2]);
        std::printf("ANGLES %.9g %.9g %.9g\n", m.Orientation[0], m.Orientation[1], m.Orientation[2]);
        std::printf("EULER");
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) std::printf(" %.9g", m.Euler_Matrix[r][k]);
        std::printf("\n");
        for (const auto* d : {&st.Frac, &st.Cart, &st.Sphe, &st.Zmat})
            for (int a = 0; a < d->N_Atoms; ++a) {
                const auto& x = d->Atom_Coords[std::size_t(a)];
                const auto& n = d->Atom_Connect[std::size_t(a)];
                std::printf("%s %.9g %.9g %.9g %d %d %d\n", d->Coordinates_Type.c_str(), x[0], x[1], x[2], n[0], n[1], n[2]);
            }
    }
    for (const char* code : {"P", "E"})
        for (const auto& a : std::vector<std::array<float, 3>>{{0, 0, 0}, {30, 40, 50}, {-120, 75, 200}, {10, 170, -35}}) {
            LTCX_Math::Mat3<float> r{};
            LTCX_Molecules::Get_Euler_Matrix(code, a[0], a[1], a[2], r);
            std::printf("EULER_OF %s %.9g %.9g %.9g", code, a[0], a[1], a[2]);
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) std::printf(" %.9g", r[i][k]);
            std::printf("\n");
        }
    return 0;
}
