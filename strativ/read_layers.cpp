// The LAYER blocks: new layers with their symmetry and atoms, and layers
// declared equal to an earlier one.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using Detail::Starts_With;

// Builds the layer tables with two counters: i counts every LAYER line and L only the new layers,
// which own symmetry and atoms. For layers 1, 2 and "3 = 1", i ends at 3, L at 2, and layer_equiv
// holds 1, 2, 1. LSYM and ATOM lines go to the newest new layer, L. Atom counts and z limits are
// continued from what the job holds, so it has to arrive with them cleared.
bool READ_LAYERS(Strativ_Job& job) {
    STACK_INPUT& in = job.input;
    auto& ap = job.tables.atom_par_value;
    auto& ac = job.tables.atom_par_code;
    bool lsym = false, atom = false;
    int i = 0, L = 0;
    in.layer_is_new.fill(false);
    in.layer_same_as.fill(0);
    std::array<std::string, 30> words;
    Detail::Section_Reader r(job, S_Layer);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        const std::string& a = kl.args;
        if (kl.keyword == "LAYER") {
            // Tested before the increment, so i never passes Max_Layers and i - 1 remains a valid
            // index.
            if (i >= Max_Layers) return r.Fail("ERROR with the number of layer types.");
            ++i;
            if (a.find('=') == std::string::npos) {
                ++L;
                in.layer_equiv[std::size_t(i - 1)] = L;
                in.layer_is_new[std::size_t(i - 1)] = true;
            } else {
                // A line such as "2 = 1" reads as n = 2, the sign as a word, and m = 1.
                int n = 0, m = 0;
                std::string eq;
                const bool read = Read_List(a, n, eq, m);
                in.layer_is_new[std::size_t(i - 1)] = false;
                in.layer_same_as[std::size_t(i - 1)] = m;
                if (!read) return r.Fail("ERROR reading layer equivalencies");
                // m must name a layer already read, and an earlier one.
                if (m >= n || m < 1 || m >= i) {
                    // n is the number written on the line and i the position counted here; m has
                    // to be below both, so "2 = 2" is refused.
                    return r.Fail_Screen(" Layer " + std::to_string(n) + "  cannot be equal to layer " +
                                         std::to_string(m) + " .");
                }
                // Copies the resolved index, so chains need no following later: with 3 = 1 and
                // then 4 = 3, layer 4 gets the index of layer 1.
                in.layer_equiv[std::size_t(i - 1)] = in.layer_equiv[std::size_t(m - 1)];
            }
            in.n_fund_layers = L;
            job.model.n_layers = i;
        } else if (kl.keyword == "LSYM") {
            // Without a new layer L is 0, and L - 1 would be no valid index.
            if (L < 1) return r.Fail("ERROR: LSYM before the first LAYER line");
            if (Starts_With(a, "CENTROSYMMETRIC"))
                in.layer_symmetry[std::size_t(L - 1)] = 1;
            else if (Starts_With(a, "NONE"))
                in.layer_symmetry[std::size_t(L - 1)] = 0;
            else
                return r.Fail("ERROR: error reading layer symmetry");
            lsym = true;
        } else if (kl.keyword == "ATOM") {
            if (L < 1) return r.Fail("ERROR: ATOM before the first LAYER line");
            const std::size_t l = std::size_t(L - 1);
            if (in.layer_n_atoms[l] >= Max_Atoms)
                return r.Fail("ERROR: more than " + std::to_string(Max_Atoms) + " atoms in layer " +
                              std::to_string(L));
            const int j = in.layer_n_atoms[l] + 1;
            const std::size_t k = std::size_t(j - 1);
            const std::string_view text = a;
            int nw = 0;
            // Emptied for each atom so that no word of a longer line before can pass for one of
            // this line.
            for (auto& w : words) w.clear();
            LTCX_String_Utilities::GetWord(text, words, nw);
            // The seven words are name, number, x, y, z, Biso and occupancy. The second word, if
            // there is one, names the atom in the message, without its trailing blanks.
            if (nw < 7) {
                std::string second = nw >= 2 ? words[1] : std::string();
                while (!second.empty() && second.back() == ' ') second.pop_back();
                return r.Fail_Screen(" => ERROR reading atomic parameters. Parameter missing in atom " +
                                     second + " from layer " + LTCX_Format::Fmt_I(L, 3));
            }
            for (int q = 0; q < 3; ++q) {
                std::string message;
                if (!READ_NUMBER(words[std::size_t(2 + q)], in.atom_pos[l][k][std::size_t(q)], message))
                    return r.Fail_Screen(message);
                // The parameter table mirrors the atom: entries 0 to 2 are the position, 3 is Biso
                // and 4 the occupancy, the order in which the codes are read below.
                ap[l][k][std::size_t(q)] = in.atom_pos[l][k][std::size_t(q)];
            }
            in.atom_name[l][k] = words[0].substr(0, 4);
            // A number or occupancy that does not read is refused with the
            // Biso: the entry would keep what it held (0, an absent atom).
            const bool number_read = Read_List(words[1], in.atom_number[l][k]);
            // Results are kept and judged further down, so a position or occupancy out of range is
            // reported ahead of a number that did not read.
            const bool biso_read = Read_List(words[5], in.atom_Biso[l][k]);
            ap[l][k][3] = in.atom_Biso[l][k];
            std::string ignored;
            const bool occ_read = READ_NUMBER(words[6], in.atom_occ[l][k], ignored);
            ap[l][k][4] = in.atom_occ[l][k];
            in.layer_n_atoms[l] = j;  // counted before the checks, as the atom is stored
            for (int q = 0; q < 3; ++q)
                if (!Detail::Within(in.atom_pos[l][k][std::size_t(q)], -Max_Fraction, Max_Fraction))
                    return r.Fail("ERROR: atom positions must lie within -10 and 10 cell fractions");
            if (in.atom_occ[l][k] < 0.0f || in.atom_occ[l][k] > 1.0f)
                return r.Fail("ERROR reading atomic parameters. Occupation must be between 0 and 1");
            if (!biso_read || !number_read || !occ_read) return r.Fail("ERROR reading atomic parameters");
            // exp(-B s^2) of a negative B grows beyond any number at short
            // wavelengths; beyond 1000 square angstroms an atom scatters nothing.
            if (!Detail::Within(in.atom_Biso[l][k], 0.0, Max_Biso))
                return r.Fail("ERROR: Biso must lie between 0 and 1000 square Angstroms");
            // The z limits of the layer widen with each atom and are used again after the loop for
            // centrosymmetric layers.
            const float z = in.atom_pos[l][k][2];
            in.layer_z_top[l] = std::max(in.layer_z_top[l], z);
            in.layer_z_bottom[l] = std::min(in.layer_z_bottom[l], z);
            // Every ATOM line must be followed by its line of five codes, or the whole section
            // fails.
            if (!r.Code_Line({&ac[l][k][0], &ac[l][k][1], &ac[l][k][2], &ac[l][k][3], &ac[l][k][4]},
                             "ERROR reading atomic parameters refinement codes"))
                return false;
            in.n_fund_layers = L;
            atom = true;
        } else {
            return r.Unknown(kl);
        }
    }
    // Refuses both too many and too few LAYER lines against the count already in the job. It also
    // makes the loop over n_layers below cover all new layers, as L cannot exceed i.
    if (i != in.n_layers) return r.Fail("ERROR with the number of layer types.");
    for (int u = 0; u < L; ++u) {
        const std::size_t l = std::size_t(u);
        // A centre of symmetry mirrors each atom at z to -z, so the limits must be equal and
        // opposite. A top of 0.3 with a bottom of -0.1 gives a bottom of -0.3; a top of 0.3 with a
        // bottom of -0.4 gives a top of 0.4.
        if (in.layer_symmetry[l] != 1) continue;
        if (-in.layer_z_bottom[l] > in.layer_z_top[l])
            in.layer_z_top[l] = -in.layer_z_bottom[l];
        else if (-in.layer_z_bottom[l] < in.layer_z_top[l])
            in.layer_z_bottom[l] = -in.layer_z_top[l];
    }
    in.max_atoms = 0;
    for (int q = 0; q < in.n_layers; ++q)
        in.max_atoms = std::max(in.max_atoms, in.layer_n_atoms[std::size_t(q)]);
    // One LSYM and one ATOM line anywhere in the section satisfy this test; it does not look at
    // each layer.
    if (!lsym || !atom) return r.Fail("ERROR: layer symmetry or layer atomic parameters missing!");
    return true;
}

}  // namespace Strativ
