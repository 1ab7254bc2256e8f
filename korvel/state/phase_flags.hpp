// PHASE_FLAGS: the per-phase values of the phase lines and the per-phase-
// and-pattern values of the profile blocks. phase[p - 1] holds phase p;
// in_pattern[(p - 1) + NPHT * (n - 1)] holds phase p in pattern n. The
// structure-type codes Jbt, Isy and Hel live in STFAC_KERNEL_CODES
// (stfac_kernel_codes.hpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Phase_Entry {
    std::string Name;              // 164 characters at most
    int Nat = 0, Dis = 0, Ang = 0, Mom = 0, Jvi = 0, Jdi = 0, Sol = 0, Ter = 0;
    int Furth = 0;                 // further parameters (TLS, mode amplitudes)
    int Nvk = 0;                   // propagation vectors (absolute value)
    std::string Nvk_Sign;          // "Y" when given negative, else "N" or empty
    int N_Domains = 0;
    int Domain_Set = 0;            // index of the phase's magnetic-domain set, 0 none
    std::string SpaceGroup_Symbol; // 20 characters at most
    float Max_dst = 2.5f;          // distance limit
    float Max_ang = 0.0f;          // angle limit beside it
    float Max_Amplitude = 2.0f;    // symmetry-mode amplitudes
    int HKL_Check_Phase = 1;       // phase looked for in the FILE_HKL files
    int N_phase_params = 97;       // phase parameters in use; special reflections follow
    std::array<std::string, N_COMMAND_LINES> Command_Lines{};  // COMMANDS block, 132 characters each
    std::vector<std::string> Magnetic_SG_Lines;                 // at most N_MAG_SG_LINES, 256 each
    // Flag lines not held elsewhere (Jbt, Isy and Hel are in STFAC_KERNEL_CODES).
    int Str = 0, More = 0;
    float ATZ = 0.0f;
    int N_Commands = 0;
    // Switches set by the COMMANDS block.
    bool Mag_Only = false, Mag_Merge = false, Eff_Moment = false, Save_Mag_Strf = false, Content_Given = false;
    std::array<int, 3> NN_Grid{};
    int Layer_Axis = 0, Layer_Order = 0;   // 1 a, 2 b, 3 c
    // Distance and bond-valence lines (Jdi 3 or 4).
    std::string BV_Calc;                   // 3 characters, upper case
    int N_cations = 0, N_anions = 0;
    float BV_Tolerance = 0.0f;
    std::vector<std::string> Cation_Names, Anion_Names;   // 4 characters each
    bool Magnetic_SG_Phase = false, Superspace_Phase = false;
    // The symmetry lines.
    int Symbol_Kind = 0;                   // 0 Hermann-Mauguin, 1 Hall, 2 operators given
    int Shubnikov_Below = 0;
    std::string Superspace_Symbol;
    int Nsym = 0, Cen = 1, Laue = 0, MagMat = 0, DepMat = 0, N_Bas = 0;
    std::array<int, 12> Real_Imag_Ind{};
    std::array<int, 25> Time_Reversal{};   // per operator, the last for the centre
    float F_Mult = 1.0f;
    int Fsq_Mult = 1;
    bool Fixed_Operator_List = false;
    // The space-group record holds the whole group the operators form (a
    // phase without magnetic or displacement matrices given by operators):
    // its reflections are generated from it, not from the symbol line.
    bool Operator_Group = false;
    // Multiple-cell transformation after the atoms (|Jdi| 2): rows of M, then t.
    std::array<std::array<float, 3>, 3> Cell_Transform{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<float, 3> Cell_Origin{};
    // Propagation vectors used by magnetic atoms: [v - 1] set for vector v
    // of a moment; [v] for a modulated component's Dvek, [0] for every phase
    // of modulated atoms. Sized when first marked.
    std::vector<int> Vek_In_Use, Dvek_In_Use;
    bool operator==(const Phase_Entry&) const = default;
};

struct Phase_Pattern_Entry {
    int Contribution = 0;
    float Brind = 0.0f;
    float RMua = 0.0f, RMub = 0.0f, RMuc = 0.0f;
    int Jtyp = 0, Nsp_Ref = 0, Npr = 0;
    int Irf = 0;                   // use of the resolution file (4: integrated intensities)
    int Irf_Start = 0;             // Irf as the control file gave it (profile matching writes 2)
    float dmin = 0.0f;             // integrated intensities: reflections with d below it are not kept
    int Ph_Shift = 0;
    std::array<float, 3> Pr{};     // preferred-orientation direction
    std::string HKL_Check_File;    // FILE_HKL, 512 characters at most
    bool operator==(const Phase_Pattern_Entry&) const = default;
};

struct Phase_Flags {
    explicit Phase_Flags(int npatt) : in_pattern(std::size_t(NPHT) * npatt) {}
    std::array<Phase_Entry, NPHT> phase{};
    std::vector<Phase_Pattern_Entry> in_pattern;
    // Job-wide values of the phase heads.
    bool Soft_Constraints_Present = false, Domain_Fractions_Present = false;
    int Irf4_Used = 0;
    struct Content_Species {
        std::string Symbol;   // 2 characters
        int Count = 0, Z = 0;
        bool operator==(const Content_Species&) const = default;
    };
    std::vector<Content_Species> Cell_Content;   // CONTENT of the last phase with one
    Phase_Pattern_Entry& In_Pattern(int p, int n) { return in_pattern[std::size_t(p - 1) + NPHT * std::size_t(n - 1)]; }
    const Phase_Pattern_Entry& In_Pattern(int p, int n) const {
        return in_pattern[std::size_t(p - 1) + NPHT * std::size_t(n - 1)];
    }
    bool operator==(const Phase_Flags&) const = default;
};

}  // namespace Korvel
