// A line-driven probe of the scene model for the reference tests: each
// input line is one command, results go to standard output.
//   quat pw px py pz qw qx qy qz angle ax ay az
//   cell a b c alpha beta gamma | group SYMBOL... | atom LABEL SYMBOL x y z
//   bond FROM TO dmin dmax | conn FROM TO dmin dmax | orbits | bonds
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

using namespace Vistaro;

int main() {
    LTCX_UI::Recording_Kit kit;
    Viewer_State s(kit);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "quat") {
            Quaternion p, q;
            double angle;
            Vec3<double> axis;
            for (double& x : p) in >> x;
            for (double& x : q) in >> x;
            in >> angle >> axis[0] >> axis[1] >> axis[2];
            auto r = Quat_Product(p, q);
            auto f = Quat_From_Axis(angle, axis);
            double a2;
            Vec3<double> ax2;
            Quat_To_Axis(p, a2, ax2);
            auto m = Quat_To_Matrix(p);
            std::printf("%.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g", r[0], r[1], r[2],
                        r[3], f[0], f[1], f[2], f[3], a2, ax2[0], ax2[1], ax2[2]);
            for (double v : m) std::printf(" %.12g", v);
            std::printf("\n");
        } else if (cmd == "cell") {
            float v[6];
            for (float& x : v) in >> x;
            Set_Cell(s, v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (cmd == "group") {
            std::string rest;
            std::getline(in, rest);
            if (!Set_Scene_Group(s, Trim(rest))) std::printf("group error\n");
        } else if (cmd == "atom") {
            std::string label, symbol;
            Vec3f x;
            in >> label >> symbol >> x[0] >> x[1] >> x[2];
            Add_Atom(s, label, symbol, x, 0.5f, 1, false);
        } else if (cmd == "bond" || cmd == "conn") {
            std::string from, to;
            float dmin, dmax;
            in >> from >> to >> dmin >> dmax;
            if (!Add_Bond_Rule(s, from, to, dmin, dmax, 1, false, cmd == "conn")) std::printf("rule not added\n");
        } else if (cmd == "orbits") {
            for (const auto& a : s.atoms)
                for (const auto& p : a.orbit) std::printf("orbit %s %.6f %.6f %.6f\n", Trim(a.label).c_str(), p[0], p[1], p[2]);
        } else if (cmd == "bonds") {
            for (std::size_t r = 0; r < s.bond_rules.size(); ++r)
                for (const auto& seg : s.bond_rules[r].segments)
                    for (const auto& e : seg.ends)
                        std::printf("bond %zu %.6f %.6f %.6f %.6f %.6f %.6f\n", r + 1, e[0], e[1], e[2], e[3], e[4], e[5]);
        }
    }
    return 0;
}
