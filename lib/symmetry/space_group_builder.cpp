#include "symmetry/space_group_builder.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/math_general.hpp"
#include "math/norms.hpp"
#include "math/rational.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "symmetry/group_closure.hpp"
#include "symmetry/hall_from_generators.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/hm_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "symmetry/user_operators.hpp"
#include "symmetry/wyckoff_table.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using LTCX_Symmetry_Tables::Spgr_Info;
using LTCX_Text::Trimmed;

constexpr int Max_Work = 384;

// The work arrays the operator sources fill and the builder outputs.
// Entries are written before they are read (every source clears or fills
// the ones it hands back), so the arrays are left unset: a build must not
// pay for clearing 18 KB it never reads.
struct Work : Group_Frame {
    std::array<Mat3<int>, Max_Work> rot;
    std::array<Vec3<float>, Max_Work> tr;
};

bool Fail(std::string_view message) { return LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, message); }

std::string Upper(std::string_view s) { return LTCX_String_Utilities::U_Case(s); }

std::string_view Row_HM(int r) { return Trimmed(Spgr_Info[r - 1].HM_Symbol); }
// The Hall symbols in upper case, made once.
const std::string& Row_Hall_Upper(int r) {
    static const std::vector<std::string> upper = [] {
        std::vector<std::string> out;
        for (const auto& row : Spgr_Info) out.push_back(Upper(Trimmed(row.Hall_Symbol)));
        return out;
    }();
    return upper[r - 1];
}
std::string_view Row_Setting(int r) { return Trimmed(Spgr_Info[r - 1].Setting_Code); }

// The first row of each H-M symbol and of each upper-case Hall symbol, made
// once (the table is constant) and only read afterwards.
struct Row_Index {
    std::unordered_map<std::string_view, int> hm, hall;
};
const Row_Index& Rows() {
    static const Row_Index index = [] {
        if (Spgr_Info.empty()) LTCX_Symmetry_Tables::Set_Spgr_Info();
        Row_Index out;
        for (int r = 1; r <= static_cast<int>(Spgr_Info.size()); ++r) {
            out.hm.emplace(Row_HM(r), r);
            out.hall.emplace(Row_Hall_Upper(r), r);
        }
        return out;
    }();
    return index;
}

int First_Row_HM(std::string_view hm) {
    const auto& m = Rows().hm;
    const auto it = m.find(hm);
    return it == m.end() ? -1 : it->second;
}

int First_Row_Hall(std::string_view hall_upper) {
    const auto& m = Rows().hall;
    const auto it = m.find(hall_upper);
    return it == m.end() ? -1 : it->second;
}

int First_Row_Number(int n) {
    for (int r = 1; r <= static_cast<int>(Spgr_Info.size()); ++r)
        if (Spgr_Info[r - 1].IT_Number == n) return r;
    return -1;
}

// The suffix after ":" of a row's H-M symbol, or empty.
std::string_view Row_Suffix(int r) {
    const std::string_view hm = Row_HM(r);
    const std::size_t c = hm.find(':');
    return c == std::string_view::npos ? std::string_view{} : hm.substr(c + 1);
}

// The row of number n (or among the rows sharing the H-M symbol base) that a
// choice names: its symbol carries the suffix, or its setting code is it.
int Row_Of_Choice(int first, std::string_view choice, bool same_symbol_base) {
    const int n = Spgr_Info[first - 1].IT_Number;
    std::string base(Row_HM(first));
    if (auto c = base.find(':'); c != std::string::npos) base.resize(c);
    for (int r = first; r <= static_cast<int>(Spgr_Info.size()) && Spgr_Info[r - 1].IT_Number == n; ++r) {
        if (same_symbol_base) {
            std::string b(Row_HM(r));
            if (auto c = b.find(':'); c != std::string::npos) b.resize(c);
            if (b != base) continue;
        }
        if (Row_Suffix(r) == choice || (Row_Suffix(r).empty() && Row_Setting(r) == choice)) return r;
    }
    return -1;
}

// A text that is one number, nothing else ("227", " 48 ").
std::optional<int> Single_Number(std::string_view text) {
    const std::string_view t =
        LTCX_Text::Trimmed(text.substr(std::min(text.find_first_not_of(' '), text.size())));
    if (t.empty() || t.find(' ') != std::string_view::npos) return std::nullopt;
    double v = 0.0;
    if (!LTCX_Number_Words::Read_Real(t, v, LTCX_Number_Words::Exponents::E)) return std::nullopt;
    if (v != std::floor(v) || std::fabs(v) > 1.0e6) return std::nullopt;
    return static_cast<int>(v);
}

// Field_Text into a field that keeps its room (records are rebuilt in loops).
void Put_Field(std::string& field, std::string_view text, std::size_t width) {
    field.assign(Trimmed(text.substr(0, width)));
}

void Fill_Row_Fields(Space_Group_Type& g, int r) {
    const auto& row = Spgr_Info[r - 1];
    g.IT_Number = row.IT_Number;
    Put_Field(g.HM_Symbol, row.HM_Symbol, Widths::HM_Symbol);
    Put_Field(g.Hall_Symbol, row.Hall_Symbol, Widths::Hall_Symbol);
    Get_Laue_Str(row.Laue_Index, g.Laue_Class);
    Get_PointGroup_Str(row.PG_Index, g.Point_Group);
    Put_Field(g.Setting_Code, row.Setting_Code, Widths::Setting_Code);
    for (int i = 0; i < 3; ++i) {
        g.Asym_Unit[i][0] = row.Asu_Box[i] / 24.0f;
        g.Asym_Unit[i][1] = row.Asu_Box[i + 3] / 24.0f;
    }
}

void Fill_Lattice_Fields(Space_Group_Type& g, const Work& w) {
    g.Lattice_Type.assign(std::string_view(Lat_Ch).substr(0, 1));
    g.Lattice_Symbol = w.bravais;
    g.Num_Lattice = std::max(Nlat, 0);
    g.Latt_trans.assign(Lat_Tr.begin(), Lat_Tr.begin() + g.Num_Lattice);
    if (w.ibravl >= 1 && w.ibravl <= 8)
        Put_Field(g.Bravais_Text, Lattice_Texts[w.ibravl], Widths::Bravais_Text);
    else
        g.Bravais_Text.clear();
}

void Fill_Common(Space_Group_Type& g, const Work& w) {
    g.Centre_Code = w.centre_code;
    g.Centre_Text.assign(Centre_Texts[std::clamp(w.centre_code, 0, 2)]);
    g.Centre_Coord = w.centre_coord;
    g.Num_Ops = w.num_ops;
    g.Num_Gen = std::max(w.num_gen, 0);
}

std::string_view System_Name(int code) { return code >= 1 && code <= 7 ? Crystal_System_Names[code] : ""; }

void From_Hall(Work& w, std::string_view hall) {
    // A Hall symbol gives at most 24 operators in its reduced set.
    Get_SO_from_Hall(w, std::span(w.rot).first(24), std::span(w.tr).first(24), hall);
}

void From_Generators(Work& w, std::span<const std::string> texts, int n) {
    for (int k = 0; k < n; ++k) {
        Read_Xsym(texts[k], 1, w.rot[k], w.tr[k]);
        if (ERR_Symm) return;
    }
    w.num_ops = n;
    Get_SO_from_Gener(w, std::span(w.rot), std::span(w.tr));
}

// The tabulated special positions read as operators, once per process; a
// special position reads as a singular operator, which is not an error here.
struct Parsed_Position {
    Mat3<int> r{};
    Vec3<float> t{};
    std::string text;  // as the orbit shows it first
};
struct Parsed_Wyckoff {
    std::vector<int> first;  // by Wyckoff row (from 1): its first entry in positions
    std::vector<Parsed_Position> positions;
};
// Reached first from the builder on the calling thread (the error state it
// touches is put back), so the lazy orbits only ever read it.
const Parsed_Wyckoff& Wyckoff_Positions() {
    static const Parsed_Wyckoff parsed = [] {
        const bool err = ERR_Symm;
        const std::string mess = ERR_Symm_Mess;
        Parsed_Wyckoff out;
        const auto& info = LTCX_Symmetry_Tables::Wyckoff_Info;
        out.first.assign(info.size() + 2, 0);
        for (std::size_t row = 0; row < info.size(); ++row) {
            out.first[row + 1] = static_cast<int>(out.positions.size());
            const int n = std::min(info[row].Num_Positions, static_cast<int>(Wyckoff_Type::Max_Orbits));
            for (int k = 0; k < n; ++k) {
                Parsed_Position p;
                std::string text(info[row].Positions[k]);
                LTCX_Text::Adjust_Left(text);
                p.text = std::string(Trimmed(text));
                if (!p.text.empty()) Read_Xsym(p.text, 1, p.r, p.t);
                out.positions.push_back(std::move(p));
            }
        }
        out.first[info.size() + 1] = static_cast<int>(out.positions.size());
        ERR_Symm = err;
        ERR_Symm_Mess = mess;
        return out;
    }();
    return parsed;
}

// The whole operator list of a group from the reduced set at the start of
// ops: the inverted half (centre_code 0 or 2) and the centred copies
// (latt: the centring vectors, null vector first), total entries in all.
void Expand_Operators(std::vector<Symmetry_Operator_Type>& ops, std::size_t num_reduced, int centre_code,
                      const Vec3<float>& centre, std::span<const Vec3<float>> latt, bool fix, std::size_t total) {
    ops.resize(std::min(num_reduced, ops.size()));
    ops.reserve(total);
    if (!fix) {
        const std::size_t n = ops.size();
        if (centre_code != 1) {
            const Vec3<float> c2 = centre_code == 0 ? Vec3<float>{2 * centre[0], 2 * centre[1], 2 * centre[2]}
                                                    : Vec3<float>{0, 0, 0};
            for (std::size_t j = 0; j < n; ++j) {
                Symmetry_Operator_Type op;
                const Symmetry_Operator_Type& r = ops[j];
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) op.Rotation[a][b] = -r.Rotation[a][b];
                op.Translation = LTCX_Math_General::Modulo_Lat(Vec3<float>{
                    c2[0] - r.Translation[0], c2[1] - r.Translation[1], c2[2] - r.Translation[2]});
                ops.push_back(op);
            }
        }
        const std::size_t m = ops.size();
        for (std::size_t l = 1; l < latt.size(); ++l)
            for (std::size_t k = 0; k < m; ++k) {
                Symmetry_Operator_Type op;
                op.Rotation = ops[k].Rotation;
                const auto& t = ops[k].Translation;
                const auto& v = latt[l];
                op.Translation =
                    LTCX_Math_General::Modulo_Lat(Vec3<float>{t[0] + v[0], t[1] + v[1], t[2] + v[2]});
                ops.push_back(op);
            }
    }
    ops.resize(total);  // as many as the multiplicity says, whatever the sources gave
}

// What the texts and orbits of a built group are made from, should they be
// read: the reduced set and centring vectors (null vector first, as
// translations) as the build left them, in one block, and how the build
// expanded them; the whole list is made again only when read.
struct Group_Snapshot {
    std::vector<Symmetry_Operator_Type> items;
    std::size_t num_reduced = 0, total = 0;
    int centre_code = 1;
    Vec3<float> centre{};
    bool fix = false;
    int wyckoff_row = 0, num_orbits = 0;
    std::span<const Symmetry_Operator_Type> Centring() const { return std::span(items).subspan(num_reduced); }
    std::vector<Symmetry_Operator_Type> Ops() const {
        std::vector<Symmetry_Operator_Type> ops(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(num_reduced));
        std::vector<Vec3<float>> latt;
        for (const auto& c : Centring()) latt.push_back(c.Translation);
        Expand_Operators(ops, num_reduced, centre_code, centre, latt, fix, total);
        return ops;
    }
};

// The orbit of one Wyckoff position: images under the reduced set and the
// inverted half, one per point modulo the centring, compared as operators
// (matrix and translation modulo 1) and printed once kept.
void Expand_Wyckoff(std::span<const Symmetry_Operator_Type> ops, std::span<const Symmetry_Operator_Type> centring,
                    const Parsed_Position& position, Wyckoff_Position_Type& wp) {
    wp.Representative = position.text;
    if (position.text.empty()) return;
    const Mat3<int>& wr = position.r;
    const Vec3<float>& wt = position.t;
    struct Point {
        Mat3<int> m;
        Vec3<float> t;
        std::uint64_t key;  // the matrix packed, compared first
    };
    auto pack = [](const Mat3<int>& m) {
        std::uint64_t k = 0;
        for (const auto& row : m)
            for (int v : row) k = k * 16 + static_cast<std::uint64_t>(v + 8);
        return k;
    };
    std::array<Point, Wyckoff_Position_Type::Max_Points> pts{};
    auto frac = [](float x) { return x + 10.0f - std::floor(x + 10.0f); };
    auto same = [](const Point& a, const Point& b) {
        if (a.key != b.key) return false;
        for (int i = 0; i < 3; ++i) {
            float d = std::fabs(a.t[i] - b.t[i]);
            if (d > 1.0e-4f && std::fabs(d - 1.0f) > 1.0e-4f) return false;
        }
        return true;
    };
    wp.Num_Points = 1;
    wp.Orbit_Texts[0] = position.text;
    pts[0] = Point{wr, {frac(wt[0]), frac(wt[1]), frac(wt[2])}, pack(wr)};
    const int nl = std::max(static_cast<int>(centring.size()), 1);
    const int nrep = static_cast<int>(ops.size()) / nl;
    for (int j = 1; j < nrep && wp.Num_Points < static_cast<int>(pts.size()); ++j) {
        const auto& op = ops[j];
        Point p{};
        for (int a = 0; a < 3; ++a) {
            float t = op.Translation[a];
            for (int b = 0; b < 3; ++b) {
                int v = 0;
                for (int c = 0; c < 3; ++c) v += op.Rotation[a][c] * wr[c][b];
                p.m[a][b] = v;
                t += op.Rotation[a][b] * wt[b];
            }
            p.t[a] = frac(t);
        }
        p.key = pack(p.m);
        bool known = false;
        for (int l = 0; l < nl && !known; ++l) {
            Point q = p;
            const Vec3<float> v =
                l < static_cast<int>(centring.size()) ? centring[l].Translation : Vec3<float>{};
            for (int a = 0; a < 3; ++a) q.t[a] = frac(p.t[a] + v[a]);
            for (int k = 0; k < wp.Num_Points && !known; ++k) known = same(q, pts[k]);
        }
        if (known) continue;
        pts[wp.Num_Points] = p;
        Mat3<float> mf{};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) mf[a][b] = static_cast<float>(p.m[a][b]);
        std::string t = Get_SymSymbR(mf, p.t);
        LTCX_Text::Adjust_Left(t);
        wp.Orbit_Texts[wp.Num_Points++] = std::string(Trimmed(t));
    }
    wp.Multiplicity = wp.Num_Points * nl;
}

// The operator texts of a completed group, made when first read.
std::shared_ptr<Group_Snapshot> Set_Texts_On_Read(Space_Group_Type& g, bool fix) {
    auto snap = std::make_shared<Group_Snapshot>();
    const std::size_t nc = std::min(g.Latt_trans.size(), static_cast<std::size_t>(std::max(g.Num_Lattice, 0)));
    const std::size_t nr = std::min(g.SymOp.size(), static_cast<std::size_t>(std::max(g.Num_Ops, 0)));
    snap->items.reserve(nr + nc);
    snap->items.assign(g.SymOp.begin(), g.SymOp.begin() + static_cast<std::ptrdiff_t>(nr));
    snap->num_reduced = nr;
    snap->total = g.SymOp.size();
    snap->centre_code = g.Centre_Code;
    snap->centre = g.Centre_Coord;
    snap->fix = fix;
    for (std::size_t l = 0; l < nc; ++l) snap->items.push_back({Mat3<int>{}, g.Latt_trans[l]});
    g.SymopSymb = Built_Texts(snap, [](const void* source, std::vector<std::string>& texts) {
        const auto ops = static_cast<const Group_Snapshot*>(source)->Ops();
        texts.resize(ops.size());
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = Get_SymSymb(ops[i]);
    });
    return snap;
}

// The orbits of the special positions of Wyckoff row wrow, made when first read.
void Set_Orbits_On_Read(Space_Group_Type& g, const std::shared_ptr<Group_Snapshot>& snap, int wrow) {
    const auto& info = LTCX_Symmetry_Tables::Wyckoff_Info[wrow - 1];
    const Parsed_Wyckoff& parsed = Wyckoff_Positions();
    snap->wyckoff_row = wrow;
    snap->num_orbits = std::min({info.Num_Positions, static_cast<int>(Wyckoff_Type::Max_Orbits),
                                 parsed.first[wrow + 1] - parsed.first[wrow]});
    g.Wyckoff.Num_Orbits = snap->num_orbits;
    g.Wyckoff.Orbits = Wyckoff_Orbits(snap, [](const void* source, Wyckoff_Orbits::Positions& orbits) {
        const auto& snap = *static_cast<const Group_Snapshot*>(source);
        const Parsed_Wyckoff& parsed = Wyckoff_Positions();  // made by the build already
        orbits.resize(snap.num_orbits);
        const Parsed_Position* first = parsed.positions.data() + parsed.first[snap.wyckoff_row];
        const auto ops = snap.Ops();
        for (int k = 0; k < snap.num_orbits; ++k) Expand_Wyckoff(ops, snap.Centring(), first[k], orbits[k]);
    });
}

// The second half of the builder: operator list, texts, classes, Wyckoff
// positions and the case of the symbol.
void Complete(Space_Group_Type& g, const Work& w, std::string_view mode, int row) {
    // Hexagonal axes from the rotations of the reduced set.
    g.Is_Hexagonal = Is_Hexa(w.num_ops, std::span(w.rot).first(w.num_ops));
    Hex_Axes = g.Is_Hexagonal;

    const bool fix = mode == "FIX";
    const int nl = std::max(g.Num_Lattice, 1);
    g.Multiplicity = fix ? g.Num_Ops : (g.Centre_Code == 1 ? 1 : 2) * g.Num_Ops * nl;
    // The reduced set, then the rest made from it (the list keeps its room between builds).
    g.SymOp.clear();
    for (int k = 0; k < g.Num_Ops; ++k) g.SymOp.push_back(Symmetry_Operator_Type{w.rot[k], w.tr[k]});
    const std::size_t nc = std::min(g.Latt_trans.size(), static_cast<std::size_t>(std::max(g.Num_Lattice, 0)));
    Expand_Operators(g.SymOp, g.SymOp.size(), g.Centre_Code, g.Centre_Coord,
                     std::span<const Vec3<float>>(g.Latt_trans.data(), nc), fix,
                     static_cast<std::size_t>(std::max(g.Multiplicity, 0)));
    // Texts and orbits are made when first read; most callers want only
    // the operators.
    const auto snapshot = Set_Texts_On_Read(g, fix);

    if (row <= 0) Get_Laue_PG(g, g.Laue_Class, g.Point_Group);
    if (row <= 0) Init_Err_Symm();  // a group that is not a point group of the tables keeps blank classes
    if (g.Centre_Code == 0 && !fix && g.Multiplicity > g.Num_Ops)
        g.Centre_Text = Field_Text(
            std::string(Trimmed(g.Centre_Text)) + "  Gen(-1):" + Get_SymSymb(g.SymOp[g.Num_Ops]),
            Widths::Centre_Text);
    if (mode == "GEN") {
        Get_HallSymb_from_Gener(g);
        if (g.HM_Symbol != "Unknown") row = First_Row_HM(g.HM_Symbol);
    }
    if (Trimmed(g.HM_Symbol).empty()) return;

    // Wyckoff positions of the setting, found from the settings row whatever
    // way the group was built; without a row, from the symbol.
    int wrow = row > 0 ? Wyckoff_Row_Of_Setting(row) : 0;
    if (row <= 0) wrow = LTCX_Symmetry_Tables::Find_Wyckoff_Info(Upper(Trimmed(g.HM_Symbol)));
    if (wrow > 0) Set_Orbits_On_Read(g, snapshot, wrow);
    // Symbols are shown with lower-case letters after the lattice.
    for (std::size_t i = 1; i < g.HM_Symbol.size(); ++i)
        if (g.HM_Symbol[i] >= 'A' && g.HM_Symbol[i] <= 'Z') g.HM_Symbol[i] = static_cast<char>(g.HM_Symbol[i] + 32);
}

// The fresh values of a record, keeping the room its texts and arrays have:
// a group is built inside loops, and the Wyckoff block alone holds over a
// thousand texts.
void Reset_Record(Space_Group_Type& g) {
    g.Wyckoff.Num_Orbits = 0;
    g.Wyckoff.Orbits.clear();
    g.SymOp.clear();
    g.SymopSymb.clear();
    g.Latt_trans.clear();
    g.IT_Number = 0;
    for (std::string* t : {&g.HM_Symbol, &g.Hall_Symbol, &g.Gen_Hall_Symbol, &g.Crystal_System, &g.Laue_Class,
                           &g.Point_Group, &g.Setting_Code, &g.Setting_Text, &g.Lattice_Type,
                           &g.Lattice_Symbol, &g.Bravais_Text, &g.Centre_Text})
        t->clear();
    g.Is_Hexagonal = false;
    g.Num_Lattice = 0;
    g.Centre_Code = 0;
    g.Centre_Coord = {};
    g.Num_Ops = g.Multiplicity = g.Num_Gen = 0;
    g.Asym_Unit = {};
}

}  // namespace

int Wyckoff_Row_Of_Setting(int r) {
    static const std::vector<int> rows = [] {
        if (Spgr_Info.empty()) LTCX_Symmetry_Tables::Set_Spgr_Info();
        if (LTCX_Symmetry_Tables::Wyckoff_Info.empty()) LTCX_Symmetry_Tables::Set_Wyckoff_Info();
        const int n = static_cast<int>(Spgr_Info.size());
        std::vector<int> direct(n + 1, 0), out(n + 1, 0);
        for (int k = 1; k <= n; ++k)
            direct[k] = LTCX_Symmetry_Tables::Find_Wyckoff_Info(
                LTCX_Text::Fixed_Text(Spgr_Info[k - 1].HM_Symbol, 12));
        for (int k = 1; k <= n; ++k) {
            out[k] = direct[k];
            // Another spelling of the same setting: the rows of one number
            // with the same Hall symbol.
            for (int j = 1; j <= n && out[k] == 0; ++j)
                if (direct[j] > 0 && Spgr_Info[j - 1].IT_Number == Spgr_Info[k - 1].IT_Number &&
                    Trimmed(Spgr_Info[j - 1].Hall_Symbol) == Trimmed(Spgr_Info[k - 1].Hall_Symbol))
                    out[k] = direct[j];
        }
        return out;
    }();
    return r >= 1 && r < static_cast<int>(rows.size()) ? rows[r] : 0;
}

namespace {

// A Hall symbol with a change of basis that is more than an origin shift in
// 24ths: the group of the symbol carried into the new basis (each operator
// S becomes C S C^-1, C the map x' = m x + t), with the centring the new
// cell gains from the old cell's translations, built from those operators.
// A new cell that is not a cell of the group's lattice, or operators whose
// rotations are not integral or whose translations are not in 24ths there,
// are refused.
void Hall_In_New_Basis(const Hall_Change_Of_Basis& cb, std::string_view given, Space_Group_Type& g) {
    Space_Group_Type g0;
    Set_SpaceGroup(cb.hall, g0, {}, std::nullopt, "HAL");
    if (ERR_Symm) return;
    const std::string quoted = " of the Hall symbol " + std::string(Trimmed(given));
    using M3 = std::array<std::array<double, 3>, 3>;
    const M3& m = cb.m;
    M3 inv{};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            inv[i][j] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    const auto in_24ths = [](double x, int& n) {
        const double y = x * 24.0;
        // Float translations (2/3 stored as 0.6666667) carry their rounding: 24ths lie 1 apart.
        if (!(std::fabs(y) < 1.0e6) || std::fabs(y - std::round(y)) > 1.0e-3) return false;
        n = int(((std::lround(y) % 24) + 24) % 24);
        return true;
    };
    // Every translation of the new cell is one of the group's lattice.
    const std::size_t nl = std::min(g0.Latt_trans.size(), std::size_t(std::max(g0.Num_Lattice, 1)));
    for (int i = 0; i < 3; ++i) {
        bool lattice = false;
        std::array<int, 3> v{};
        bool whole = true;
        for (int r = 0; r < 3; ++r) whole = in_24ths(inv[r][i], v[std::size_t(r)]) && whole;
        if (whole && v == std::array<int, 3>{0, 0, 0}) lattice = true;
        for (std::size_t l = 0; whole && !lattice && l < nl; ++l) {
            std::array<int, 3> c{};
            bool exact = true;
            for (int r = 0; r < 3; ++r) exact = in_24ths(g0.Latt_trans[l][std::size_t(r)], c[std::size_t(r)]) && exact;
            lattice = exact && c == v;
        }
        if (!lattice)
            return void(Fail(" The cell of the change of basis" + quoted + " is not a cell of its lattice"));
    }
    std::vector<std::string> texts;
    const auto add = [&](const M3& r, const std::array<double, 3>& t) {
        Mat3<int> ri{};
        Vec3<float> tr{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                ri[i][j] = int(std::lround(r[i][j]));
                if (std::fabs(r[i][j] - ri[i][j]) > 1.0e-4) return false;
            }
            int n = 0;
            if (!in_24ths(t[std::size_t(i)], n)) return false;
            tr[i] = float(n) / 24.0f;
        }
        texts.push_back(Get_SymSymbI(ri, tr));
        return true;
    };
    // The generators: the reduced set, the inversion and the centring
    // operators, in the order the record keeps them.
    const int reduced = g0.Num_Ops, block = (g0.Centre_Code == 1 ? 1 : 2) * reduced;
    std::vector<int> picks;
    for (int k = 0; k < reduced; ++k) picks.push_back(k);
    if (g0.Centre_Code != 1) picks.push_back(reduced);
    for (int l = 1; l < g0.Num_Lattice; ++l) picks.push_back(l * block);
    for (const int k : picks) {
        if (k >= int(g0.SymOp.size())) break;
        const auto& op = g0.SymOp[std::size_t(k)];
        M3 mr{}, r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int q = 0; q < 3; ++q) mr[i][j] += m[i][q] * op.Rotation[q][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int q = 0; q < 3; ++q) r[i][j] += mr[i][q] * inv[q][j];
        std::array<double, 3> t{};
        for (int i = 0; i < 3; ++i) {
            t[std::size_t(i)] = cb.t[std::size_t(i)];
            for (int q = 0; q < 3; ++q)
                t[std::size_t(i)] += m[i][q] * op.Translation[q] - std::round(r[i][q]) * cb.t[std::size_t(q)];
        }
        if (!add(r, t))
            return void(Fail(" The operator " + Get_SymSymb(op) + " in the new basis" + quoted +
                             " has no integral rotation or no translation in 24ths"));
    }
    // The centring the new cell gains: the images of the old cell's
    // translations, periodic in the least common denominator of m.
    int period = 0;
    for (int d = 1; d <= 24 && period == 0; ++d) {
        bool whole = true;
        for (const auto& row : m)
            for (double x : row) whole = whole && std::fabs(x * d - std::round(x * d)) < 1.0e-9;
        if (whole) period = d;
    }
    if (period == 0) return void(Fail(" The change of basis" + quoted + " has a denominator beyond 24"));
    const M3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<std::array<int, 3>> seen{{0, 0, 0}};
    for (int a = 0; a < period; ++a)
        for (int b = 0; b < period; ++b)
            for (int c = 0; c < period; ++c) {
                std::array<double, 3> v{};
                std::array<int, 3> key{};
                for (int i = 0; i < 3; ++i) {
                    v[std::size_t(i)] = m[i][0] * a + m[i][1] * b + m[i][2] * c;
                    in_24ths(v[std::size_t(i)], key[std::size_t(i)]);
                }
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                add(identity, v);
            }
    if (int(texts.size()) > Max_Work)
        return void(Fail(" The group" + quoted + " has more than " + std::to_string(Max_Work) + " operators"));
    Set_SpaceGroup(" ", g, texts, int(texts.size()), "GEN");
    if (!ERR_Symm && Trimmed(g.Setting_Text).empty()) g.Setting_Text = "Generated from Hall symbol";
}

}  // namespace

std::string_view Symbol_Annotation(std::string_view symbol) {
    const std::size_t open = symbol.find('{');
    if (open == std::string_view::npos) return {};
    const std::size_t close = symbol.find('}', open);
    return symbol.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open + 1);
}

void Set_SpaceGroup(std::string_view symbol_text, Space_Group_Type& g, std::span<const std::string> gen_texts,
                    std::optional<int> num_gen_texts, std::string_view build_mode, bool force_hall) {
    Reset_Record(g);
    Init_Err_Symm();
    for (auto& a : g.Asym_Unit) a[1] = 1.0f;
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    LTCX_Symmetry_Tables::Set_Wyckoff_Info();

    std::string symbol(symbol_text);
    LTCX_Text::Adjust_Left(symbol);
    if (const std::string_view remark = Symbol_Annotation(symbol); !remark.empty())
        return void(Fail(" The space-group symbol '" + std::string(Trimmed(symbol)) +
                         "' carries an annotation that is not read: " + std::string(remark) +
                         " (give the symbol alone, with :H or :R for its axes, or the symmetry operators)"));
    // A Hall symbol with a change of basis: an origin shift is the Hall
    // reader's, any other change the group carried into the new basis.
    std::string cb_error;
    const auto cb = Split_Hall_Change_Of_Basis(symbol, cb_error);
    if (!cb_error.empty()) return void(Fail(cb_error));
    if (cb && !(cb->Origin_Shift_Only() && cb->Shift_24ths())) return Hall_In_New_Basis(*cb, symbol, g);
    if (cb) {
        // A shift in twelfths takes Hall's own form, which the record keeps
        // and the files write: "-P 2ybc (x,y+1/4,z)" is "-P 2ybc (0 3 0)".
        const auto v = *cb->Shift_24ths();
        if (v[0] % 2 == 0 && v[1] % 2 == 0 && v[2] % 2 == 0)
            symbol = cb->hall + " (" + std::to_string(v[0] / 2) + " " + std::to_string(v[1] / 2) + " " +
                     std::to_string(v[2] / 2) + ")";
    }
    // A symbol is read whole or refused: cutting it at 20 (or matching the
    // table on its first 12) characters would take "P 1 21/c 1 ... 1" for
    // P 1 21/c 1 and quietly drop what follows. A Hall symbol with its
    // origin shift is read whole by the Hall reader, however long.
    const auto open = symbol.find('(');
    const bool hall_shift =
        cb || (open != std::string::npos &&
               symbol.find_first_not_of("0123456789+- ", open + 1) == symbol.find(')', open));
    if (!hall_shift && LTCX_Text::Len_Trim(symbol) > 20)
        return void(Fail(" The space-group symbol is longer than 20 characters: " + std::string(Trimmed(symbol))));
    // The e symbols of the 2002 tables are read as the table's symbols of
    // the same groups.
    symbol = std::string(LTCX_Symmetry_Tables::Table_HM_Symbol(Upper(Trimmed(symbol))));
    const auto table_key = [](const std::string& s) { return s.size() <= 12 ? s : std::string(); };
    const std::string saved = symbol;
    // The part before ":" and the choice after it.
    std::string base = symbol, choice;
    bool has_choice = false;
    if (auto c = symbol.find(':'); c != std::string::npos) {
        base = std::string(LTCX_Symmetry_Tables::Table_HM_Symbol(Trimmed(symbol.substr(0, c))));
        choice = std::string(Trimmed(symbol.substr(c + 1)));
        LTCX_Text::Adjust_Left(choice);
        has_choice = true;
    }
    const bool have_gen = !gen_texts.empty();
    if (have_gen && num_gen_texts && (*num_gen_texts < 0 || *num_gen_texts > static_cast<int>(gen_texts.size())))
        return void(Fail(" The number of generator texts exceeds the texts given"));
    if (have_gen && num_gen_texts && *num_gen_texts > Max_Work)
        return void(Fail(" The group is too large: " + std::to_string(*num_gen_texts) + " operators given, at most " +
                         std::to_string(Max_Work)));

    // The mode read from build_mode, or one of the literals: a view, so that
    // the many tests on it below compare three characters, not C strings.
    std::string mode_text;
    std::string_view mode;
    int row = -1;
    std::string work = symbol;
    if (!build_mode.empty()) {
        std::string m(build_mode);
        LTCX_Text::Adjust_Left(m);
        mode_text = Upper(m.substr(0, std::min<std::size_t>(m.size(), 3)));
        mode = mode_text;
        if (mode == "HMS") {
            row = First_Row_HM(table_key(symbol));
        } else if (mode == "ITC") {
            if (const auto n = Single_Number(base)) {
                if (*n < 1 || *n > 230)
                    return void(Fail(" The number of the space group should be in the interval [1,230]"));
                row = First_Row_Number(*n);
                if (has_choice) {
                    row = Row_Of_Choice(row, choice, false);
                    if (row < 0)
                        return void(Fail(" The choice given is not a setting of the space group " + saved));
                } else if (!Row_Suffix(row).empty()) {
                    ++row;  // the default origin choice 2
                }
                work = std::to_string(*n);
            } else {
                row = First_Row_HM(table_key(saved));
                work = saved;
            }
        } else if (mode == "HAL") {
            row = First_Row_Hall(symbol);
        }
    } else if (const auto n = Single_Number(base)) {
        if (*n < 1 || *n > 230) return void(Fail(" Number of Space Group out of limits"));
        row = First_Row_Number(*n);
        if (has_choice) {
            row = Row_Of_Choice(row, choice, false);
            if (row < 0) return void(Fail(" The choice given is not a setting of the space group " + saved));
        } else if (!Row_Suffix(row).empty()) {
            ++row;  // the default origin choice 2
        }
        work = std::string(Trimmed(Spgr_Info[row - 1].Hall_Symbol));
        mode = "HAL";
    } else {
        // The symbol as given, suffix included, or its base with the choice
        // as setting code; the choice is never dropped.
        row = First_Row_HM(table_key(symbol));
        if (row < 0 && has_choice) {
            const int first = First_Row_HM(base);
            if (first > 0) {
                row = Row_Of_Choice(First_Row_Number(Spgr_Info[first - 1].IT_Number), choice, true);
                if (row < 0)
                    return void(Fail(" The choice given is not a setting of the space group " + saved));
            }
        }
        if (row > 0) {
            mode = "HMS";
            if (force_hall || has_choice) {
                mode = "HAL";
                work = std::string(Trimmed(Spgr_Info[row - 1].Hall_Symbol));
            }
            if (mode == "HMS" && (row == 211 || row == 213 || row == 215 || row == 375 || row == 429 ||
                                  row == 457 || row == 463)) {
                mode = "HAL";
                work = std::string(Trimmed(Spgr_Info[row - 1].Hall_Symbol));
            }
        } else {
            row = First_Row_Hall(symbol);
            if (row > 0)
                mode = "HAL";
            else
                mode = have_gen ? "GEN" : "HAL";
        }
    }

    Work w;
    if (mode == "FIX") {
        if (!have_gen || !num_gen_texts)
            return void(Fail(" Generators should be provided if FIX option is Used"));
        const int n = *num_gen_texts;
        for (int k = 0; k < n; ++k) {
            Read_Xsym(gen_texts[k], 1, w.rot[k], w.tr[k]);
            if (ERR_Symm) return;
        }
        w.num_ops = n;
        w.lattice_symbol = " ";
        const char given = Trimmed(symbol_text).empty() ? 'Z' : LTCX_String_Utilities::U_Case(symbol_text)[0];
        Get_SO_from_FIX(w, std::span(w.rot).first(n), std::span(w.tr).first(n), given);
        if (ERR_Symm) return;
        g.HM_Symbol = "unknown";
        g.Hall_Symbol = "unknown";
        g.Setting_Code = "Fixed";
        g.Setting_Text = "Non-Conventional (user-given operators)";
        Fill_Lattice_Fields(g, w);
        g.Centre_Code = w.centre_code;
        g.Centre_Text.assign(Centre_Texts[std::clamp(w.centre_code, 0, 2)]);
        g.Centre_Coord = w.centre_coord;
        g.Num_Ops = n;
        g.Num_Gen = std::max(n - 1, 0);
        row = -1;
    } else if (mode == "GEN") {
        if (!have_gen || !num_gen_texts)
            return void(Fail(" Generators should be provided in GEN calling Set_SpaceGroup"));
        const int n = *num_gen_texts;
        for (int k = 0; k < n; ++k) {
            bool ok = false;
            Check_Generator(gen_texts[k], ok);
            if (!ok || ERR_Symm) return;
        }
        From_Generators(w, gen_texts, n);
        if (ERR_Symm) return;
        g.HM_Symbol = "unknown";
        g.Crystal_System.assign(System_Name(w.crystal_code));
        g.Setting_Text = "Non-Conventional (user-given operators)";
        Fill_Lattice_Fields(g, w);
        Fill_Common(g, w);
        row = -1;
    } else if (mode == "HAL") {
        From_Hall(w, work);
        if (ERR_Symm) {
            if (Trimmed(ERR_Symm_Mess).empty())
                Fail("Error in the provided symbol/number of the space group");
            // The symbol named as the user wrote it, not in the capitals it is read in.
            const std::string given(Trimmed(LTCX_Text::Stripped(symbol_text)));
            for (std::size_t at = ERR_Symm_Mess.find(work); !work.empty() && Upper(given) == work && at != std::string::npos;
                 at = ERR_Symm_Mess.find(work, at + given.size()))
                ERR_Symm_Mess.replace(at, work.size(), given);
            return;
        }
        if (row > 0)
            Fill_Row_Fields(g, row);
        else if (LTCX_Text::Len_Trim(work) <= Widths::Hall_Symbol)
            g.Hall_Symbol = Field_Text(work, Widths::Hall_Symbol);
        else
            g.Hall_Symbol = "unknown";  // cut, it would name another group
        g.Crystal_System.assign(System_Name(w.crystal_code));
        g.Setting_Text = "Generated from Hall symbol";
        Fill_Lattice_Fields(g, w);
        Fill_Common(g, w);
    } else if (mode == "HMS") {
        w.centre_coord = {0, 0, 0};
        const bool through_hall = has_choice && row > 0;
        if (through_hall) {
            From_Hall(w, Trimmed(Spgr_Info[row - 1].Hall_Symbol));
        } else {
            Get_SO_from_HMS(w.crystal_code, w.centre_code, w.ibravl, w.num_ops, std::span(w.rot),
                            std::span(w.tr), w.bravais, base);
        }
        if (ERR_Symm) {
            if (Trimmed(ERR_Symm_Mess).empty())
                Fail("Error in the provided symbol/number of the space group");
            return;
        }
        if (row > 0) {
            Fill_Row_Fields(g, row);
        } else {
            g.HM_Symbol = Field_Text(symbol_text, Widths::HM_Symbol);
        }
        g.Crystal_System.assign(System_Name(w.crystal_code));
        if (through_hall) {
            g.Setting_Text = "Generated from Hall symbol";
            g.Num_Gen = std::max(w.num_gen, 0);
        } else {
            g.Setting_Text = "IT (Generated from Hermann-Mauguin symbol)";
            if (row > 0) {
                const int n = g.IT_Number;
                g.Num_Gen = n <= 2     ? 0
                            : n <= 15  ? 1
                            : n <= 74  ? 2
                            : n <= 88  ? 1
                            : n <= 142 ? 2
                            : n <= 148 ? 1
                            : n <= 167 ? 2
                            : n <= 176 ? 1
                            : n <= 194 ? 2
                                       : 3;
            }
        }
        Fill_Lattice_Fields(g, w);
        g.Centre_Code = w.centre_code;
        g.Centre_Text.assign(Centre_Texts[std::clamp(w.centre_code, 0, 2)]);
        g.Centre_Coord = w.centre_coord;
        g.Num_Ops = w.num_ops;
    } else if (mode == "ITC") {
        std::string gen;
        LTCX_Symmetry_Tables::Get_Generators(work, gen);
        if (LTCX_Symmetry_Tables::ERR_SymTables)
            return void(Fail(" Problems in SpaceGroup: " + std::string(Trimmed(work)) +
                             " => the HM symbol or the number is incorrect "));
        std::vector<std::string> pieces;
        for (std::size_t start = 0;;) {
            const std::size_t semi = gen.find(';', start);
            std::string piece =
                gen.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            LTCX_Text::Adjust_Left(piece);
            pieces.push_back(std::string(Trimmed(piece)));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        From_Generators(w, pieces, static_cast<int>(pieces.size()));
        if (ERR_Symm) return;
        // The generators are those of the standard setting: a row of another
        // setting (origin choice 1) is built from its own Hall symbol, so
        // operators and row data agree.
        if (row > 0) {
            const int gen_row = Find_Setting_Row(
                [&] {
                    std::vector<Symmetry_Operator_Type> ops(w.num_ops);
                    for (int k = 0; k < w.num_ops; ++k) ops[k] = {w.rot[k], w.tr[k]};
                    return ops;
                }(),
                w.centre_code, w.centre_coord, Lat_Ch.empty() ? 'P' : Lat_Ch[0],
                std::span<const Vec3<float>>(Lat_Tr.data(), std::max(Nlat, 0)));
            if (gen_row != row && !Same_Setting(gen_row, row)) {
                w = Work{};
                From_Hall(w, Trimmed(Spgr_Info[row - 1].Hall_Symbol));
                if (ERR_Symm) return;
            }
            Fill_Row_Fields(g, row);
            g.Setting_Text = "Generated from explicit IT generators";
        } else {
            g.HM_Symbol = Field_Text(symbol_text, Widths::HM_Symbol);
        }
        g.Crystal_System.assign(System_Name(w.crystal_code));
        Fill_Lattice_Fields(g, w);
        Fill_Common(g, w);
    } else {
        return void(Fail(" Problems in SpaceGroup"));
    }
    if (ERR_Symm) {
        if (Trimmed(ERR_Symm_Mess).empty()) Fail("Error in the provided symbol/number of the space group");
        return;
    }
    Complete(g, w, mode, row);
}

namespace {

void Cache_Key(std::string& key, std::string_view symbol_text, std::optional<int> num_gen_texts,
               std::string_view build_mode, bool force_hall) {
    key.assign(symbol_text);
    key += '\0';
    key += build_mode;
    key += '\0';
    key += force_hall ? '1' : '0';
    key += num_gen_texts ? std::to_string(*num_gen_texts) : std::string("-");
}

// The error states of the other modules a build may reach; a build that
// changes any of them is not kept, so a hit never misses a side effect.
struct Other_States {
    bool math, string, tables, math3d, rational;
    std::string math_mess, string_mess, tables_mess, math3d_mess, rational_mess;
    static Other_States Now() {
        return {LTCX_Math_General::ERR_MathGen,
                LTCX_String_Utilities::ERR_String,
                LTCX_Symmetry_Tables::ERR_SymTables,
                LTCX_Math_3D::ERR_Math3D,
                LTCX_Rational::ERR_Rational,
                LTCX_Math_General::ERR_MathGen_Mess,
                LTCX_String_Utilities::ERR_String_Mess,
                LTCX_Symmetry_Tables::ERR_SymTables_Mess,
                LTCX_Math_3D::ERR_Math3D_Mess,
                LTCX_Rational::ERR_Rational_Mess};
    }
    friend bool operator==(const Other_States&, const Other_States&) = default;
};

}  // namespace

// What a build leaves behind besides the record, restored on a hit.
struct Space_Group_Cache::Entry {
    Space_Group_Type record;
    bool err = false;
    std::string err_mess;
    std::string lat_ch;
    int inlat = 0, nlat = 0;
    std::vector<Vec3<float>> lat_tr;  // the Nlat vectors in use
    bool hex_axes = false;
};

Space_Group_Cache::Space_Group_Cache(std::size_t max_records) : max_(max_records) {}
Space_Group_Cache::~Space_Group_Cache() = default;

std::shared_ptr<const Space_Group_Type> Space_Group_Cache::Find(std::string_view symbol_text,
                                                                std::optional<int> num_gen_texts,
                                                                std::string_view build_mode, bool force_hall) const {
    std::string key;
    Cache_Key(key, symbol_text, num_gen_texts, build_mode, force_hall);
    std::shared_lock read(lock_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    return std::shared_ptr<const Space_Group_Type>(it->second, &it->second->record);
}

void Space_Group_Cache::Set_SpaceGroup(std::string_view symbol_text, Space_Group_Type& g,
                                       std::optional<int> num_gen_texts, std::string_view build_mode,
                                       bool force_hall) {
    std::string key;
    Cache_Key(key, symbol_text, num_gen_texts, build_mode, force_hall);
    std::shared_ptr<const Entry> hit;
    {
        std::shared_lock read(lock_);
        if (const auto it = entries_.find(key); it != entries_.end()) hit = it->second;
    }
    if (hit) {
        g = hit->record;  // the texts and orbits are shared until written
        ERR_Symm = hit->err;
        ERR_Symm_Mess = hit->err_mess;
        Lat_Ch = hit->lat_ch;
        Inlat = hit->inlat;
        Nlat = hit->nlat;
        std::copy(hit->lat_tr.begin(), hit->lat_tr.end(), Lat_Tr.begin());
        Hex_Axes = hit->hex_axes;
        return;
    }
    const Other_States before = Other_States::Now();
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol_text, g, {}, num_gen_texts, build_mode, force_hall);
    if (ERR_Symm || !(Other_States::Now() == before)) return;
    auto entry = std::make_shared<Entry>();
    entry->record = g;
    entry->err = ERR_Symm;
    entry->err_mess = ERR_Symm_Mess;
    entry->lat_ch = Lat_Ch;
    entry->inlat = Inlat;
    entry->nlat = Nlat;
    entry->lat_tr.assign(Lat_Tr.begin(), Lat_Tr.begin() + std::clamp(Nlat, 0, Max_Lattice_Vectors));
    entry->hex_axes = Hex_Axes;
    std::unique_lock write(lock_);
    if (entries_.size() < max_) entries_.emplace(std::move(key), std::move(entry));
}

bool Symbol_Builds_Group(std::string_view symbol, const Space_Group_Type& g) {
    if (LTCX_Text::Trimmed(symbol).empty()) return false;
    Space_Group_Type h;
    Set_SpaceGroup(symbol, h);
    const bool same = !ERR_Symm && Same_Group_Operators(h, g);
    Init_Err_Symm();
    return same;
}

bool Same_Group_Operators(const Space_Group_Type& a, const Space_Group_Type& b) {
    if (a.Multiplicity != b.Multiplicity) return false;
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(a.Multiplicity, 0)), a.SymOp.size());
    const std::size_t m = std::min<std::size_t>(std::size_t(std::max(b.Multiplicity, 0)), b.SymOp.size());
    if (n != m) return false;
    for (std::size_t i = 0; i < n; ++i) {
        bool found = false;
        for (std::size_t j = 0; j < m && !found; ++j) {
            if (!(a.SymOp[i].Rotation == b.SymOp[j].Rotation)) continue;
            found = true;
            for (int k = 0; k < 3 && found; ++k) {
                const float d = a.SymOp[i].Translation[std::size_t(k)] - b.SymOp[j].Translation[std::size_t(k)];
                found = std::fabs(d - std::round(d)) < 1.0e-3f;
            }
        }
        if (!found) return false;
    }
    return true;
}

void Latsym_Of_Group(std::string_view symbol) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    const bool built = !ERR_Symm && !Trimmed(g.Lattice_Type).empty() && Trimmed(g.Lattice_Type) != "Z";
    Init_Err_Symm();
    Latsym(built ? std::string_view(g.Lattice_Type) : symbol);
}

std::string HM_With_Setting(const Space_Group_Type& g) {
    const std::string hm(LTCX_Text::Stripped(g.HM_Symbol)), code(LTCX_Text::Stripped(g.Setting_Code));
    if (hm.empty() || hm.find(':') != std::string::npos) return {};
    if (code != "1" && code != "2" && code != "H") return {};
    return hm + ":" + code;
}

}  // namespace LTCX_Crystallographic_Symmetry
