// A line-driven probe of the scene model for the reference tests: each
// input line is one command, results go to standard output.
//   quat pw px py pz qw qx qy qz angle ax ay az
//   cell a b c alpha beta gamma | group SYMBOL... | atom LABEL SYMBOL x y z
//   bond FROM TO dmin dmax | conn FROM TO dmin dmax | orbits | bonds | scene FILE
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

using namespace Vistaro;

// Runs one command per input line until the input ends. The scene lives across lines, so cells,
// groups, atoms and rules build up and a listing shows what the lines before it left. A blank line
// or an unknown command matches no branch and prints nothing. The kit is declared before the scene
// that draws through it, so it is destroyed after it.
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
            // One output line of the product p q, the quaternion of the axis and angle, the angle
            // and axis of p, then the matrix of p. The angle and axis given are not used for p.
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
            // The rest of the line is taken whole because a symbol holds blanks, as P 42/m n m
            // does. Trim drops the blank left after the command.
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
            // Both commands share this branch; only conn sets by_species, which a scene file
            // writes as CONN instead of BOND.
            if (!Add_Bond_Rule(s, {.from = from,
                                   .to = to,
                                   .dmin = dmin,
                                   .dmax = dmax,
                                   .radius = 1,
                                   .nodisplay = false,
                                   .by_species = cmd == "conn"}))
                std::printf("rule not added\n");
        } else if (cmd == "hull") {
            // hull x y z x y z ...: the drawn hull's triangles, area, volume and edges.
            std::vector<float> pts;
            // The count of points is not given: numbers are read until the line ends or a word is
            // no number.
            float v;
            while (in >> v) pts.push_back(v);
            // A fresh list for each hull, so the totals below hold nothing of an earlier one.
            List_Id id = kit.New_Model_List();
            kit.Begin_Model_List(id);
            chull3D(s.hull, kit, 3, pts, {1, 0, 0, 1}, true, {0, 0, 0}, 1);
            kit.End_Model_List();
            // A failed hull gives its message in place of the totals, and the loop goes on with
            // the next line.
            if (s.hull.hull_error) {
                std::printf("hull error %s\n", s.hull.hull_message.c_str());
                continue;
            }
            double area = 0, volume = 0;
            int triangles = 0, edges = 0;
            for (const auto& p : LTCX_UI::Flatten_Model(kit.Model(), id)) {
                if (p.op == LTCX_UI::Model_Op::Lines) edges += int(p.points.size() / 2);
                if (p.op != LTCX_UI::Model_Op::Triangles) continue;
                ++triangles;
                const auto &a = p.points[0], &b = p.points[1], &c = p.points[2];
                double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                // The cross product of two sides is twice the triangle's area long, hence the half
                // below.
                double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
                area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // Signed volume of the tetrahedron from the origin to the triangle. For (1,0,0),
                // (0,1,0), (0,0,1) n is (1,1,1) and the share 1/6. The shares add up to the hull's
                // volume wherever the origin lies, provided all triangles wind the same way;
                // winding inwards turns the sign.
                volume += (a[0] * n[0] + a[1] * n[1] + a[2] * n[2]) / 6;
            }
            std::printf("hull %d %.9g %.9g %d\n", triangles, area, volume, edges);
        } else if (cmd == "box") {
            float b[6];
            for (float& x : b) in >> x;
            // The limits go in first, so that the rebuild runs with the new box in place.
            Set_Box_Limits(s, b[0], b[1], b[2], b[3], b[4], b[5]);
            Rebuild_All_Atoms(s);
        } else if (cmd == "hide") {
            int n;
            in >> n;
            Atom_Change c;
            c.nodisplay = true;
            Set_Atom(s, n, c);
        } else if (cmd == "spheres") {
            // The combined atom list flattened: centre and drawn radius.
            for (const auto& p : LTCX_UI::Flatten_Model(kit.Model(), s.atom_combined_list))
                if (p.op == LTCX_UI::Model_Op::Sphere)
                    std::printf("sphere %.6f %.6f %.6f %.6f\n", p.origin[0], p.origin[1], p.origin[2],
                                p.a * std::cbrt(p.transform[0] * p.transform[5] * p.transform[10]));
        } else if (cmd == "scene") {
            // scene FILE: the scene file read as the viewer opens it: its
            // cell, then each atom and magnetic atom with its position.
            std::string file;
            in >> file;
            // No view is passed, so the file's orientation is not reported.
            if (!Read_Scene_File(s, file)) {
                std::printf("scene not read\n");
                continue;
            }
            // A file without a cell line leaves the cell of an earlier command or scene, and that
            // one is printed.
            if (s.cell)
                std::printf("cell %.6f %.6f %.6f %.6f %.6f %.6f\n", s.cell->a, s.cell->b, s.cell->c, s.cell->alpha,
                            s.cell->beta, s.cell->gamma);
            // Positions are printed as held, not as written: in a cell, an x of 1.0 prints as
            // 0.000000.
            for (const auto& a : s.atoms)
                std::printf("atom %s %.6f %.6f %.6f\n", Trim(a.label).c_str(), a.xyz[0], a.xyz[1], a.xyz[2]);
            // When a file has magnetic atoms alone, each is shown as a plain atom too and so
            // appears in both listings.
            for (const auto& a : s.mag_atoms)
                std::printf("magatom %s %.6f %.6f %.6f\n", Trim(a.label).c_str(), a.xyz[0], a.xyz[1], a.xyz[2]);
        } else if (cmd == "orbits") {
            for (const auto& a : s.atoms)
                for (const auto& p : a.orbit) std::printf("orbit %s %.6f %.6f %.6f\n", Trim(a.label).c_str(), p[0], p[1], p[2]);
        } else if (cmd == "bonds") {
            // Rules are numbered from 1 in the order held. One without segments prints nothing but
            // still takes its number.
            for (std::size_t r = 0; r < s.bond_rules.size(); ++r)
                for (const auto& seg : s.bond_rules[r].segments)
                    for (const auto& e : seg.ends)
                        std::printf("bond %zu %.6f %.6f %.6f %.6f %.6f %.6f\n", r + 1, e[0], e[1], e[2], e[3], e[4], e[5]);
        }
    }
    // The exit code is 0 even after failed commands; a caller has to look for their messages in
    // the output.
    return 0;
}
