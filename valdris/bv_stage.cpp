// The bond-valence stage of one structure: the atoms configuration with the
// test ion, the species and parameter tables, and one of the calculations
// (bond-valence-sum map, energy landscape or the sums with the GII).
#include <sstream>

#include "bond_valence/bvs_energy_calc.hpp"
#include "bond_valence/bvs_maps.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

using namespace LTCX_BVS_Energy_Calc;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

namespace {

std::string Trimmed(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// A failed stage: the structure ends; a list goes on with the next one.
[[noreturn]] void Stage_Failure(Valdris_State& st, const std::string& mess) {
    st.Out() << '\n' << mess << '\n' << " => PROGRAM VALDRIS finished in error!\n\n";
    st.Lst() << '\n' << mess << '\n' << " => PROGRAM VALDRIS finished in error!\n";
    st.Exit_Status = 1;  // a list goes on, but its run ends in error
    if (st.Cmd.List_Mode) {
        st.Out() << " => Continuing with the next file ...\n\n";
        Init_Err_BVS();
        throw Next_Structure{};
    }
    throw Stop_Run{1};
}

[[noreturn]] void Table_Failure(Valdris_State& st, std::string_view head) {
    Stage_Failure(st, std::string(head) + Trimmed(ERR_BVS_Mess));
}

// The cation-anion pairs of the structure that neither the tables nor the
// user's lines give parameters for (left at 0): their bonds would count for
// nothing, and the sums, the GII or the map would be made up.
template <class Has_Pair>
std::string Missing_Pairs(const Atoms_Conf_List& c, Has_Pair has) {
    std::string list;
    for (int m = 1; m <= c.N_Cations; ++m)
        for (int k = c.N_Cations + 1; k <= c.N_Cations + c.N_Anions; ++k)
            if (!has(std::size_t(m - 1), std::size_t(k - 1)))
                list += (list.empty() ? "" : ", ") + Trimmed(c.Species[std::size_t(m - 1)]) + "-" +
                        Trimmed(c.Species[std::size_t(k - 1)]);
    return list;
}

[[noreturn]] void Missing_Failure(Valdris_State& st, const std::string& missing, const char* lines,
                                  const char* lost) {
    Stage_Failure(st, " => No bond-valence parameters for the pairs: " + missing +
                          "\n    (none in the internal tables nor on " + lines + " lines): " + lost);
}

// Each user's line names a cation and an anion of the structure; one that
// does not is refused at its line, before the tables, which could name
// neither the line nor the file.
void Check_User_Species(Valdris_State& st, std::string_view key, const std::vector<std::string>& lines,
                        const std::vector<int>& numbers) {
    const auto& c = st.Conf;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::istringstream words(lines[k]);
        std::string first, second;
        words >> first >> second;
        const int p = Species_Number(c, first), q = Species_Number(c, second);
        std::string why;
        if (p == 0 || q == 0) {
            // The structure's species as the line must write them ("Al3+"
            // of an ATOM line is AL+3 here).
            std::string known;
            for (int m = 1; m <= c.N_Species; ++m)
                known += (m > 1 ? ", " : "") + Trimmed(c.Species[std::size_t(m - 1)]);
            why = "The species " + (p == 0 ? first : second) + " of the " + std::string(key) +
                  " line is not one of the structure's (" + known + ")";
        }
        else if (std::min(p, q) > c.N_Cations || std::max(p, q) <= c.N_Cations)
            why = "The " + std::string(key) + " line must name a cation and an anion: " + first + " " + second;
        if (why.empty()) continue;
        const int line = k < numbers.size() ? numbers[k] : 0;
        Stage_Failure(st, " => " + why + " (file " + Trimmed(st.Input_File) + ", line " + std::to_string(line) + ")");
    }
}

void Morse_Table(Valdris_State& st) {
    const auto& ins = st.Ins;
    const auto& c = st.Conf;
    auto& o = st.Lst();
    o << "\n Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(Rmin-d))-1}^2-1]\n"
      << "   (data read from internal table, provided by the user or calculated from softBVS parameters)\n\n";
    o << (ins.SoftBVS ? " Morse parameters calculated from softBVS parameters"
                      : " Morse parameters obtained from internal table")
      << "\n\n";
    if (ins.BVELPAR) {
        o << " Table completed with " << Fmt_I(long(ins.BVELPAR_Lines.size()), 3)
          << " set of parameters {Nc,R0,Cutoff,D0,Rmin,alpha} provided by user\n";
        for (std::size_t k = 0; k < ins.BVELPAR_Lines.size(); ++k)
            o << Fmt_I(long(k + 1), 3) << "  " << Trimmed(ins.BVELPAR_Lines[k]) << '\n';
        o << " \n";
    }
    for (int m = 1; m <= c.N_Cations; ++m)
        for (int k = c.N_Cations + 1; k <= c.N_Species; ++k) {
            const std::size_t i = std::size_t(m - 1), j = std::size_t(k - 1);
            o << "   Type" << Fmt_I(m, 3) << ": " << LTCX_Text::Fixed_Text(c.Species[i], 4) << " with type" << Fmt_I(k, 3) << ": "
              << LTCX_Text::Fixed_Text(c.Species[j], 4) << '\n'
              << "    D0  =" << Fmt_F_Wide(BVEL_D0(i, j), 9, 5) << "       Rmin =" << Fmt_F_Wide(BVEL_Rmin(i, j), 9, 5)
              << "  Alpha =" << Fmt_F(BVEL_Alpha(i, j), 9, 5) << '\n'
              << "  Av. Coord.=" << Fmt_F_Wide(BVEL_Nc(i, j), 9, 5) << "    R0  =" << Fmt_F_Wide(BVEL_R0(i, j), 9, 5)
              << "   R-cutoff =" << Fmt_F_Wide(BVEL_Cutoff(i, j), 9, 5) << "   => Reference: "
              << Trimmed(BV_References[std::size_t(Pair_Ref(i, j))]) << '\n'
              << "   Cation (Eff. radius): " << c.Species[i] << "(" << Fmt_F_Wide(c.Radius[i], 6, 3) << ")   "
              << "   Anion  (Eff. radius): " << c.Species[j] << "(" << Fmt_F_Wide(c.Radius[j], 6, 3) << ")\n\n";
        }
}

void BVEL_Tables(Valdris_State& st) {
    auto& ins = st.Ins;
    auto& o = st.Lst();
    o << "\n    ---------------------------------------------------\n"
      << "       Calculation of Bond-Valence Energy Landscape Map\n"
      << "    ---------------------------------------------------\n\n";
    const int nbvel = int(ins.BVELPAR_Lines.size()), nbv = int(ins.BVPAR_Lines.size());
    if (!ins.SoftBVS && ins.BVELPAR) {
        if (ins.BVPAR) {
            Set_BVS_Table(st.Conf, std::span<const std::string>(ins.BVPAR_Lines), false);
            if (ERR_BVS) Table_Failure(st, "    Setting Table: ");
        }
        Set_BVEL_Table(st.Conf, nbvel, ins.BVELPAR_Lines);
    } else if (!ins.SoftBVS) {
        Set_BVEL_Table(st.Conf);
        if (ERR_BVS) {
            ins.SoftBVS = true;
            const std::string mess = Trimmed(ERR_BVS_Mess);
            Init_Err_BVS();
            o << '\n' << mess << '\n' << " => Error setting BVEL parameters, ... trying softBVS!\n";
            Set_BVEL_Table(st.Conf, std::nullopt, {}, true);
        }
    } else if (ins.BVELPAR) {
        if (ins.BVPAR) {
            Set_BVS_Table(st.Conf, std::span<const std::string>(ins.BVPAR_Lines), true);
            if (ERR_BVS) Table_Failure(st, "    Setting Table: ");
        }
        Set_BVEL_Table(st.Conf, nbvel, ins.BVELPAR_Lines, true);
    } else if (ins.BVPAR) {
        // The Morse parameters come from the user's softBVS pairs.
        Set_BVEL_Table(st.Conf, 0, ins.BVPAR_Lines, true, nbv);
    } else {
        Set_BVEL_Table(st.Conf, std::nullopt, {}, true);
    }
    if (ERR_BVS) Table_Failure(st, "    Setting Table: ");
    // Every pair has its Morse term, as every pair of the sums its d0.
    const std::string missing =
        Missing_Pairs(st.Conf, [](std::size_t i, std::size_t j) { return BVEL_Rmin(i, j) > 0.0f; });
    if (!missing.empty()) Missing_Failure(st, missing, "BVELPAR", "no energy landscape is calculated");
    Morse_Table(st);
}

// A map that could not be made ends the structure in error: no file is
// named as written, no end is called normal. A map made whose file could
// not be written is named, and the structure goes on with its other files.
void Map_Check(Valdris_State& st) {
    if (!ERR_BVS) return;
    if (!ERR_BVS_Files) Stage_Failure(st, " => " + Trimmed(ERR_BVS_Mess) + "\n => No map is calculated");
    File_Not_Written(st, Trimmed(ERR_BVS_Mess));
    Init_Err_BVS();
    ERR_BVS_Files = false;
}

void Map_Calculation(Valdris_State& st) {
    auto& ins = st.Ins;
    auto& o = st.Lst();
    const std::string ion = Trimmed(ins.Test_Ion);
    if (ins.Map_BVS) {
        o << "\n    ----------------------------------------------------------\n"
          << "       Calculation of Bond-Valence Map with softBVS parameters\n"
          << "    ----------------------------------------------------------\n\n";
        o << "\n => Global distance cutoff:" << Fmt_F_Wide(ins.Map_Dmax, 10, 4) << " angstroms\n";
        if (ins.Delta > 0.001f) {
            float v = 0.0f;
            Calc_Map_BVS(st.Conf, st.SpG, st.Cell, {st.Code, {ins.Na, ins.Nb, ins.Nc}, ion, ins.Map_Dmax},
                         ins.Delta, &v);
            Map_Check(st);
            st.Map.Volume = v;
            o << " => Delta (Output for valence +/- delta):" << Fmt_F_Wide(ins.Delta, 10, 4) << " valence units\n"
              << " => Available volume for ion mobility in the unit cell:" << Fmt_F_Wide(v, 10, 4) << " angstroms^3\n"
              << " => Volume  fraction for ion mobility in the unit cell:"
              << Fmt_F_Wide(100.0 * v / st.Cell.volume, 10, 2) << " %\n";
        } else {
            Calc_Map_BVS(st.Conf, st.SpG, st.Cell, {st.Code, {ins.Na, ins.Nb, ins.Nc}, ion, ins.Map_Dmax});
            Map_Check(st);
        }
        return;
    }
    st.Out() << "\n => Calculation of Bond-Valence Energy Landscape Map (it can take few minutes) ....\n";
    o << "\n => Global distance cutoff:" << Fmt_F_Wide(ins.Map_Dmax, 10, 4) << " angstroms\n";
    if (ins.Delta > 0.01f) {
        BVEL_Window w;
        w.Delta = ins.Delta;
        std::optional<bool> map_file;
        if (ins.Outmap) map_file = ins.Jorr;
        else if (!ins.Percolation) map_file = true;
        Calc_Map_BVEL(st.Conf, st.SpG, st.Cell, {st.Code, {ins.Na, ins.Nb, ins.Nc}, ion, ins.Map_Dmax}, &w,
                      map_file, ins.Percolation ? &st.Map.Energy : nullptr);
        Map_Check(st);
        st.Map.Map_File_Written = map_file.has_value();
        st.Map.Volume = w.Volume, st.Map.Emin = w.Emin, st.Map.Npix = w.Npix;
        const double fraction = 100.0 * w.Volume / st.Cell.volume;
        o << "\n => Migrating species: " << ion << '\n'
          << " => Value of Delta (for volume calculation) :" << Fmt_F_Wide(ins.Delta, 10, 4) << " eV\n"
          << " => Available volume for ion mobility in the unit cell:" << Fmt_F_Wide(w.Volume, 10, 4) << " angstroms^3\n";
        const std::string frac = " => Volume  fraction for ion mobility in the unit cell:" + Fmt_F_Wide(fraction, 10, 2) + " %";
        const std::string emin = " => Minimum Energy (in eV):" + Fmt_F_Wide(w.Emin, 10, 4);
        o << frac << '\n' << emin << '\n'
          << " => Number of pixels with Emin < Energy < Emin+Delta: " << Fmt_I(w.Npix, 8) << '\n';
        st.Out() << frac << '\n' << emin << '\n';
        if (st.Cmd.List_Mode && st.Cmd.Mode.No_Percolation)
            Global_Line(st, ion + " delta(eV): " + Fmt_F_Wide(ins.Delta, 8, 3) + " Vol(A^3): " + Fmt_F_Wide(w.Volume, 8, 3) +
                                " Fraction(%): " + Fmt_F_Wide(fraction, 8, 3) + " Emin: " + Fmt_F_Wide(w.Emin, 8, 3));
        if (ins.Percolation) CALC_PERCOLATION(st);
        Map_Check(st);
    } else {
        std::optional<bool> map_file;
        if (ins.Outmap) map_file = ins.Jorr;
        Calc_Map_BVEL(st.Conf, st.SpG, st.Cell, {st.Code, {ins.Na, ins.Nb, ins.Nc}, ion, ins.Map_Dmax},
                      nullptr, map_file);
        Map_Check(st);
        st.Map.Map_File_Written = map_file.has_value();
    }
}

}  // namespace

void Global_Line(Valdris_State& st, std::string_view tail) {
    if (!st.Glb) return;
    // The results start at column 31; a longer name pushes them on, whole,
    // after a blank.
    const std::string head = Fmt_I(st.File_Counter, 4) + " " + Trimmed(st.Input_File);
    st.Glb->Stream() << (head.size() < 30 ? LTCX_Text::Padded_Text(head, 30) : head + ' ') << tail << '\n';
}

void Bond_Valence_Stage(Valdris_State& st) {
    auto& ins = st.Ins;
    const bool any_map = ins.Map_BVS || ins.Map_BVEL;
    Init_Err_BVS();
    if (st.Charge_Flag || ins.VDist || any_map) {
        const int n = st.Atoms.N_Atoms;
        auto& c = st.Conf;
        c = {};
        c.N_Atoms = any_map ? n + 1 : n;
        c.Atom.assign(st.Atoms.Atom.begin(), st.Atoms.Atom.begin() + n);
        if (any_map) {
            LTCX_Atom_Lists::Atom_Type ion;
            LTCX_Atom_Lists::Init_Atom(ion);
            ion.Label = LTCX_Text::Fixed_Text(ins.Test_Ion, 4);
            ion.Chem_Symbol = ins.Test_Chem;
            ion.Scatt_Symbol = ins.Test_Ion;
            ion.Charge = ins.Test_Charge;
            // A full site of its own for the species table (so that it does
            // not rescale the occupancies of the structure); the maps leave
            // the test species out of the frame.
            ion.Mult = 1;
            ion.Occ = 1.0f / float(std::max(st.SpG.Multiplicity, 1));
            c.Atom.push_back(ion);
        }
        if (ins.Map_BVEL) Set_Species_Table(c, st.SpG.Multiplicity, ins.Tol, true, ins.SoftBVS);
        else Set_Species_Table(c, st.SpG.Multiplicity, ins.Tol);
        if (ERR_BVS) Table_Failure(st, "    Species on list: ");
        if (ins.VDist) CALC_DISTORTION(c, st.SpG, st.Cell, st.Lst(), st.Out());
    }
    if (!st.Charge_Flag) {
        st.Lst() << "\n => Bond-Valence calculations imposible: ionic charges must be provided!\n";
        return;
    }
    // Sums, GII and maps are made of cation-anion bonds: a structure
    // without anions or without cations (the test ion of a map aside) has
    // none, and every figure would be zero.
    bool cation = false, anion = false;
    for (const auto& a : st.Atoms.Atom) (a.Charge > 0.0f ? cation : anion) = true;
    if (!cation || !anion)
        Stage_Failure(st, " => The structure of " + Trimmed(st.Input_File) + " holds no " +
                              (anion ? "cation" : "anion") + ": there are no bonds for bond valences");
    if (ins.BVPAR) Check_User_Species(st, "BVPAR", ins.BVPAR_Lines, ins.BVPAR_Line_Numbers);
    if (ins.Map_BVEL && ins.BVELPAR) Check_User_Species(st, "BVELPAR", ins.BVELPAR_Lines, ins.BVELPAR_Line_Numbers);
    if (!ins.Map_BVEL) {
        if (ins.BVPAR) Set_BVS_Table(st.Conf, std::span<const std::string>(ins.BVPAR_Lines), ins.SoftBVS);
        else Set_BVS_Table(st.Conf, std::nullopt, ins.SoftBVS);
        if (ERR_BVS) Table_Failure(st, "    Setting Table: ");
        // The sums and the map take the BVPAR pairs over the tables' ones:
        // so does the check, and a map asks for the same pairs as the sums.
        if (ins.BVPAR) {
            Set_BV_User_Pairs(st.Conf, ins.BVPAR_Lines);
            if (ERR_BVS) Table_Failure(st, "    Setting Table: ");
        }
        const std::string missing =
            Missing_Pairs(st.Conf, [](std::size_t i, std::size_t j) { return BVS_d0(i, j) > 0.0f; });
        if (!missing.empty())
            Missing_Failure(st, missing, "BVPAR",
                            any_map ? "no bond-valence map is calculated"
                                    : "no bond-valence sums and no GII are calculated");
    } else {
        BVEL_Tables(st);
    }
    if (any_map) {
        Map_Calculation(st);
        return;
    }
    std::string gii;
    int lone = 0;
    if (!ins.BVPAR_Lines.empty())
        Calc_BVS(st.Conf, st.Lst(), std::span<const std::string>(ins.BVPAR_Lines), st.Code, &gii, &lone);
    else Calc_BVS(st.Conf, st.Lst(), std::nullopt, st.Code, &gii, &lone);
    if (ERR_BVS) Table_Failure(st, "    Bond-valence sums: ");
    if (lone > 0) {
        // Atoms without a bond add nothing to the indices: with none bonded
        // their 0.00 measures nothing, and the reader must be told so.
        const auto number = [](float v, int decimals) {
            const std::string t = Fmt_F_Wide(v, 12, decimals);
            return t.substr(t.find_first_not_of(' '));
        };
        const std::string reach = "within DMAX " + number(ins.Dmax, 3) + " angstroms and the radii tolerance " +
                                  number(ins.Tol, 1) + " %";
        const std::string text =
            lone == st.Conf.N_Atoms
                ? " => Warning!! no atom has a bond " + reach +
                      ": no bond-valence sum is calculated and the GII values of 0.00 mean nothing;"
                      " increase DMAX or TOL"
                : " => Warning!! " + std::to_string(lone) + " of " + std::to_string(st.Conf.N_Atoms) +
                      " atoms have no bond " + reach + ": the normalised GII leaves them out";
        st.Out() << '\n' << text << '\n';
        st.Lst() << '\n' << text << '\n';
    }
    Global_Line(st, Trimmed(gii));
}

}  // namespace Valdris
