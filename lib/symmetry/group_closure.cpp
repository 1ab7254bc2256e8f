#include "symmetry/group_closure.hpp"

#include <algorithm>
#include <string>

#include "math/math_3d.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/seitz_table.hpp"
#include "symmetry/user_operators.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;
using namespace Seitz;

namespace {
// The room of the group builder, and of the operator lists of control files.
constexpr std::size_t Max_Group = 384;
constexpr std::string_view Lattice_Letters = "PABCIRFZ";
}  // namespace

void Get_SO_from_Gener(int& crystal_code, int& centre_code, int& ibravl, int& num_ops,
                       std::span<Mat3<int>> rot, std::span<Vec3<float>> tr, std::string& bravais,
                       Vec3<float>& centre_coord, int& num_gen, std::string& lattice_symbol,
                       int* num_centring, std::vector<Vec3<float>>* centring) {
    Init_Err_Symm();
    crystal_code = 0;
    centre_code = 1;
    ibravl = 0;
    bravais = "  ";
    centre_coord = {0, 0, 0};
    num_gen = 0;
    lattice_symbol.clear();
    if (centring) centring->clear();
    if (num_centring) *num_centring = 0;
    Nlat = 0;
    Lat_Tr.fill(Vec3<float>{});

    const int given = num_ops;
    if (given < 0 || given > static_cast<int>(std::min(rot.size(), tr.size())))
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " More generators claimed than given"));

    // The generators, exact; the identity and repeats are dropped, pure
    // translations and inversions enter the closure but are not counted.
    std::vector<Op24> table{{Identity(), {0, 0, 0}}};
    table.reserve(Max_Group);
    const Tr24 origin{0, 0, 0};
    for (int k = 0; k < given; ++k) {
        if (rot[k] == Mat3<int>{}) continue;  // a deleted generator
        if (Rotation_Order(rot[k]) == 0)
            return void(
                Set_Error(ERR_Symm, ERR_Symm_Mess,
                          " Generator is not a crystallographic operator: " + Get_SymSymbI(rot[k], tr[k])));
        Op24 g{rot[k], {}};
        if (!To24(tr[k], g.t))
            return void(Set_Error(
                ERR_Symm, ERR_Symm_Mess,
                " Generator translation is not a multiple of 1/24: " + Get_SymSymbI(rot[k], tr[k])));
        bool added = false;
        Add(table, g, std::span<const Tr24>(&origin, 1), Max_Group, added);
        if (added && !Is_Identity(g.r) && !Is_Inversion(g.r)) {
            // Another generator with the same rotation only adds a centring.
            bool same_rotation = false;
            for (std::size_t e = 1; e + 1 < table.size(); ++e)
                same_rotation = same_rotation || table[e].r == g.r;
            if (!same_rotation) ++num_gen;
        }
    }
    const std::size_t ngen = table.size() - 1;
    if (!Close(table, ngen, std::span<const Tr24>(&origin, 1), Max_Group))
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                              " The generators make a group of more than " + std::to_string(Max_Group) +
                                  " operators: the group is too large"));
    // Generators of finite order may still generate an infinite group: its
    // products grow (the closure wraps rather than overflows). A table whose
    // entries all lie within the bound was closed with exact products, so
    // it holds a finite group; any other is refused.
    for (const Op24& e : table)
        if (!Within_Rotation_Bound(e.r))
            return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                  " The generators do not generate a finite group: " + Get_SymSymbI(e.r, To_Fraction(e.t))));

    // Centring: the pure translations of the group.
    std::vector<Tr24> cent{origin};
    std::vector<Vec3<float>> vectors;
    for (const Op24& e : table)
        if (Is_Identity(e.r) && e.t != origin) {
            cent.push_back(e.t);
            vectors.push_back(To_Fraction(e.t));
        }
    int l = static_cast<int>(vectors.size());
    std::string name;
    if (l == 0) {
        name = "P";
    } else {
        std::vector<Vec3<float>> work(vectors);
        Get_Centring_Vectors(l, work, name);
        if (ERR_Symm) return;
    }
    lattice_symbol = name;
    ibravl = static_cast<int>(Lattice_Letters.find(name[0])) + 1;
    if (ibravl == 8) {
        Latsym("Z", static_cast<int>(vectors.size()), vectors);
    } else {
        Latsym(name);
        // The conventional vectors, in their usual order.
        vectors.assign(Lat_Tr.begin() + 1, Lat_Tr.begin() + Nlat);
    }
    if (ERR_Symm) return;
    if (num_centring) *num_centring = static_cast<int>(vectors.size());
    if (centring) *centring = vectors;

    // Inversion: at the origin when (-1, 0) belongs to the group, else the
    // centre of the first inversion found (its coset representative).
    const Op24* first_inversion = nullptr;
    for (const Op24& e : table)
        if (Is_Inversion(e.r)) {
            if (e.t == origin) {
                centre_code = 2;
                break;
            }
            if (!first_inversion) first_inversion = &e;
        }
    if (centre_code != 2 && first_inversion) {
        centre_code = 0;
        const Tr24 t = Canonical(first_inversion->t, cent);
        centre_coord = {t[0] / 48.0f, t[1] / 48.0f, t[2] / 48.0f};
    }

    // Reduced set: one operator per pair of rotations {R, -R}, the proper
    // one in a centrosymmetric group, translations taken modulo the centring.
    std::vector<Op24> reduced;
    for (const Op24& e : table) {
        const Mat3<int> minus = Negated(e.r);
        auto same = std::find_if(reduced.begin(), reduced.end(), [&](const Op24& k) { return k.r == e.r; });
        if (same != reduced.end()) continue;
        auto partner =
            std::find_if(reduced.begin(), reduced.end(), [&](const Op24& k) { return k.r == minus; });
        Op24 rep{e.r, Canonical(e.t, cent)};
        if (partner == reduced.end()) {
            reduced.push_back(rep);
        } else if (LTCX_Math_3D::Determ_A_I(partner->r) < 0 && LTCX_Math_3D::Determ_A_I(e.r) > 0 &&
                   partner != reduced.begin()) {
            *partner = rep;
        }
    }
    if (reduced.size() > std::min(rot.size(), tr.size()))
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " No room for the operators of the group"));
    num_ops = static_cast<int>(reduced.size());
    for (std::size_t k = 0; k < reduced.size(); ++k) {
        rot[k] = reduced[k].r;
        tr[k] = To_Fraction(reduced[k].t);
    }
    for (std::size_t k = reduced.size(); k < static_cast<std::size_t>(given); ++k) {
        rot[k] = Mat3<int>{};
        tr[k] = Vec3<float>{};
    }
    char family = ' ';
    Get_Crystal_System_R_OP(num_ops, rot, crystal_code, family);
    bravais = std::string(1, family) + Lattice_Letters[static_cast<std::size_t>(ibravl - 1)];
}

}  // namespace LTCX_Crystallographic_Symmetry
