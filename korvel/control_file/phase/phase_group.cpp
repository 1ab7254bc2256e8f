#include "control_file/phase/phase_group.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "symmetry/hall_from_generators.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {

namespace {

namespace S = LTCX_Crystallographic_Symmetry;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using LTCX_Text::Trimmed;

// The symbol field of the phase line holds 20 characters. A HALL line is
// read to its end, but the group is written as one only when its Hall
// symbol fits the 15 columns after "HALL " that a reader of the symbol
// field takes, and by its operators otherwise.
constexpr std::size_t Symbol_Width = 20, Hall_Width = 15;

bool Whole(float v) { return std::abs(v - std::round(v)) < 1.0e-3f; }

bool Same_Modulo_Cells(const Vec3<float>& a, const Vec3<float>& b) {
    for (int i = 0; i < 3; ++i)
        if (!Whole(a[std::size_t(i)] - b[std::size_t(i)])) return false;
    return true;
}

std::span<const S::Symmetry_Operator_Type> All_Operators(const S::Space_Group_Type& g) {
    return std::span(g.SymOp).first(std::min<std::size_t>(std::size_t(std::max(g.Multiplicity, 0)), g.SymOp.size()));
}

std::span<const Vec3<float>> Centring(const S::Space_Group_Type& g) {
    return std::span(g.Latt_trans).first(std::min<std::size_t>(std::size_t(std::max(g.Num_Lattice, 1)), g.Latt_trans.size()));
}

// What the reader builds from a symbol line (or the Hall symbol after "HALL").
bool Rebuilds(const std::string& text, bool hall, const S::Space_Group_Type& g, std::size_t width = 0) {
    if (text.empty() || text.size() > (width ? width : hall ? Hall_Width : Symbol_Width)) return false;
    S::Space_Group_Type h;
    if (hall)
        S::Set_SpaceGroup(text, h, {}, std::nullopt, "HAL");
    else
        S::Set_SpaceGroup(text, h);
    const bool same = !S::ERR_Symm && S::Same_Group_Operators(h, g);
    S::Init_Err_Symm();
    return same;
}

// Whether the reflections that the group of `symbol` generates are those of
// g: its rotations g's or their negatives (Friedel's law), its centring g's.
bool Generates_For(const S::Space_Group_Type& h, const S::Space_Group_Type& g) {
    const auto ops = All_Operators(g);
    for (const auto& hop : All_Operators(h)) {
        const Mat3<int> minus = S::Negated(hop.Rotation);
        if (std::none_of(ops.begin(), ops.end(), [&](const S::Symmetry_Operator_Type& op) {
                return op.Rotation == hop.Rotation || op.Rotation == minus;
            }))
            return false;
    }
    for (const Vec3<float>& l : Centring(h)) {
        if (std::none_of(ops.begin(), ops.end(), [&](const S::Symmetry_Operator_Type& op) {
                return op.Rotation == Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}} && Same_Modulo_Cells(op.Translation, l);
            }))
            return false;
    }
    return true;
}

// The reflection symbol: the largest Laue group, centred before primitive.
std::string Reflection_Symbol(const S::Space_Group_Type& g, S::Space_Group_Type& chosen) {
    static constexpr std::array<std::string_view, 15> Laue_Parts = {
        "m -3 m", "m -3", "6/m m m", "6/m", "4/m m m", "4/m", "-3 m 1", "-3 1 m",
        "-3 m",   "-3",   "m m m",   "1 2/m 1", "1 1 2/m", "2/m 1 1", "-1"};
    std::vector<std::string> texts;
    const std::string own(Trimmed(g.Lattice_Type));
    if (own.size() == 1 && std::string_view("ABCIFR").find(own[0]) != std::string_view::npos)
        for (std::string_view part : Laue_Parts) texts.push_back(own + " " + std::string(part));
    for (std::string_view part : Laue_Parts) texts.push_back("P " + std::string(part));
    // The rhombohedral groups on rhombohedral axes, whose lattice is primitive.
    texts.insert(texts.end(), {"R -3 m:r", "R -3:r"});
    std::string best = "P -1";
    int best_order = 0;
    for (const std::string& text : texts) {
        S::Space_Group_Type h;
        S::Set_SpaceGroup(text, h);
        const bool built = !S::ERR_Symm;
        S::Init_Err_Symm();
        if (!built) continue;
        const int order = h.Multiplicity / std::max(h.Num_Lattice, 1);
        if (order <= best_order || !Generates_For(h, g)) continue;
        best = text;
        best_order = order;
        chosen = h;
    }
    if (best_order == 0) S::Set_SpaceGroup(best, chosen);
    S::Init_Err_Symm();
    return best;
}

struct Candidate {
    std::string text;
    bool hall;
};

// The symbols that may name g: its H-M symbol with and without its
// setting, its Hall symbol and the one its operators spell.
std::vector<Candidate> Symbol_Candidates(const S::Space_Group_Type& g) {
    const std::string hm(Trimmed(g.HM_Symbol)), code(Trimmed(g.Setting_Code));
    std::vector<Candidate> candidates;
    if (const std::string s = S::HM_With_Setting(g); !s.empty()) candidates.push_back({s, false});
    candidates.push_back({hm, false});
    // "R 3 c:R": the bare symbol is read on hexagonal axes.
    if (!hm.empty() && !code.empty() && hm.find(':') == std::string::npos) candidates.push_back({hm + ":" + code, false});
    // The Hall symbol of the record, or the one its operators spell (an
    // origin moved by translations the Hall letters name: "P 4n 2ab -1c").
    candidates.push_back({std::string(Trimmed(g.Hall_Symbol)), true});
    if (g.Num_Ops > 0) {
        S::Space_Group_Type copy = g;
        std::string spelled;
        const bool err = S::ERR_Symm;
        S::Get_HallSymb_from_Gener(copy, spelled);
        if (!err) S::Init_Err_Symm();
        candidates.push_back({std::string(LTCX_Text::Stripped(spelled)), true});
    }
    return candidates;
}

}  // namespace

void Latsym_Of_Built_Group(const S::Space_Group_Type& g, std::string_view symbol) {
    const std::string lattice(Trimmed(g.Lattice_Type));
    if (lattice == "Z" && g.Num_Lattice > 1 && std::size_t(g.Num_Lattice) <= g.Latt_trans.size())
        S::Latsym("Z", g.Num_Lattice - 1, std::span(g.Latt_trans).subspan(1, std::size_t(g.Num_Lattice - 1)));
    else
        S::Latsym(lattice.empty() || lattice == "Z" ? symbol : std::string_view(lattice));
}

std::string Rebuilding_Symbol(const S::Space_Group_Type& g, std::size_t width) {
    for (const Candidate& c : Symbol_Candidates(g))
        if (Rebuilds(c.text, false, g, width)) return c.text;
    return {};
}

Phase_Group_Form Set_Phase_Space_Group(Job_State& job, int p, const S::Space_Group_Type& g) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Stfac_Codes& codes = job.stfac.phase[std::size_t(p - 1)];
    ph.Magnetic_SG_Lines.clear();
    ph.Fixed_Operator_List = false;
    for (const Candidate& c : Symbol_Candidates(g))
        if (Rebuilds(c.text, c.hall, g)) {
            ph.SpaceGroup_Symbol = c.text;
            ph.Symbol_Kind = c.hall ? 1 : 0;
            codes.Isy = 0;
            return c.hall ? Phase_Group_Form::Hall : Phase_Group_Form::Hermann_Mauguin;
        }

    S::Space_Group_Type h;
    ph.SpaceGroup_Symbol = Reflection_Symbol(g, h);
    ph.Symbol_Kind = 2;
    codes.Isy = -1;
    ph.MagMat = 0;
    ph.Fixed_Operator_List = true;
    ph.Laue = S::Get_Laue_Num(LTCX_Text::Fixed_Text(h.Laue_Class, 5));
    S::Init_Err_Symm();
    // With the inversion at the origin the structure factors take the
    // proper half twice; the symbol's centring is added by the reader.
    ph.Cen = g.Centre_Code == 2 ? 2 : 1;
    const auto centring = Centring(h);
    std::vector<S::Symmetry_Operator_Type> kept;
    for (const auto& op : All_Operators(g)) {
        if (ph.Cen == 2 && LTCX_Math_3D::Determ_A_I(op.Rotation) < 0) continue;
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const S::Symmetry_Operator_Type& k) {
            if (!(k.Rotation == op.Rotation)) return false;
            for (const Vec3<float>& l : centring) {
                Vec3<float> t = k.Translation;
                for (int i = 0; i < 3; ++i) t[std::size_t(i)] += l[std::size_t(i)];
                if (Same_Modulo_Cells(t, op.Translation)) return true;
            }
            return false;
        });
        if (repeated) continue;
        kept.push_back(op);
        ph.Magnetic_SG_Lines.push_back("SYMM " + S::Get_SymSymb(op));
    }
    ph.Nsym = int(kept.size());
    return Phase_Group_Form::Operators;
}

}  // namespace Korvel
