// The profile-file readers of Spectrel-2006 and the opening of a profile
// file into the store.
#pragma once

#include <string>
#include <string_view>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// The packed reflection code: l + 128 in bits 0-7, k + 128 in 8-15, h + 128
// in 16-23, the wavelength number in 24-26 and the phase above; phases 9 to
// 16 as the negative code of phase - 8 (the code divided by 2^27 is then
// 8 - phase), as the refinement program writes them.
struct Reflection_Hkl {
    int phase = 0, wavelength = 0, h = 0, k = 0, l = 0;
    bool operator==(const Reflection_Hkl&) const = default;
};
int Reflection_Code(int phase, int wavelength, int h, int k, int l);
Reflection_Hkl Decode_Reflection_Code(int code);

// The shift of a 2theta position: glb1 + glb8 cos(x/2) + glb9 sin(x/2)
// (x in degrees); glb1 alone when `zero_only`.
float Prf_Angle_Shift(float x, float glb1, float glb8, float glb9, bool zero_only = false);
// Words that begin after a blank: a word in column 1 is not counted.
int Count_Columns(std::string_view text);

// One profile file into a slot: status 0 when read, -1 with `message`
// otherwise (the slot is then reset, partly filled; the caller drops it).
void Read_Prf_File(const S_State& s, const std::string& file, Diffraction_Pattern& data, Profile_Info& info,
                   int& status, std::string& message);

// One profile file into the store (at most one profile-file profile at a
// time; the user chooses whether a second replaces the first).
void Open_Prf_File(Kit& kit, S_State& s, std::string_view file);

}  // namespace Spectrel2006
