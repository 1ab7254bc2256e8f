// A space group in any setting a user chooses (a new basis and origin),
// where rotation parts need not be integral: the record of such a group,
// the text describing the setting change, the change itself and the copy
// back to an ordinary record when every rotation is integral.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

struct NS_Symmetry_Operator_Type {
    Mat3<float> Rotation{};
    Vec3<float> Translation{};  // reduced to [0,1)
    friend bool operator==(const NS_Symmetry_Operator_Type&, const NS_Symmetry_Operator_Type&) = default;
};

// Fields as in Space_Group_Type (same widths), without the hexagonal flag,
// the Wyckoff positions and the asymmetric unit. Operator order: reduced
// set, inversion images (centric), then one block per further centring.
struct NS_Space_Group_Type {
    int IT_Number = 0;
    std::string HM_Symbol;
    std::string Hall_Symbol;
    std::string Gen_Hall_Symbol;
    std::string Crystal_System;
    std::string Laue_Class;
    std::string Point_Group;
    std::string Setting_Code;
    std::string Setting_Text;
    std::string Lattice_Type;
    std::string Lattice_Symbol;
    int Num_Lattice = 1;
    std::vector<Vec3<float>> Latt_trans;
    std::string Bravais_Text;
    std::string Centre_Text;
    int Centre_Code = 0;
    Vec3<float> Centre_Coord{};
    int Num_Ops = 0;
    int Multiplicity = 0;
    int Num_Gen = 0;
    std::vector<NS_Symmetry_Operator_Type> SymOp;
    std::vector<std::string> SymopSymb;
    friend bool operator==(const NS_Space_Group_Type&, const NS_Space_Group_Type&) = default;
};

// "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)". With matkind "IT" or "it"
// column i of mat is new basis vector i; otherwise row i is. Cut to width.
void Get_Setting_Info(const Mat3<float>& mat, const Vec3<float>& orig, std::string& setting,
                      std::string_view matkind = {}, std::size_t width = 180);

// spg in the setting of new basis mat (convention as above) and origin orig
// (old coordinates); new coordinates are M^-1 (x - orig). The centring of the
// new cell is searched among the images of the old centring and of the old
// cell edges and, when the new cell is larger (|det| > 1), among the
// fractions of the new cell. Sets the module lattice state. Errors
// (ERR_Symm, cleared on entry): a singular matrix, more centring vectors
// than room; spgn is then left at its fresh values.
void Setting_Change_NonConv(const Mat3<float>& mat, const Vec3<float>& orig, const Space_Group_Type& spg,
                            NS_Space_Group_Type& spgn, std::string_view matkind = {});

// Copies spgn into spg when every rotation entry is an integer (within
// 0.005); otherwise "No copy was possible for SpgN to Spg " and spg fresh.
void Copy_NS_SpG_to_SpG(const NS_Space_Group_Type& spgn, Space_Group_Type& spg);

// Working matrix M (columns the new basis vectors) of mat and matkind.
Mat3<float> Setting_Matrix(const Mat3<float>& mat, std::string_view matkind);

}  // namespace LTCX_Crystallographic_Symmetry
