/*
 * Creates, copies and frees atom lists, and works out equivalent isotropic displacement values
 * from the tensor an atom carries. Allocation hands out default records that the caller then
 * fills. Tensor_U_Equiv picks the formula by Aniso_Kind; Set_Atoms_Uequiv stores its result and
 * Isotropic_B only returns a value built from it, each with its own fallback for an atom without a
 * tensor.
 */
#include "crystal/atoms.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace LTCX_Atom_Lists {

using namespace LTCX_Crystal_Metrics;

void Init_Atom(Atom_Type& atom) { atom = Atom_Type{}; }

void Allocate_Atom_List(int n, Atom_List_Type& list, int* status) {
    list.N_Atoms = n;
    if (status) *status = 0;
    // The old records go before the new ones are requested, so both need not be held at once; they
    // are lost even when the request fails.
    list.Atom.clear();
    list.Atom.shrink_to_fit();
    try {
        list.Atom.assign(static_cast<std::size_t>(std::max(n, 0)), Atom_Type{});
    } catch (const std::bad_alloc&) {
        list.Atom.clear();
        list.N_Atoms = 0;
        if (status) *status = -1;
    } catch (const std::length_error&) {
        // length_error comes from an n beyond what a vector can hold, bad_alloc from exhausted
        // memory; both end in an empty list.
        list.Atom.clear();
        list.N_Atoms = 0;
        if (status) *status = -1;
    }
}

void Allocate_Atom_List(int n, Atom_List_Type& list, int& status) { Allocate_Atom_List(n, list, &status); }

void Deallocate_Atom_List(Atom_List_Type& list) {
    list.Atom.clear();
    list.Atom.shrink_to_fit();
}

void Copy_Atom_List(const Atom_List_Type& source, Atom_List_Type& target) {
    if (&source == &target) return;
    // Built aside and moved over at the end, so the target never holds half a list; when memory
    // runs out it ends up empty.
    Atom_List_Type copy;
    // A source whose count runs past its records gives only what it holds.
    const int n = std::clamp(source.N_Atoms, 0, static_cast<int>(source.Atom.size()));
    try {
        copy.Atom.assign(source.Atom.begin(), source.Atom.begin() + n);
        copy.N_Atoms = n;
    } catch (const std::bad_alloc&) {
        copy = Atom_List_Type{};
    }
    target = std::move(copy);
}

void Allocate_Atoms_Conf_List(int n, Atoms_Conf_List& conf) {
    conf.N_Atoms = n;
    conf.N_Species = 0;
    conf.N_Anions = 0;
    conf.N_Cations = 0;
    conf.Tolerance = 20.0f;
    conf.Total_Atoms = 0.0f;
    const auto need = static_cast<std::size_t>(std::max(n, 0));
    // Keeping a smaller array would leave N_Atoms pointing past the records.
    if (conf.Atom.size() < need) conf.Atom.resize(need);
    // Records past n in a larger array keep their old contents: with 10 held and n = 4, the first
    // four are reset.
    for (std::size_t k = 0; k < need; ++k) Init_Atom(conf.Atom[k]);
}

namespace {
// U_eq of betas in double, rounded once: the trace of beta G over 6 pi^2.
float Beta_U_Equiv(const Cell_Type& cell, const std::array<float, 6>& b) {
    constexpr int I[6] = {0, 1, 2, 0, 0, 1}, J[6] = {0, 1, 2, 1, 2, 2};
    constexpr double Six_Pi2 = 59.21762640653615;
    double u = 0.0;
    // Off-diagonal terms count twice because one value stands for both mirrored places. With 100
    // on the diagonal of GD, diagonal betas of 0.001 and zeros elsewhere, the sum 0.3 gives 0.3 /
    // 59.2176 = 0.00507.
    for (int k = 0; k < 6; ++k) u += (k < 3 ? 1.0 : 2.0) * double(cell.GD[I[k]][J[k]]) * double(b[k]);
    return static_cast<float>(u / Six_Pi2);
}

// U_eq of the atom's six values by their kind; false when they have none.
bool Tensor_U_Equiv(const Atom_Type& a, const Cell_Type& cell, float& u) {
    if (a.Aniso_Kind == "u_ij") u = U_Equiv(cell, a.Aniso);
    else if (a.Aniso_Kind == "b_ij") u = U_Equiv(cell, Convert_B_U(a.Aniso));
    else if (a.Aniso_Kind == "beta") u = Beta_U_Equiv(cell, a.Aniso);
    else return false;
    return true;
}
}  // namespace

void Set_Atoms_Uequiv(const Cell_Type& cell, Atom_List_Type& list) {
    const int n = std::min(list.N_Atoms, static_cast<int>(list.Atom.size()));
    for (int k = 0; k < n; ++k) {
        Atom_Type& a = list.Atom[static_cast<std::size_t>(k)];
        // Tensor_U_Equiv leaves its result alone when it returns false, and Biso then decides:
        // 0.79 / 78.957 = 0.0100. Thermal_Kind is not looked at.
        if (!Tensor_U_Equiv(a, cell, a.Uequiv)) a.Uequiv = a.Biso / 78.95683f;
    }
}

float Isotropic_B(const Atom_Type& a, const Cell_Type& cell) {
    if (a.Thermal_Kind != "aniso") return a.Biso;
    float u = a.Uequiv;
    // The negated test also catches a NaN. A positive Uequiv wins over the tensor, so a change to
    // Aniso shows only after Set_Atoms_Uequiv has run. Biso 0 with u = 0.02 gives 1.579.
    if (!(u > 0.0f) && !Tensor_U_Equiv(a, cell, u)) u = 0.0f;
    return static_cast<float>(double(a.Biso) + 78.956835208714864 * double(u));  // B + 8 pi^2 U_eq
}

void Init_Magnetic_Atom(Magnetic_Atom_Type& atom) { atom = Magnetic_Atom_Type{}; }

void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Type& list, std::optional<float> strength,
                                 const Vec3<float>* direction) {
    list.N_Atoms = n;
    list.Field_Applied = false;
    list.Field_Strength = 0.0f;
    list.Field_Direction = {0.0f, 0.0f, 1.0f};
    list.Atom.clear();
    list.Atom.shrink_to_fit();
    // Unlike Allocate_Atom_List, this catches no allocation failure; the exception reaches the
    // caller.
    list.Atom.assign(static_cast<std::size_t>(std::max(n, 0)), Magnetic_Atom_Type{});
    if (strength) {
        list.Field_Applied = true;
        list.Field_Strength = *strength;
    }
    if (direction) list.Field_Direction = *direction;
}

void Deallocate_Magnetic_Atom_List(Magnetic_Atom_List_Type& list) {
    list.Atom.clear();
    list.Atom.shrink_to_fit();
}

}  // namespace LTCX_Atom_Lists
