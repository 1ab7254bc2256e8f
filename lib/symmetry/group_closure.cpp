#include "symmetry/group_closure.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "math/math_3d.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/seitz_table.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/user_operators.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;
using namespace Seitz;

namespace {
// The room of the group builder, and of the operator lists of control files.
constexpr std::size_t Max_Group = 384;
constexpr std::string_view Lattice_Letters = "PABCIRFZ";
}  // namespace

void Get_SO_from_Gener(Group_Frame& frame, std::span<Mat3<int>> rot, std::span<Vec3<float>> tr,
                       int* num_centring, std::vector<Vec3<float>>* centring) {
    int &crystal_code = frame.crystal_code, &centre_code = frame.centre_code, &ibravl = frame.ibravl;
    int &num_ops = frame.num_ops, &num_gen = frame.num_gen;
    std::string &bravais = frame.bravais, &lattice_symbol = frame.lattice_symbol;
    Vec3<float>& centre_coord = frame.centre_coord;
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
        const Mat3<int> minus = Seitz::Negated(e.r);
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

namespace {

Operator_Key Key_Of(const Mat3<int>& r, const Vec3<float>& t, Vec3<float>& reduced) {
    Operator_Key key{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) key[std::size_t(3 * i + j)] = r[std::size_t(i)][std::size_t(j)];
        const float v = t[std::size_t(i)] - std::floor(t[std::size_t(i)] + 1.0e-4f);
        reduced[std::size_t(i)] = v;
        key[std::size_t(9 + i)] = int(std::lround(v * 1000.0f)) % 1000;
    }
    return key;
}

// The operator (r, t) moved by the centring vector l and, when `inverted`,
// multiplied by the inversion at the origin.
void Image(const Mat3<int>& r, const Vec3<float>& t, const Vec3<float>& l, bool inverted, Mat3<int>& ri,
           Vec3<float>& ti) {
    const int s = inverted ? -1 : 1;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) ri[std::size_t(i)][std::size_t(j)] = s * r[std::size_t(i)][std::size_t(j)];
        ti[std::size_t(i)] = float(s) * t[std::size_t(i)] + l[std::size_t(i)];
    }
}

}  // namespace

bool Operator_Set::Add(const Mat3<int>& r, const Vec3<float>& t, int from) {
    Vec3<float> reduced{};
    const Operator_Key key = Key_Of(r, t, reduced);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
    keys.push_back(key);
    ops.push_back({r, reduced});
    given.push_back(from);
    return true;
}

bool Operator_Set::Has(const Mat3<int>& r, const Vec3<float>& t) const {
    Vec3<float> reduced{};
    return std::find(keys.begin(), keys.end(), Key_Of(r, t, reduced)) != keys.end();
}

bool Generated_Group(std::span<const Symmetry_Operator_Type> given, std::span<const Vec3<float>> centring,
                     bool centre, Operator_Set& group, bool& whole) {
    group = {};
    // Operators beyond the bound no reader takes; their products could
    // leave the range of int.
    for (const Symmetry_Operator_Type& op : given)
        if (!Within_Rotation_Bound(op.Rotation)) return false;
    for (std::size_t k = 0; k < given.size(); ++k) group.Add(given[k].Rotation, given[k].Translation, int(k));
    for (int inverted = 0; inverted <= (centre ? 1 : 0); ++inverted)
        for (const Symmetry_Operator_Type& op : given)
            for (const Vec3<float>& l : centring) {
                Mat3<int> r{};
                Vec3<float> t{};
                Image(op.Rotation, op.Translation, l, inverted, r, t);
                group.Add(r, t);
            }
    const std::size_t images = group.ops.size();
    // Every element times every generator, until nothing new comes: the
    // words in the generators, which in a finite group are all of it.
    std::vector<Symmetry_Operator_Type> generators(given.begin(), given.end());
    for (std::size_t l = 1; l < centring.size(); ++l)
        generators.push_back({Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, centring[l]});
    if (centre) generators.push_back({Mat3<int>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, Vec3<float>{}});
    for (std::size_t k = 0; k < group.ops.size(); ++k)
        for (const Symmetry_Operator_Type& g : generators) {
            const Symmetry_Operator_Type product = Product_SymOp(group.ops[k], g);
            // Entries beyond the bound come only from an infinite group
            // (a shear such as x+y,y,z); stopping there keeps every product
            // of members within int.
            if (!Within_Rotation_Bound(product.Rotation)) return false;
            if (group.Add(product.Rotation, product.Translation) && group.ops.size() > Max_Group) return false;
        }
    whole = group.ops.size() == images;
    return true;
}

std::vector<std::size_t> Coset_Heads(const Operator_Set& group, std::span<const Vec3<float>> centring, bool centre) {
    std::vector<std::size_t> heads;
    Operator_Set covered;
    for (std::size_t k = 0; k < group.ops.size(); ++k) {
        const auto& op = group.ops[k];
        if (covered.Has(op.Rotation, op.Translation)) continue;
        heads.push_back(k);
        for (int inverted = 0; inverted <= (centre ? 1 : 0); ++inverted)
            for (const Vec3<float>& l : centring) {
                Mat3<int> r{};
                Vec3<float> t{};
                Image(op.Rotation, op.Translation, l, inverted, r, t);
                covered.Add(r, t);
            }
    }
    return heads;
}

bool Operator_Lines_Group(std::string_view symbol, std::span<const std::string> texts, bool centre,
                          std::vector<std::string>& heads, std::vector<std::string>& built, bool& whole) {
    heads.clear();
    built.clear();
    whole = true;
    Init_Err_Symm();
    std::vector<Symmetry_Operator_Type> given;
    given.reserve(texts.size());
    for (const std::string& text : texts) {
        Symmetry_Operator_Type op;
        Read_Xsym(text, 1, op.Rotation, op.Translation);
        if (ERR_Symm) return false;
        given.push_back(op);
    }
    // The centring of the symbol's group ("R -3 m:r" has none).
    Latsym_Of_Group(symbol);
    Init_Err_Symm();
    const std::vector<Vec3<float>> centring(Lat_Tr.begin(), Lat_Tr.begin() + std::max(Nlat, 1));
    Operator_Set group;
    if (!Generated_Group(given, centring, centre, group, whole)) return false;
    const auto text_of = [&](std::size_t k) {
        const int from = group.given[k];
        return from >= 0 ? texts[std::size_t(from)] : Get_SymSymbI(group.ops[k].Rotation, group.ops[k].Translation);
    };
    const std::vector<std::size_t> first = Coset_Heads(group, centring, centre);
    std::vector<bool> head(group.ops.size(), false);
    for (std::size_t k : first) {
        head[k] = true;
        heads.push_back(text_of(k));
        built.push_back(heads.back());
    }
    for (std::size_t k = 0; k < group.ops.size(); ++k)
        if (!head[k]) built.push_back(text_of(k));
    return true;
}

}  // namespace LTCX_Crystallographic_Symmetry
