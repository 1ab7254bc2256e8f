// IRF_DATA: per pattern the content of its instrument resolution file.
// pattern[n - 1] holds pattern n.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Irf_Entry {
    std::string IRF_Title;   // 132 characters at most
    bool Has_Wave = false, Has_Range = false, Has_Rpolarz = false, Has_Cthm = false, Has_Geom = false,
         Has_Asym = false, Has_SigGam_List = false, Has_AlfBet_List = false, Has_Shift_List = false;
    // Resolution parameters for wavelength 1 and 2.
    std::array<float, 2> U_inst{}, V_inst{}, W_inst{}, X_inst{}, Y_inst{}, Z_inst{};
    float Zero_i = 0, Dtt1_i = 0, Dtt2_i = 0, TwoThetaBank = 0, Zerot_i = 0, Dtt1t_i = 0, Dtt2t_i = 0,
          xcross_i = 0, wcross_i = 0;
    float Sig2_i = 0, Sig1_i = 0, Sig0_i = 0, Gamma2_i = 0, Gamma1_i = 0, Gamma0_i = 0;
    float Alpha0_i = 0, Beta0_i = 0, Alpha1_i = 0, Beta1_i = 0, Alpha0t_i = 0, Beta0t_i = 0,
          Alpha1t_i = 0, Beta1t_i = 0;
    float TOF_Min_i = 0, TOF_Max_i = 0;
    // Look-up table of N_List rows (at most N_IRF_LIST).
    int N_List = 0;
    std::vector<float> List_X, List_Sig2, List_Gam, List_Alf, List_Bet, List_Shift, List_SL, List_DL;
    // A time-of-flight reflection takes its values from the d-spacing lists
    // (IRF_SHIFT_INTERPOLATE) when any of the three is given: a shift list
    // alone counts too.
    bool Has_D_Lists() const { return Has_SigGam_List || Has_AlfBet_List || Has_Shift_List; }
    bool operator==(const Irf_Entry&) const = default;
};

struct Irf_Data {
    explicit Irf_Data(int npatt) : pattern(std::size_t(npatt)) {}
    std::vector<Irf_Entry> pattern;
    bool IRF_Open = false;   // the file stays open for the next pattern
    // While the file stays open: the number of its last line read, and a
    // line read past the end of one pattern's section that belongs to the
    // next (held, not lost).
    int IRF_Line = 0;
    bool Has_Held_Line = false;
    std::string Held_Line;
    bool operator==(const Irf_Data&) const = default;
};

}  // namespace Korvel
