// The instrument resolution file (.irf) of the refinement program's family,
// read into a plain record: the kept keyword lines, the asymmetry and
// wavelength lines, the six coefficients of an angular file, the table of
// 2theta, HG, HL, and the time-of-flight constants of one bank. The
// plotters interpret the record against their own state.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace LTCX_Resolution_File {

// How the file is read: the keyword lines then the six coefficients; the
// keyword lines then a count and that many rows; time-of-flight banks.
enum class Layout { Angular, Table, Time_Of_Flight };

// The keywords whose line is kept as it stands (the text after the keyword).
enum Kept { JOBT, THRG, CTHM, RKK, GEOM, PROF, TOFRG, D2TOF, TWOTH, Kept_Count };
inline constexpr std::array<const char*, Kept_Count> Kept_Names = {"JOBT",  "THRG",  "CTHM", "RKK",  "GEOM",
                                                                    "PROF",  "TOFRG", "D2TOF", "TWOTH"};

struct Resolution_File {
    std::string title;
    std::array<std::string, Kept_Count> kept;
    std::array<bool, Kept_Count> kept_given{};
    bool asym_given = false;
    float S_L = 0, D_L = 0;
    bool wave_given = false;
    std::string wave_text;  // the text after "WAVE"
    // Angular: U, V, W, X, Y, Z.
    bool coefficients_given = false;
    std::array<float, 6> coefficients{};
    // Table: the rows as given.
    std::vector<float> tth, hg, hl;
    // Time of flight: the constants of the bank read, and the banks seen.
    float d2tof = 0;
    std::array<float, 3> sigma{}, gamma{};
    std::array<float, 4> alfbe{}, alfbt{};
    int banks = 0;
};

// What failed, with the line (1-based; 0 when the file did not open).
enum class Failure { None, Open, Values, Number_Of_Points, Table_Values, No_Bank };
struct Read_Error {
    Failure failure = Failure::None;
    std::string file;
    int line = 0;
    explicit operator bool() const { return failure != Failure::None; }
};

// Reads `file` laid out as `layout`. `bank` (time of flight): 0 reads every
// bank (the last wins), n >= 1 stops at the "END" of bank n and fails when
// the file ends before it. On failure the record holds what was read.
Read_Error Read(const std::string& file, Layout layout, int bank, Resolution_File& out);

// The same from text already in memory (`file` names it in the error).
Read_Error Read_Text(const std::string& text, const std::string& file, Layout layout, int bank, Resolution_File& out);

}  // namespace LTCX_Resolution_File
