// The input record copied into the engine's model, and refined values put
// into the model by the names of the refined-parameter list.
#include <charconv>

#include "strativ/strativ_job.hpp"

namespace Strativ {

// The copy overwrites the model's values, including those APPLY_REFINED_VALUES has put there, so
// refined values have to be applied after it and not before.
void TRANSFER_INPUT_TO_MODEL(Strativ_Job& job) {
    const STACK_INPUT& in = job.input;
    STACK_MODEL& m = job.model;
    m.rad_type = in.rad_code;
    m.lambda = in.lambda, m.lambda2 = in.lambda2, m.ratio = in.ratio;
    m.broadening = in.broadening_code;
    m.u = in.u, m.v = in.v, m.w = in.w;
    m.x = in.x, m.Dg = in.Dg, m.Dl = in.Dl;
    m.trim_origin = in.trim_origin;
    // Gamma needs no conversion here, as READ_STRUCTURAL has already turned it into radians.
    m.cell_a = in.cell_a, m.cell_b = in.cell_b, m.cell_c = in.cell_c, m.cell_gamma = in.cell_gamma;
    // The text is cut to 12 characters; the longest symbol READ_STRUCTURAL accepts, UNKNOWN, has
    // 7, so none of them is shortened.
    m.point_group = in.point_group_text.substr(0, 12);
    m.point_group_no = in.point_group_code;
    m.symm_tolerance = in.symm_tolerance;
    m.n_layers = in.n_layers;
    m.n_unique_layers = in.n_fund_layers;
    m.layer_symmetry = in.layer_symmetry;
    m.layer_equiv = in.layer_equiv;
    m.layer_n_atoms = in.layer_n_atoms;
    m.layer_is_new = in.layer_is_new;
    m.layer_same_as = in.layer_same_as;
    // The loops run over the full capacity and not the layers or atoms in use, so entries left in
    // the model from an earlier input are replaced too.
    for (int l = 0; l < Max_Layers; ++l) {
        m.layer_z_top[std::size_t(l)] = in.layer_z_top[std::size_t(l)];
        m.layer_z_bottom[std::size_t(l)] = in.layer_z_bottom[std::size_t(l)];
        for (int a = 0; a < Max_Atoms; ++a) {
            const std::size_t L = std::size_t(l), A = std::size_t(a);
            m.atom_name[L][A] = in.atom_name[L][A];
            m.atom_number[L][A] = in.atom_number[L][A];
            // Positions are copied without scaling, whereas APPLY_REFINED_VALUES multiplies a
            // refined position by pi2 before storing it.
            for (int q = 0; q < 3; ++q) m.atom_pos[L][A][std::size_t(q)] = in.atom_pos[L][A][std::size_t(q)];
            m.atom_Biso[L][A] = in.atom_Biso[L][A];
            m.atom_occ[L][A] = in.atom_occ[L][A];
        }
        for (int j = 0; j < Max_Layers; ++j) {
            const std::size_t i = std::size_t(l), J = std::size_t(j);
            m.alpha_ij[i][J] = in.alpha_ij[i][J];
            for (int q = 0; q < 3; ++q) m.R_ij[i][J][std::size_t(q)] = in.R_ij[i][J][std::size_t(q)];
            m.C11[i][J] = in.FW_11[i][J];
            m.C22[i][J] = in.FW_22[i][J];
            m.C33[i][J] = in.FW_33[i][J];
            m.C12[i][J] = in.FW_12[i][J];
            m.C13[i][J] = in.FW_31[i][J];
            m.C23[i][J] = in.FW_23[i][J];
        }
    }
    m.recursive = in.recursive, m.explicit_ = in.explicit_, m.finite_width = in.finite_width;
    m.infinite_stack = in.infinite_stack;
    m.explicit_random = in.explicit_random, m.explicit_semirandom = in.explicit_semirandom;
    m.explicit_specific = in.explicit_specific;
    m.seq_first = in.seq_first, m.seq_last = in.seq_last;
    m.seq_layer_a = in.seq_layer_a, m.seq_layer_b = in.seq_layer_b;
    m.l_cnt = in.l_cnt;
    m.layer_seq = in.layer_seq;
    m.diameter_a = in.diameter_a, m.diameter_b = in.diameter_b;
    m.title = in.title;
    m.ref_multiplier = in.ref_multiplier;
}

namespace {

// Two-digit index fields after the kind word; 0 when unreadable.
int Field(std::string_view name, std::size_t at) {
    // A name too short to hold both digits gives 0, which callers reject because valid indices
    // start at 1. Without this test, substr could throw for a position beyond the end.
    if (name.size() < at + 2) return 0;
    std::string_view f = name.substr(at, 2);
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    // The whole field must be used up: " 3" gives 3 and "12" gives 12, but "3 " and "3x" give 0,
    // as does a field of two blanks, where there is nothing to convert.
    return ec == std::errc() && end == f.data() + f.size() ? v : 0;
}

bool Starts(std::string_view name, std::string_view word) { return name.substr(0, word.size()) == word; }

}  // namespace

// Value k belongs to the name ref_name[k]. Most structural and profile values go into the model,
// while scale, zero shift, sycos, sysin and the background terms go into the input record. A name
// that matches nothing, or has an index out of range, is passed over without a message.
void APPLY_REFINED_VALUES(Strativ_Job& job, std::span<const float> values) {
    STACK_INPUT& in = job.input;
    STACK_MODEL& m = job.model;
    // The smaller of the two counts is used, so a short span of values is not read past its end.
    const int n = std::min<int>(in.n_refined, int(values.size()));
    // Atom and transition names need a model with layers and atom types.
    const bool structure = m.n_layers > 0 && job.sfc.n_atom_types > 0;
    for (int k = 0; k < n; ++k) {
        // Trailing blanks are removed because the names below are compared for equality, and a
        // padded "U" would otherwise match nothing.
        std::string_view name = job.tables.ref_name[std::size_t(k)];
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const float v = values[std::size_t(k)];
        if (name == "Scale_Factor")
            in.Scale_Factor = v;
        else if (name == "U")
            m.u = v;
        else if (name == "V")
            m.v = v;
        else if (name == "W")
            m.w = v;
        else if (name == "x")
            m.x = v;
        else if (name == "Dg")
            m.Dg = v;
        else if (name == "Dl")
            m.Dl = v;
        else if (name == "cell_a")
            m.cell_a = v;
        else if (name == "cell_b")
            m.cell_b = v;
        else if (name == "cell_c")
            m.cell_c = v;
        else if (name == "num_layers")
            m.l_cnt = v;
        else if (name == "diameter_a")
            m.diameter_a = v;
        else if (name == "diameter_b")
            m.diameter_b = v;
        else if (name == "zero_shift")
            in.zero_shift = v;
        else if (name == "sycos")
            in.sycos = v;
        else if (name == "sysin")
            in.sysin = v;
        else if (Starts(name, "cell_gamma"))
            m.cell_gamma = double(v) * m.pi / 180.0;
        else if (Starts(name, "ChebCoeff_")) {
            // The prefix has ten characters, so the index starts at position 10: "ChebCoeff_ 3"
            // sets cheb_coeff[2]. Bkg_Scale_ has the same length and is read in the same way.
            const int i = Field(name, 10);
            if (i >= 1 && i <= Max_Cheb) in.cheb_coeff[std::size_t(i - 1)] = v;
        } else if (Starts(name, "Bkg_Scale_")) {
            const int i = Field(name, 10);
            if (i >= 1 && i <= Max_Bgr_Patterns) in.bgr_scale[std::size_t(i - 1)] = v;
        } else if (structure) {
            // Atom kinds: atom, fundamental layer; transition kinds: from, to.
            struct Kind {
                // The number picks the target and the meaning of the indices: 0 to 4 are atom
                // values, 5 to 14 transition values.
                std::string_view word;
                int what;
            };
            // No word here is the beginning of another, so the order of the entries does not
            // affect which one matches.
            static constexpr Kind kinds[] = {{"pos_x", 0},  {"pos_y", 1},  {"pos_z", 2},  {"Biso", 3},
                                             {"Occ", 4},    {"alpha", 5},  {"tx", 6},     {"ty", 7},
                                             {"tz", 8},     {"FW_11", 9},  {"FW_22", 10}, {"FW_33", 11},
                                             {"FW_12", 12}, {"FW_31", 13}, {"FW_23", 14}};
            for (const Kind& kd : kinds) {
                if (!Starts(name, kd.word)) continue;
                // Two fields of two characters follow the word. "tx 2 1" gives p = 2 and q = 1,
                // the x component of the vector from layer 2 to layer 1, stored in R_ij[1][0][0].
                const int p = Field(name, kd.word.size()), q = Field(name, kd.word.size() + 2);
                if (p < 1 || q < 1) break;
                if (kd.what <= 4) {
                    if (p > Max_Atoms || q > Max_Layers) break;
                    // The name gives the atom first and the layer second, but the model's arrays
                    // are indexed by layer first, so the two change places here.
                    const std::size_t L = std::size_t(q - 1), A = std::size_t(p - 1);
                    if (kd.what <= 2)
                        m.atom_pos[L][A][std::size_t(kd.what)] = double(v) * m.pi2;
                    else if (kd.what == 3)
                        m.atom_Biso[L][A] = v;
                    else
                        m.atom_occ[L][A] = v;
                } else {
                    if (p > Max_Layers || q > Max_Layers) break;
                    const std::size_t i = std::size_t(p - 1), j = std::size_t(q - 1);
                    switch (kd.what) {
                        case 5:
                            m.alpha_ij[i][j] = v;
                            break;
                        case 6:
                        case 7:
                        case 8:
                            // Kinds 6, 7 and 8 become components 0, 1 and 2 of the stacking
                            // vector.
                            m.R_ij[i][j][std::size_t(kd.what - 6)] = v;
                            break;
                        case 9:
                            m.C11[i][j] = v;
                            break;
                        case 10:
                            m.C22[i][j] = v;
                            break;
                        case 11:
                            m.C33[i][j] = v;
                            break;
                        case 12:
                            m.C12[i][j] = v;
                            break;
                        case 13:
                            m.C13[i][j] = v;
                            break;
                        default:
                            m.C23[i][j] = v;
                            break;
                    }
                }
                // The word has been found and handled, so the remaining kinds need no look.
                break;
            }
        }
    }
}

}  // namespace Strativ
