// Conversion between a magnetic space group and a magnetic structure
// described by propagation vectors, and the image of a Fourier coefficient.
#include <cmath>

#include "magnetic/magnetic_k_structures.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

// mx,-my,mz -> u,-v,w, 0.0
std::string Uvw_Text(std::string_view mcif) {
    // Each m is blanked, not erased, so the characters around it keep their places until the
    // packing below removes the gaps. The axis letters change from x,y,z to u,v,w, the letters the
    // operators on Fourier coefficients are written with.
    std::string t(LTCX_Text::Trimmed(mcif));
    for (char& c : t) {
        if (c == 'm') c = ' ';
        else if (c == 'x') c = 'u';
        else if (c == 'y') c = 'v';
        else if (c == 'z') c = 'w';
    }
    // The fourth item is the operator's phase, zero here because the structure is given a single
    // zero propagation vector. The text is then held to 40 characters.
    t = std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::Pack_String(t))) + ", 0.0";
    if (t.size() > 40) t.resize(40);
    return t;
}

}  // namespace

void MagSymm_k_From_Magnetic_Group(const Magnetic_Space_Group_Type& g, std::string_view mode, MagSymm_k_Type& mag) {
    mag = MagSymm_k_Type{};
    INIT_MAGSYMM_K_TYPE(mag);

    bool parent = (g.Parent_Number > 0 || LTCX_Text::Len_Trim(g.Parent_Symbol) > 0) &&
                  LTCX_Text::Len_Trim(g.Trans_From_Parent) > 0;
    if (parent) {
        // The matrix and origin are thrown away: the call just tests that the transformation text
        // can be read. The shared error flag is cleared first so that an older error is not taken
        // for a failure of this text, and is put back on success. On failure the flag stays set
        // and the parent counts as absent.
        const bool before = LTCX_String_Utilities::ERR_String;
        LTCX_String_Utilities::ERR_String = false;
        LTCX_Math::Mat3<float> m{};
        LTCX_Math::Vec3<float> o{};
        LTCX_String_Utilities::Get_Transf(g.Trans_From_Parent, m, o);
        if (LTCX_String_Utilities::ERR_String) parent = false;
        else LTCX_String_Utilities::ERR_String = before;
    }
    const std::string m = LTCX_String_Utilities::L_Case(mode.substr(0, std::min<std::size_t>(2, mode.size())));
    // An unknown mode leaves mag in its initialised state and sets no error.
    if (m != "mc" && m != "cc") return;
    if (m == "mc" && !g.Magnetic_Cell) {
        LTCX_Error::Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                              " The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
        return;
    }
    if (m == "cc" && !parent) {
        LTCX_Error::Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                              " This option is available only if the parent group and the transformation has ben "
                              "provided! Use mode MC!");
        return;
    }
    // Names are held to 31 characters, so the crystal-cell one ends as "Using the crystal cell and
    // k-ve".
    mag.Model_Name = m == "mc" ? "Using the magnetic cell" : std::string("Using the crystal cell and k-vectors ").substr(0, 31);
    mag.Coef_Frame = "Crystal_Frame";
    mag.BNS_Number = g.BNS_Number;
    mag.OG_Number = g.OG_Number;
    mag.BNS_Symbol = g.BNS_Symbol;
    mag.OG_Symbol = g.OG_Symbol;
    mag.MagType = g.MagType;
    mag.Parent_Number = g.Parent_Number;
    mag.Parent_Symbol = g.Parent_Symbol;
    mag.Lattice_Type = m == "mc" || g.Parent_Symbol.empty() ? "P" : g.Parent_Symbol.substr(0, 1);
    mag.NumOps = mag.Multip = g.Multip;
    mag.Num_Irreps = 0;
    // One moment operator per crystallographic operator makes the stride of MSymOp 1, so operator
    // i has its moment part at index i.
    mag.Num_Mag_Ops = 1;
    mag.Centred = mag.Mag_Centred = 1;
    mag.Num_Kvec = 1;
    mag.Kvec = {};
    mag.Num_Lat = 1;
    mag.Latt_trans = {};
    // A negative multiplicity counts as zero, and each copy stops at the shorter of n and the
    // source list, so the iterators stay in range.
    const std::size_t n = std::size_t(std::max(0, g.Multip));
    mag.SymOp.assign(g.SymOp.begin(), g.SymOp.begin() + std::min(n, g.SymOp.size()));
    mag.SymopSymb.assign(g.SymopSymb.begin(), g.SymopSymb.begin() + std::min(n, g.SymopSymb.size()));
    mag.MSymOp.assign(g.MSymOp.begin(), g.MSymOp.begin() + std::min(n, g.MSymOp.size()));
    mag.MSymopSymb.clear();
    for (std::size_t i = 0; i < std::min(n, g.MSymopSymb.size()); ++i)
        mag.MSymopSymb.push_back(g.MCIF_Symbols ? Uvw_Text(g.MSymopSymb[i]) : g.MSymopSymb[i]);
}

void Magnetic_Group_From_MagSymm_k(const MagSymm_k_Type&, Magnetic_Space_Group_Type& g) {
    g = Magnetic_Space_Group_Type{};
    Init_Magnetic_Space_Group(g);
    // No caller may take the reset group for a converted one.
    LTCX_Error::Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                          " Magnetic_Group_From_MagSymm_k: conversion to a magnetic space group is not available");
}

std::array<std::complex<float>, 3> Transform_Fourier_Coefficient(const Magnetic_Operator_Type& op,
                                                                 const std::array<std::complex<float>, 3>& sk) {
    std::array<std::complex<float>, 3> v{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i] += float(op.Rotation[i][j]) * sk[j];
    // The phase is in turns: 0.25 multiplies the rotated coefficient by i, and 0.5 reverses its
    // sign.
    const double a = 6.283185307179586 * double(op.Phase);
    const std::complex<float> e(float(std::cos(a)), float(std::sin(a)));
    for (auto& c : v) c *= e;
    return v;
}

}  // namespace LTCX_Magnetic_Symmetry
