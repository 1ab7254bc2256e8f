// Percolation energies of the mobile ion: a rough scan of the landscape in
// steps of 0.5 eV up to the maximum energy, then two refinements of every
// percolating axis (0.1 and 0.01 eV).
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Record;

// Finds the energy at which each axis opens, by one coarse scan shared by the three axes and then
// two finer scans for each axis that opened. The energies of st.Map.Energy are shifted in place
// and stay relative to Emin on return, so a second call on the same map would shift them again.
void CALC_PERCOLATION(Valdris_State& st) {
    auto& map = st.Map.Energy;
    const float emin = st.Map.Emin;
    const std::array<int, 3> dims{st.Ins.Na, st.Ins.Nb, st.Ins.Nc};
    for (float& v : map) v -= emin;
    const float e_max = st.Ins.Percol_Energy;
    // PERCOL_ANALYSIS leaves the entry of an axis that never percolates alone, and the scan starts
    // at level 0, so a negative value still there afterwards means not found.
    std::array<float, 3> emig{-1.0f, -1.0f, -1.0f};
    auto& o = st.Lst();
    auto& con = st.Out();
    con << "\n => Computing a first rough estimation of percolation energies (it can take several minutes) ....\n";
    o << "\n => Computing a first rough estimation of percolation energies ....\n"
      << "    Maximum energy above the ground state for estimation of percolation:" << Fmt_F_Wide(e_max, 6, 2) << " eV\n";
    // The scan's e_min is 0 because the map already counts from Emin; with e_max = 2.0 the levels
    // are 0, 0.5, 1.0, 1.5 and 2.0.
    LTCX_Percolation::PERCOL_ANALYSIS(st.Percolation, map, dims, {0.0f, 0.0f, e_max, 0.5f}, emig);
    // An axis open already at the minimum (level 0) percolates too.
    std::array<bool, 3> found{};
    for (std::size_t k = 0; k < 3; ++k) found[k] = emig[k] >= 0.0f;
    static constexpr const char* Axis = "abc";
    for (std::size_t k = 0; k < 3; ++k)
        o << "    Percolation along " << Axis[k]
          << (found[k] ? ": Yes, Percolation energy: " + Fmt_F_Wide(emig[k], 6, 2) + " eV" : std::string(": No")) << '\n';
    o << "\n => Refining energies....\n";
    for (std::size_t k = 0; k < 3; ++k) {
        if (!found[k]) {
            // Replaces the -1 marker, so from here on only found tells a closed axis from one open
            // at level 0.
            emig[k] = 0.0f;
            continue;
        }
        const std::string head = std::string("    ") + Axis[k] + "-axis";
        o << head << '\n';
        con << head << '\n';
        // Each window reaches back one step of the scan before it: a coarse 1.50 is searched from
        // 1.00 to 1.51 by 0.1, and a resulting 1.30 from 1.20 to 1.31 by 0.01.
        const float steps[2] = {0.1f, 0.01f}, below[2] = {0.5f, 0.1f};
        for (int pass = 0; pass < 2; ++pass) {
            const float start = emig[k] - below[pass], end = emig[k] + 0.01f;
            const std::string search =
                "      Searching percolation between" + Fmt_F_Wide(start, 6, 2) + " and " + Fmt_F_Wide(end, 5, 2) + " eV";
            o << search << '\n';
            con << search << '\n';
            // A refinement that finds nothing keeps this structure's coarser value.
            st.Refined = emig;
            LTCX_Percolation::PERCOL_ANALYSIS(st.Percolation, map, dims,
                                              {0.0f, start, end, steps[pass], int(k) + 1}, st.Refined);
            // Only entry k is taken back, since the scan may also set the other axes, at levels of
            // this axis's window.
            emig[k] = st.Refined[k];
            if (pass == 0) {
                o << "        Percolation energy above Emin: " << Fmt_F_Wide(emig[k], 6, 2) << " eV\n";
            } else {
                const std::string line = "        Percolation energy above Emin: " + Fmt_F_Wide(emig[k], 6, 2) +
                                         " eV,   Isosurface for VESTA: " + Fmt_F_Wide(emig[k] + emin, 6, 2) + " eV";
                o << line << "\n\n";
                con << line << "\n\n";
            }
        }
    }
    if (st.Cmd.List_Mode && st.Glb) {
        Record r;
        r << LTCX_Text::Fixed_Text(st.Ins.Test_Ion, 4) << " delta(eV):" + Fmt_F_Wide(st.Ins.Delta, 8, 3)
          << "   Vol(A^3):" + Fmt_F_Wide(st.Map.Volume, 8, 3)
          << "   Fraction(%):" + Fmt_F_Wide(100.0 * st.Map.Volume / st.Cell.volume, 8, 3)
          << "    Emin:" + Fmt_F_Wide(emin, 8, 3) << "   Emig(a): " + Fmt_F_Wide(emig[0], 8, 3)
          << "   Emig(b): " + Fmt_F_Wide(emig[1], 8, 3) << "   Emig(c):" + Fmt_F_Wide(emig[2], 8, 3)
          << "   Energy(percol,a,b,c):";
        // Emin is added back for found axes only; a closed axis keeps its plain 0.
        for (std::size_t k = 0; k < 3; ++k) r << Fmt_F_Wide(found[k] ? emig[k] + emin : emig[k], 8, 3);
        Global_Line(st, r.str());
    }
}

}  // namespace Valdris
