// Operator texts ("x,y+1/2,z"): Read_Xsym, and what every consumer of an
// accepted operator does with it, so that an operator no consumer can use
// is seen here as an overflow rather than later in some listing.
#include <array>
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "math/integer_systems.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::string text(in.Rest());
    const bool check = size % 2 == 0;
    Mat3<int> rot;
    Vec3<float> tr;
    Read_Xsym(text, 1, rot, tr, check);
    if (ERR_Symm) return 0;
    for (const auto& row : rot)
        for (int e : row) Korvel_Fuzz::Check(std::abs(e) <= Max_Rotation_Entry, "entry within the bound");
    for (float t : tr) Korvel_Fuzz::Check(std::isfinite(t), "finite translation");

    // The printed text reads back to the same rotation (a row without a
    // term prints empty, as no reader takes it).
    bool printable = true;
    for (int i = 0; i < 3; ++i)
        printable = printable && (rot[i] != Vec3<int>{} || std::abs(tr[i]) > 0.0002f);
    if (printable) {
        const std::string printed = Get_SymSymbI(rot, tr);
        Mat3<int> back;
        Vec3<float> tr_back;
        Read_Xsym(printed, 1, back, tr_back, false);
        Korvel_Fuzz::Check(!ERR_Symm && back == rot, "printed operator reads back");
    }

    // The consumers.
    const Symmetry_Operator_Type op{rot, tr};
    (void)Axes_Rotation(rot);
    int system = 0;
    char letter = ' ';
    Get_Crystal_System_R_OP(1, std::span<const Mat3<int>>(&rot, 1), system, letter);
    (void)Symmetry_Symbol_Str(rot, tr);
    (void)Product_SymOp(op, op);
    Mat3<int> inv;
    Vec3<float> tinv;
    Inverse_Symm(rot, tr, inv, tinv);
    std::array<int, 6> codes;
    std::array<float, 6> multipliers;
    Sym_B_Relations_Op(rot, codes, multipliers);
    Mat3<int> w = rot;
    for (int i = 0; i < 3; ++i) w[i][i] -= 1;
    Vec3<float> s, f;
    Vec3<int> p;
    LTCX_Math_3D::Resolv_Sist_3x3(w, Vec3<float>{-tr[0], -tr[1], -tr[2]}, s, f, p);
    return 0;
}
