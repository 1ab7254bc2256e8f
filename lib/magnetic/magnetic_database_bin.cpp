// The binary copy of the magnetic database: the values of the text file in
// their order, integers as 32-bit little-endian, texts blank-padded to their
// widths, no header. Having no header, a foreign file is recognised by what
// it must hold: the point operators numbered 1, 2, ..., every count within
// its limit, types 1 to 4, and nothing after group 1651.
#include "magnetic/magnetic_database_walk.hpp"

namespace LTCX_Magnetic_Database {

namespace {

// Appends to a string owned by the caller, which must outlive the writer.
class Byte_Writer {
  public:
    explicit Byte_Writer(std::string& out) : out_(out) {}
    // Shifting the unsigned value fixes the byte order on every machine and is well defined for
    // negative numbers: 258 becomes 02 01 00 00 and -2 becomes fe ff ff ff.
    void Int(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff),
                           char((u >> 24) & 0xff)};
        out_.append(b, 4);
    }
    template <std::size_t N>
    void Ints(const std::array<std::int32_t, N>& v) {
        for (std::int32_t x : v) Int(x);
    }
    // A text longer than its field is cut and a shorter one filled up, since a field of any other
    // length would shift everything after it.
    void Text(std::string_view s, std::size_t width) {
        const std::size_t n = s.size() < width ? s.size() : width;
        out_.append(s.substr(0, n));
        out_.append(width - n, ' ');
    }

  private:
    std::string& out_;
};

// The running number is written in front of each operator because the reader uses it to recognise
// a foreign file.
void Write_Point_Operators(Byte_Writer& out, const MagDB_Point_Operator* ops, int count) {
    for (int p = 1; p <= count; ++p) {
        out.Int(p);
        out.Text(ops[p - 1].Label, MagDB_Rot_Label_Len);
        out.Text(ops[p - 1].Text, MagDB_Rot_Text_Len);
        out.Ints(ops[p - 1].Mat);
    }
}

// Each count stands before its records, and the First_ offsets are not written because they belong
// to the store's layout. Nothing in the stream is tagged, so the order of these calls is the file
// format.
void Write_Description(Byte_Writer& out, const MagDB_Store& store, const MagDB_Description& d) {
    out.Int(static_cast<std::int32_t>(d.Op_Count));
    for (std::uint32_t k = 0; k < d.Op_Count; ++k) {
        const MagDB_Operator& op = store.Operators[d.First_Op + k];
        out.Int(op.Rot);
        out.Ints(op.Trans);
        out.Int(op.Den);
        out.Int(op.Time);
    }
    out.Int(static_cast<std::int32_t>(d.Lat_Count));
    for (std::uint32_t k = 0; k < d.Lat_Count; ++k) {
        out.Ints(store.Lattice[d.First_Lat + k].Vec);
        out.Int(store.Lattice[d.First_Lat + k].Den);
    }
    out.Int(static_cast<std::int32_t>(d.Site_Count));
    for (std::uint32_t s = 0; s < d.Site_Count; ++s) {
        const MagDB_Site& site = store.Sites[d.First_Site + s];
        out.Int(static_cast<std::int32_t>(site.Pos_Count));
        out.Int(site.Mult);
        // A single byte, so the integers after it do not lie on multiples of four.
        out.Text(std::string_view(&site.Letter, 1), 1);
        for (std::uint32_t q = 0; q < site.Pos_Count; ++q) {
            const MagDB_Position& pos = store.Positions[site.First_Pos + q];
            out.Ints(pos.Trans);
            out.Int(pos.Den);
            // Positions may share a matrix in the store, but here each one gets its two in full:
            // 12 + 4 + 36 + 36 = 88 bytes a position.
            out.Ints(store.Matrices[pos.Xyz]);
            out.Ints(store.Matrices[pos.Mom]);
        }
    }
}

// The input side that Walk::Database is run with. Its reading calls return false on failure and
// leave the reason in Error(). The bytes, the name and the context are views, so their texts must
// outlive the reader.
class Byte_Reader {
  public:
    Byte_Reader(std::string_view bytes, std::string_view name) : bytes_(bytes), name_(name) {}

    bool Begin() { return true; }  // no lines in a byte stream
    bool Int(std::int32_t& v, std::string_view) {
        // The subtraction cannot wrap, because at_ moves forward only after such a check has
        // passed.
        if (bytes_.size() - at_ < 4) return Fail_End();
        std::uint32_t u = 0;
        // Built from the highest byte down. The cast to unsigned char keeps a byte above 127 from
        // spreading its sign over the others.
        for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
        v = static_cast<std::int32_t>(u);
        at_ += 4;
        return true;
    }
    bool Text(std::string& s, std::size_t width, std::string_view) {
        if (bytes_.size() - at_ < width) return Fail_End();
        s.assign(bytes_.substr(at_, width));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        // Advances by the full field width, not by the length left after the padding was stripped.
        at_ += width;
        return true;
    }
    // Called when operator p carries another number, the earliest sign that the file is something
    // else.
    bool Misnumbered(int p, std::int32_t number, bool hexagonal) {
        return Fail(std::string(hexagonal ? "hexagonal" : "non-hexagonal") + " point operator " +
                    std::to_string(p) + " is numbered " + std::to_string(number));
    }
    // Always false, so a caller can return it directly. The byte given is where reading stands,
    // behind the values already taken.
    bool Fail(const std::string& what) {
        error_ = std::string(name_) + ": " + what + " (" + std::string(context_) + ", byte " +
                 std::to_string(at_) + "); not a magnetic database binary, or a damaged one";
        return false;
    }
    bool At_End() const { return at_ == bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - at_; }
    void Context(std::string_view context) { context_ = context; }
    const std::string& Error() const { return error_; }

  private:
    bool Fail_End() {
        // Gives the file's length as the position, since that is where the bytes ran out.
        error_ = std::string(name_) + ": the file ends early (" + std::string(context_) + ", byte " +
                 std::to_string(bytes_.size()) + ")";
        return false;
    }
    std::string_view bytes_, name_;
    std::size_t at_ = 0;
    std::string_view context_ = "in the point operators";
    std::string error_;
};

}  // namespace

std::string Magnetic_Binary_Bytes(const MagDB_Store& store) {
    std::string bytes;
    // An estimate that saves regrowth: 88 bytes a position and 24 an operator are exact, the rest
    // is rounded. A wrong value would cost time, not correctness.
    bytes.reserve(store.Positions.size() * 88 + store.Operators.size() * 24 + store.Groups.size() * 200 +
                  4096);
    Byte_Writer out(bytes);
    Write_Point_Operators(out, store.Rot.data(), MagDB_Num_Rot);
    Write_Point_Operators(out, store.HexRot.data(), MagDB_Num_HexRot);
    for (const MagDB_Group& g : store.Groups) {
        out.Ints(g.BNS_Number_Parts);
        out.Text(g.BNS_Number, MagDB_Number_Len);
        out.Text(g.BNS_Symbol, MagDB_Symbol_Len);
        out.Ints(g.OG_Number_Parts);
        out.Text(g.OG_Number, MagDB_Number_Len);
        out.Text(g.OG_Symbol, MagDB_Symbol_Len);
        out.Int(g.Group_Type);
        // The type has been written just before, so a reader knows whether the transformation and
        // the OG block follow.
        if (g.Group_Type == 4) {
            out.Ints(g.BNS_OG_Rot);
            out.Ints(g.BNS_OG_Origin);
            out.Int(g.BNS_OG_Origin_Den);
        }
        Write_Description(out, store, g.BNS);
        if (g.Group_Type == 4) Write_Description(out, store, g.OG);
    }
    return bytes;
}

// The store may be used only when this returns true; error is set only when it returns false.
bool Parse_Magnetic_Binary(std::string_view bytes, std::string_view name, MagDB_Store& store,
                           std::string& error) {
    Byte_Reader in(bytes, name);
    // 88 bytes a position and a share of its site and group.
    bool ok = Walk::Database(in, store, bytes.size(), 90);
    // With no header or length in the file, leftover bytes are the last sign of a wrong one, so a
    // complete walk alone is not enough.
    if (ok && !in.At_End()) {
        in.Context("after group 1651");
        ok = in.Fail(std::to_string(in.Left()) + " bytes follow the last group");
    }
    if (!ok) error = in.Error();
    return ok;
}

}  // namespace LTCX_Magnetic_Database
