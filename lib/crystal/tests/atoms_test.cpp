/*
 * Checks that atom records and the lists holding them are reset, allocated, copied and released as
 * callers rely on, and that Uequiv is derived correctly from each kind of displacement parameter.
 * The list tests reuse one object over several calls, so what a call leaves behind is part of what
 * the next one is checked against. A recurring point is that N_Atoms and the size of the Atom
 * array are separate and may disagree.
 */
#include "crystal/atoms.hpp"

#include <gtest/gtest.h>

using namespace LTCX_Atom_Lists;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;

TEST(InitAtom, DefaultsOfTheRecord) {
    Atom_Type a;
    a.Label = "O1";
    a.Occ = 1;
    a.Free[3] = 2;
    // The fields were dirtied first, so the checks prove a real reset and not just the values of a
    // newly built record.
    Init_Atom(a);
    EXPECT_EQ(a.Label, "");
    EXPECT_EQ(a.Wyckoff, ".");
    EXPECT_TRUE(a.Active);
    EXPECT_EQ(a.Aniso_Kind, "none");
    EXPECT_EQ(a.Thermal_Kind, "isotr");
    EXPECT_EQ(a.Info, "None");
    EXPECT_EQ(a.Occ, 0.0f);
    EXPECT_EQ(a.Mult, 0);
    EXPECT_EQ(a.Free[3], 0.0f);
}

TEST(AtomList, AllocationStartsAfreshAndCopiesAreIndependent) {
    Atom_List_Type list;
    // Starts non-zero so that the 0 checked below must have been written by the call.
    int status = 7;
    Allocate_Atom_List(3, list, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.Atom.size(), 3u);
    list.Atom[0].Label = "Na1";
    Allocate_Atom_List(2, list);
    EXPECT_EQ(list.N_Atoms, 2);
    EXPECT_EQ(list.Atom[0].Label, "");
    // A negative count is stored as given while the array ends up empty, so N_Atoms alone must not
    // bound a loop over Atom.
    Allocate_Atom_List(-4, list, status);
    EXPECT_EQ(list.N_Atoms, -4);
    EXPECT_TRUE(list.Atom.empty());

    Allocate_Atom_List(2, list);
    list.Atom[1].Label = "Cl1";
    Atom_List_Type copy;
    Copy_Atom_List(list, copy);
    list.Atom[1].Label = "X";
    EXPECT_EQ(copy.N_Atoms, 2);
    EXPECT_EQ(copy.Atom[1].Label, "Cl1");
    // A count beyond the records held copies only what exists.
    list.N_Atoms = 10;
    Copy_Atom_List(list, copy);
    EXPECT_EQ(copy.N_Atoms, 2);
    Deallocate_Atom_List(list);
    // Releasing empties the array but leaves the count at 10; code that runs afterwards has to
    // look at Atom.size().
    EXPECT_EQ(list.N_Atoms, 10);
    EXPECT_TRUE(list.Atom.empty());
}

TEST(AtomsConfList, ReallocationHoldsTheNewCount) {
    Atoms_Conf_List conf;
    Allocate_Atoms_Conf_List(3, conf);
    EXPECT_EQ(conf.Tolerance, 20.0f);
    ASSERT_EQ(conf.Atom.size(), 3u);
    conf.Atom[2].Label = "keep";
    Allocate_Atoms_Conf_List(2, conf);  // smaller: array kept, records 1-2 reset
    EXPECT_EQ(conf.Atom.size(), 3u);
    EXPECT_EQ(conf.Atom[2].Label, "keep");
    Allocate_Atoms_Conf_List(8, conf);  // larger: the list grows to the count
    EXPECT_EQ(conf.N_Atoms, 8);
    ASSERT_GE(conf.Atom.size(), 8u);
    EXPECT_EQ(conf.Atom[2].Label, "");
}

TEST(SetAtomsUequiv, ConvertsByTheKindOfTheParameters) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90, 90, 90}, c));
    const float u = 0.025f;
    Atom_List_Type list;
    Allocate_Atom_List(4, list);
    list.Atom[0].Aniso_Kind = "u_ij";
    list.Atom[0].Aniso = {u, u, u, 0, 0, 0};
    list.Atom[1].Aniso_Kind = "b_ij";
    // B = 8 pi^2 U, so U = 0.025 gives B = 1.97392.
    const float b = 78.95683f * u;
    list.Atom[1].Aniso = {b, b, b, 0, 0, 0};
    list.Atom[2].Aniso_Kind = "beta";  // beta_ii = 2 pi^2 U / a_i^2 in an orthogonal cell
    const float tp = 19.739208f * u;
    list.Atom[2].Aniso = {tp / 25.0f, tp / 36.0f, tp / 49.0f, 0, 0, 0};
    // No tensor kind is set for this record, so its Uequiv has to come from Biso: 1.97392 /
    // 78.95683 = 0.025.
    list.Atom[3].Biso = b;  // isotropic atom
    Set_Atoms_Uequiv(c, list);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(list.Atom[k].Uequiv, u, 1e-6) << k;
}

TEST(MagneticAtom, DefaultsAndListAllocation) {
    Magnetic_Atom_Type a;
    a.Label = "Fe1";
    a.SkR[3][1] = 2.0f;
    a.Basis_Coef_Code[11][11] = 4;
    a.Chi_Kind = "aniso";
    a.Free_Mult[24] = 1.0f;
    Init_Magnetic_Atom(a);
    EXPECT_EQ(a.Label, "");
    // The magnetic defaults differ from those of Init_Atom: Mult is 1 instead of 0, and Info is
    // empty instead of "None".
    EXPECT_EQ(a.Mult, 1);
    EXPECT_EQ(a.Info, "");
    EXPECT_EQ(a.Chi_Kind, "none");
    EXPECT_EQ(a.Aniso_Kind, "none");
    EXPECT_EQ(a.Thermal_Kind, "isotr");
    EXPECT_EQ(a.Wyckoff, ".");
    EXPECT_TRUE(a.Active);
    EXPECT_EQ(a.SkR[3][1], 0.0f);
    EXPECT_EQ(a.Basis_Coef_Code[11][11], 0);
    EXPECT_EQ(a.Free_Mult[24], 0.0f);

    Magnetic_Atom_List_Type list;
    const Vec3<float> dir{1.0f, 1.0f, 0.0f};
    Allocate_Magnetic_Atom_List(3, list, std::nullopt, &dir);
    EXPECT_EQ(list.N_Atoms, 3);
    ASSERT_EQ(list.Atom.size(), 3u);
    EXPECT_FALSE(list.Field_Applied);  // a direction alone applies no field
    EXPECT_EQ(list.Field_Direction, dir);
    EXPECT_EQ(list.Atom[2].Mult, 1);

    Allocate_Magnetic_Atom_List(2, list, 5.0f);
    EXPECT_TRUE(list.Field_Applied);
    EXPECT_EQ(list.Field_Strength, 5.0f);
    // With a strength but no direction the field lies along z; the (1, 1, 0) left by the previous
    // allocation must not survive.
    EXPECT_EQ(list.Field_Direction, (Vec3<float>{0.0f, 0.0f, 1.0f}));
    Allocate_Magnetic_Atom_List(1, list);  // re-allocation resets the field data
    EXPECT_FALSE(list.Field_Applied);
    EXPECT_EQ(list.Field_Strength, 0.0f);

    Allocate_Magnetic_Atom_List(-2, list);
    EXPECT_TRUE(list.Atom.empty());
    Allocate_Magnetic_Atom_List(2, list);
    Deallocate_Magnetic_Atom_List(list);
    EXPECT_TRUE(list.Atom.empty());
    EXPECT_EQ(list.N_Atoms, 2);
}
