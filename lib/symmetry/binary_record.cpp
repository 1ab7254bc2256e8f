/*
 * Saves a space group as one untagged binary record and restores it field by field. Writing first
 * checks the counts and rotation entries, then gathers all bytes in a Writer and hands them to the
 * stream in one call. Reading pulls the same fields through a Reader and checks each count before
 * using it as a loop bound. Since nothing in the stream identifies a field, the order and widths
 * in both functions must change together. Refusals on either side go through ERR_Symm.
 */
#include "symmetry/binary_record.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "math/fixed_text.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

namespace W = Widths;
// More operators than any group the library builds (384 user-fixed ones).
constexpr int Max_Record_Operators = 384;
constexpr std::size_t Orbit_Text_Width = Wyckoff_Position_Type::Text_Width;

// The record is assembled in memory and written in one piece, so that a
// refused record leaves nothing in the stream.
class Writer {
  public:
    // Shifting yields the lowest byte first on a host of either byte order: 258 becomes 02 01 00
    // 00. The unsigned copy keeps the shifts and masks free of the sign.
    void Int(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes_.push_back(static_cast<char>((u >> (8 * b)) & 0xFFu));
    }
    // Stores the bit pattern, not a converted number: 1.0f is 0x3F800000 and goes out as 00 00 80
    // 3F.
    void Real(float v) { Int(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
    void Logical(bool v) { Int(v ? -1 : 0); }
    void Text(std::string_view s, std::size_t width) { bytes_ += LTCX_Text::Fixed_Text(s, width); }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Mirrors Writer on the input side. Each method returns false when the stream cannot deliver the
// whole field and then leaves its output argument unchanged. It holds only a reference, so the
// stream must outlive it.
class Reader {
  public:
    explicit Reader(std::istream& in) : in_(in) {}
    bool Int(int& v) {
        unsigned char b[4];
        if (!in_.read(reinterpret_cast<char*>(b), 4)) return false;
        // The bytes are unsigned so that one such as 0xFF is not sign-extended and does not spill
        // into the higher bytes when combined.
        const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                std::uint32_t(b[3]) << 24;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool Real(float& v) {
        int i = 0;
        if (!Int(i)) return false;
        v = std::bit_cast<float>(static_cast<std::uint32_t>(i));
        return true;
    }
    bool Logical(bool& v) {
        int i = 0;
        if (!Int(i)) return false;
        // Only the lowest bit counts: -1 and 1 read as true, 0 and 2 as false.
        v = (i & 1) != 0;
        return true;
    }
    // A text field without its trailing padding; NUL bytes (older files
    // padded the representative with them) count as blanks.
    bool Text(std::string& s, std::size_t width) {
        std::string buffer(width, ' ');
        if (!in_.read(buffer.data(), static_cast<std::streamsize>(width))) return false;
        std::replace(buffer.begin(), buffer.end(), '\0', ' ');
        s = std::string(LTCX_Text::Trimmed(buffer));
        return true;
    }

  private:
    std::istream& in_;
};

// Counts and codes of a record that no reader of it could use; null when
// they are sound. The writer and the reader apply the same rules.
const char* Header_Fault(const Space_Group_Type& g) {
    if (g.Num_Lattice < 0 || g.Num_Lattice > Max_Lattice_Vectors) return "wrong number of centring vectors";
    if (g.Centre_Code < 0 || g.Centre_Code > 2) return "centre code outside 0 to 2";
    if (g.Multiplicity < 0 || g.Multiplicity > Max_Record_Operators) return "wrong multiplicity";
    // The builder keeps Multiplicity = Num_Ops for user-fixed operators and
    // Num_Ops times the centring vectors (times 2 with an inversion)
    // otherwise; any other pair would send readers of SymOp past its end.
    const long long expanded =
        (long long)g.Num_Ops * std::max(g.Num_Lattice, 1) * (g.Centre_Code == 1 ? 1 : 2);
    // Example: 4 operators, 2 centring vectors and Centre_Code 1 expand to 4 * 2 * 2 = 16, so a
    // Multiplicity of 16 passes, as does 4, the unexpanded form, while 8 is refused. A Num_Lattice
    // of 0 counts as one vector. The product is formed in long long because Num_Ops may come
    // straight from a stream and has no upper bound until this test.
    if (g.Num_Ops < 0 || g.Num_Ops > g.Multiplicity || (g.Multiplicity != g.Num_Ops && g.Multiplicity != expanded))
        return "the number of operators does not agree with the multiplicity";
    if (g.Num_Gen < 0 || g.Num_Gen > Max_Record_Operators) return "wrong number of generators";
    return nullptr;
}

constexpr const char* Entry_Fault = "rotation entry beyond any symmetry operator";

// Always returns false, so the writer can report and leave in one statement; the reader discards
// the value and reports through ok.
bool Refuse(std::string_view why) {
    LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess,
                          std::string(" Binary space-group record: ") + std::string(why));
    return false;
}

}  // namespace

// All checks come before the first byte is gathered, and the array sizes are tested before the
// loops that index those arrays. False has two sources: a refusal, which sets ERR_Symm, and a
// failed stream, which does not.
bool Write_Bin_SpaceGroup(const Space_Group_Type& g, std::ostream& out) {
    Init_Err_Symm();
    // The size must match exactly, since the writing loop runs over the vector itself while the
    // reader expects Num_Lattice entries. SymOp and SymopSymb may be longer than Multiplicity;
    // their surplus is not written.
    if (g.Num_Lattice < 0 || static_cast<std::size_t>(g.Num_Lattice) != g.Latt_trans.size())
        return Refuse("Latt_trans does not hold Num_Lattice vectors");
    if (g.Multiplicity < 0 || g.SymOp.size() < static_cast<std::size_t>(g.Multiplicity) ||
        g.SymopSymb.size() < static_cast<std::size_t>(g.Multiplicity))
        return Refuse("fewer operators than the multiplicity");
    if (const char* fault = Header_Fault(g)) return Refuse(fault);
    for (int k = 0; k < g.Multiplicity; ++k)
        if (!Within_Rotation_Bound(g.SymOp[k].Rotation)) return Refuse(Entry_Fault);
    // Header_Fault does not cover the orbits, so their counts are bounded here before they index
    // Orbits and Orbit_Texts.
    if (g.Wyckoff.Num_Orbits < 0 || g.Wyckoff.Num_Orbits > static_cast<int>(Wyckoff_Type::Max_Orbits))
        return Refuse("wrong number of Wyckoff orbits");
    for (int k = 0; k < g.Wyckoff.Num_Orbits; ++k) {
        const int p = g.Wyckoff.Orbits[k].Num_Points;
        if (p < 0 || p > static_cast<int>(Wyckoff_Position_Type::Max_Points))
            return Refuse("wrong number of points in a Wyckoff orbit");
    }

    Writer w;
    w.Int(g.IT_Number);
    w.Text(g.HM_Symbol, W::HM_Symbol);
    w.Text(g.Hall_Symbol, W::Hall_Symbol);
    w.Text(g.Crystal_System, W::Crystal_System);
    w.Text(g.Laue_Class, W::Laue_Class);
    w.Text(g.Point_Group, W::Point_Group);
    w.Text(g.Setting_Code, W::Setting_Code);
    w.Text(g.Setting_Text, W::Setting_Text);
    w.Logical(g.Is_Hexagonal);
    w.Text(g.Lattice_Type, W::Lattice_Type);
    w.Text(g.Lattice_Symbol, W::Lattice_Symbol);
    w.Int(g.Num_Lattice);
    for (const auto& v : g.Latt_trans)
        for (float x : v) w.Real(x);
    w.Text(g.Bravais_Text, W::Bravais_Text);
    w.Text(g.Centre_Text, W::Centre_Text);
    w.Int(g.Centre_Code);
    for (float x : g.Centre_Coord) w.Real(x);
    w.Int(g.Num_Ops);
    w.Int(g.Multiplicity);
    w.Int(g.Num_Gen);
    for (int k = 0; k < g.Multiplicity; ++k) {
        const auto& op = g.SymOp[k];
        // The row index runs fastest, giving [0][0], [1][0], [2][0], [0][1] and so on. Swapping
        // the loops on one side only would transpose every rotation.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) w.Int(op.Rotation[i][j]);
        for (float x : op.Translation) w.Real(x);
        w.Text(g.SymopSymb[k], W::SymopSymb);
    }
    for (int i = 0; i < 3; ++i) w.Real(g.Asym_Unit[i][0]);
    for (int i = 0; i < 3; ++i) w.Real(g.Asym_Unit[i][1]);
    w.Int(g.Wyckoff.Num_Orbits);
    for (int k = 0; k < g.Wyckoff.Num_Orbits; ++k) {
        const auto& orbit = g.Wyckoff.Orbits[k];
        w.Int(orbit.Num_Points);
        w.Text(orbit.Representative, Orbit_Text_Width);
        for (int p = 0; p < orbit.Num_Points; ++p) w.Text(orbit.Orbit_Texts[p], Orbit_Text_Width);
    }
    out.write(w.Bytes().data(), static_cast<std::streamsize>(w.Bytes().size()));
    // Also false when the stream had already failed before the call.
    return static_cast<bool>(out);
}

// Starts from a reset group, because lattice vectors and operators are appended below. ok stays
// false until the last statement, so every early return reports failure. The stream is not rewound
// after a failure.
void Read_Bin_SpaceGroup(Space_Group_Type& g, std::istream& in, bool& ok) {
    Init_Err_Symm();
    Init_Space_Group(g);
    ok = false;
    Reader r(in);
    auto ended = [] { return Refuse("the stream ends or fails inside the record"); };

    // The || chain reads strictly from left to right and stops at the first failure, so this
    // sequence must match the writer's.
    if (!r.Int(g.IT_Number) || !r.Text(g.HM_Symbol, W::HM_Symbol) || !r.Text(g.Hall_Symbol, W::Hall_Symbol) ||
        !r.Text(g.Crystal_System, W::Crystal_System) || !r.Text(g.Laue_Class, W::Laue_Class) ||
        !r.Text(g.Point_Group, W::Point_Group) || !r.Text(g.Setting_Code, W::Setting_Code) ||
        !r.Text(g.Setting_Text, W::Setting_Text) || !r.Logical(g.Is_Hexagonal) ||
        !r.Text(g.Lattice_Type, W::Lattice_Type) || !r.Text(g.Lattice_Symbol, W::Lattice_Symbol) ||
        !r.Int(g.Num_Lattice)) {
        ended();
        return;
    }
    // Tested ahead of Header_Fault, which needs counts that lie after the vectors in the stream,
    // whereas the loop below needs this bound now.
    if (g.Num_Lattice < 0 || g.Num_Lattice > Max_Lattice_Vectors) {
        Refuse("wrong number of centring vectors");
        return;
    }
    // Vectors are appended as they arrive, so a corrupt count cannot
    // allocate beyond what the stream really holds.
    for (int k = 0; k < g.Num_Lattice; ++k) {
        Vec3<float> v{};
        if (!r.Real(v[0]) || !r.Real(v[1]) || !r.Real(v[2])) {
            ended();
            return;
        }
        g.Latt_trans.push_back(v);
    }
    if (!r.Text(g.Bravais_Text, W::Bravais_Text) || !r.Text(g.Centre_Text, W::Centre_Text) ||
        !r.Int(g.Centre_Code) || !r.Real(g.Centre_Coord[0]) || !r.Real(g.Centre_Coord[1]) ||
        !r.Real(g.Centre_Coord[2]) || !r.Int(g.Num_Ops) || !r.Int(g.Multiplicity) || !r.Int(g.Num_Gen)) {
        ended();
        return;
    }
    // Has to run before the operator loop, which takes Multiplicity as its bound.
    if (const char* fault = Header_Fault(g)) {
        Refuse(fault);
        return;
    }
    for (int k = 0; k < g.Multiplicity; ++k) {
        Symmetry_Operator_Type op;
        std::string text;
        bool read = true;
        // Testing read in both loop conditions stops at the first failure, so a later assignment
        // cannot hide it.
        for (int j = 0; j < 3 && read; ++j)
            for (int i = 0; i < 3 && read; ++i) read = r.Int(op.Rotation[i][j]);
        for (int i = 0; i < 3 && read; ++i) read = r.Real(op.Translation[i]);
        if (!read || !r.Text(text, W::SymopSymb)) {
            ended();
            return;
        }
        if (!Within_Rotation_Bound(op.Rotation)) {
            Refuse(Entry_Fault);
            return;
        }
        // Operator and text are appended together, only after both were read and the rotation
        // passed, so the two vectors keep equal lengths even when a later operator fails.
        g.SymOp.push_back(op);
        g.SymopSymb.push_back(std::move(text));
    }
    // The cast to void in these returns drops the bool from ended(), as this function returns
    // nothing.
    for (int i = 0; i < 3; ++i)
        if (!r.Real(g.Asym_Unit[i][0])) return void(ended());
    for (int i = 0; i < 3; ++i)
        if (!r.Real(g.Asym_Unit[i][1])) return void(ended());
    int num_orbits = 0;
    if (!r.Int(num_orbits)) return void(ended());
    if (num_orbits < 0 || num_orbits > static_cast<int>(Wyckoff_Type::Max_Orbits)) {
        Refuse("wrong number of Wyckoff orbits");
        return;
    }
    // Set before the orbits are read, so after a failure in the loop it can exceed the number of
    // orbits filled; callers should test ok first.
    g.Wyckoff.Num_Orbits = num_orbits;
    for (int k = 0; k < num_orbits; ++k) {
        auto& orbit = g.Wyckoff.Orbits[k];
        int points = 0;
        if (!r.Int(points)) return void(ended());
        if (points < 0 || points > static_cast<int>(Wyckoff_Position_Type::Max_Points)) {
            Refuse("wrong number of points in a Wyckoff orbit");
            return;
        }
        orbit.Num_Points = points;
        // Example: 4 stored points with 2 centring vectors give a multiplicity of 8.
        orbit.Multiplicity = points * g.Num_Lattice;
        if (!r.Text(orbit.Representative, Orbit_Text_Width)) return void(ended());
        for (int p = 0; p < points; ++p)
            if (!r.Text(orbit.Orbit_Texts[p], Orbit_Text_Width)) return void(ended());
    }
    // Reached only when the whole record was consumed, which leaves the stream at the item that
    // follows it.
    ok = true;
}

}  // namespace LTCX_Crystallographic_Symmetry
