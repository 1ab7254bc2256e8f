// Writes the sections of a map for the scipy reference test: the map comes
// as text ("nx ny nz a b c alpha beta gamma" then the values, x fastest);
// out gets the orthogonalisation matrix, then one line per node of a
// layer, an oblique section and a plane through three points: kind,
// Cartesian x y z and the section value.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "crystal/cell.hpp"
#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: jorren_section_dump map.txt out.txt\n";
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s(kit);
    Jorren::Fourier_Map& m = s.map;
    std::ifstream in(argv[1]);
    float a, b, c, al, be, ga;
    in >> m.nx >> m.ny >> m.nz >> a >> b >> c >> al >> be >> ga;
    if (!in || !Jorren::Allocate_Map_Arrays(s)) return 1;
    for (float& v : m.rho) in >> v;
    if (!in || !LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {al, be, ga}, m.cell)) return 1;
    Jorren::Plot_State& p = s.plot;
    for (std::size_t k = 0; k < 3; ++k) p.limit_min[k] = 0.0f, p.limit_max[k] = 1.0f;
    p.limit_step = {1.0f / m.nx, 1.0f / m.ny, 1.0f / m.nz};
    Jorren::Build_Plot_Map(s);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) return 1;
    for (const auto& row : m.cell.Cr_Orth_cel) std::fprintf(out, "M %.9g %.9g %.9g\n", row[0], row[1], row[2]);
    const auto dump = [&](const char* kind, auto cart_of) {
        for (std::size_t j = 0; j < p.section.cols(); ++j)
            for (std::size_t i = 0; i < p.section.rows(); ++i) {
                const LTCX_Math::Vec3<double> x = cart_of(i, j);
                std::fprintf(out, "%s %.9g %.9g %.9g %.9g\n", kind, x[0], x[1], x[2], double(p.section(i, j)));
            }
    };
    // Direction 3 (z-x sections along y) is oblique when beta is not 90.
    for (int direction : {1, 3}) {
        p.view_direction = direction;
        p.layer_y = p.layer_z = 3;
        Jorren::Set_Section_Frame(s);
        Jorren::Build_Section(s);
        const float layer = p.frame_min[2] + 2 * p.frame_step[2];
        const double fixed = Jorren::Frac_To_Cart(s, {0, layer, 0})[1];
        dump(p.oblique_view ? "O" : "L", [&](std::size_t i, std::size_t j) {
            if (!p.oblique_view) {
                LTCX_Math::Vec3<double> f{};
                f[std::size_t(p.frame_axis[0])] = p.frame_min[0] + double(i) * p.frame_step[0];
                f[std::size_t(p.frame_axis[1])] = p.frame_min[1] + double(j) * p.frame_step[1];
                f[std::size_t(p.frame_axis[2])] = layer;
                return Jorren::Frac_To_Cart(s, f);
            }
            LTCX_Math::Vec3<double> x{};
            x[std::size_t(p.frame_axis[0])] = p.cart_x_min + double(i) * p.cart_x_step;
            x[std::size_t(p.frame_axis[1])] = p.cart_y_min + double(j) * p.cart_y_step;
            x[std::size_t(p.frame_axis[2])] = fixed;
            return x;
        });
    }
    std::string message;
    if (!Jorren::Set_Plane(s, {{{0.1, 0.2, 0.3}, {0.7, 0.1, 0.5}, {0.3, 0.8, 0.9}}}, 4.0, message)) return 1;
    Jorren::Plane_Section(s);
    dump("P", [&](std::size_t i, std::size_t j) {
        const double u = p.plane_u_min + double(i) * (p.plane_u_max - p.plane_u_min) / 49.0;
        const double v = p.plane_v_min + double(j) * (p.plane_v_max - p.plane_v_min) / 49.0;
        return Jorren::Rotate_From_Plane_Frame(p, {u, v, p.plane_offset});
    });
    std::fclose(out);
    return 0;
}
