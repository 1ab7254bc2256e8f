// Reader of magnetic_data.txt into a MagDB_Store.
//
// The file is read in steps: each step starts on a fresh line, takes the
// values it needs (continuing over further lines) and drops the rest of its
// last line. Values are separated by blanks or one comma; texts may be
// quoted with ' or " (a doubled quote stands for itself). Every count is
// checked against its limit before anything it counts is read, so a broken
// file is reported with its line, never read past the limits.
#include <charconv>
#include <limits>

#include "magnetic/magnetic_database_store.hpp"

namespace LTCX_Magnetic_Database {

namespace {

class Step_Reader {
public:
    Step_Reader(std::string_view text, std::string_view name) : text_(text), name_(name) {}

    // Starts a step on the next line; false at the end of the file.
    bool Begin() {
        if (!Next_Line()) return Fail_End();
        comma_ = false;
        started_ = false;
        return true;
    }

    bool Int(std::int32_t& value, std::string_view what) {
        std::string_view token;
        if (!Token(token, what)) return false;
        const char* first = token.data();
        const char* last = first + token.size();
        if (first != last && *first == '+') ++first;
        long long v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (first == last || ec != std::errc() || end != last || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            return Fail("An integer was expected for " + std::string(what) + ", found \"" +
                        std::string(token.substr(0, 40)) + "\"");
        value = static_cast<std::int32_t>(v);
        return true;
    }

    bool Ints(std::int32_t* values, int n, std::string_view what) {
        for (int i = 0; i < n; ++i)
            if (!Int(values[i], what)) return false;
        return true;
    }

    // A text cut to `width` and kept without trailing blanks.
    bool Text(std::string& value, std::size_t width, std::string_view what) {
        if (!Skip_Separators(what)) return false;
        value.clear();
        const char quote = line_[col_];
        if (quote == '\'' || quote == '"') {
            ++col_;
            for (;;) {
                if (col_ >= line_.size()) return Fail("Unbalanced quote in " + std::string(what));
                const char c = line_[col_++];
                if (c == quote) {
                    if (col_ < line_.size() && line_[col_] == quote) {
                        ++col_;
                    } else {
                        break;
                    }
                }
                value += c;
            }
            if (col_ < line_.size() && !Separator(line_[col_]))
                return Fail("A separator was expected after " + std::string(what));
        } else {
            const std::size_t start = col_;
            while (col_ < line_.size() && !Separator(line_[col_])) ++col_;
            value.assign(line_.substr(start, col_ - start));
        }
        if (value.size() > width) value.resize(width);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return true;
    }

    bool Fail(const std::string& what) {
        error_ = what + ", " + std::string(context_) + ", at line " + std::to_string(line_no_) + " of " +
                 std::string(name_);
        return false;
    }
    bool Fail_Exact(std::string_view message) {
        error_ = message;
        return false;
    }
    const std::string& Error() const { return error_; }
    void Context(std::string_view context) { context_ = context; }

private:
    static bool Separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

    bool Next_Line() {
        if (next_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', next_);
        if (end == std::string_view::npos) end = text_.size();
        line_ = text_.substr(next_, end - next_);
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        next_ = end + 1;
        col_ = 0;
        ++line_no_;
        return true;
    }

    bool Fail_End() {
        error_ = "The file ends early, " + std::string(context_) + ", after line " + std::to_string(line_no_) +
                 " of " + std::string(name_);
        return false;
    }

    // Moves to the start of the next value, over further lines if needed.
    bool Skip_Separators(std::string_view what) {
        for (;;) {
            while (col_ < line_.size() && (line_[col_] == ' ' || line_[col_] == '\t')) ++col_;
            if (col_ >= line_.size()) {
                if (!Next_Line()) return Fail_End();
                continue;
            }
            if (line_[col_] != ',') break;
            // One comma separates two values; a second one (or one before the
            // first value of a step) would stand for an empty value.
            if (comma_ || !started_) return Fail("Empty value for " + std::string(what));
            comma_ = true;
            ++col_;
        }
        comma_ = false;
        started_ = true;
        return true;
    }

    bool Token(std::string_view& token, std::string_view what) {
        if (!Skip_Separators(what)) return false;
        const std::size_t start = col_;
        while (col_ < line_.size() && !Separator(line_[col_])) ++col_;
        token = line_.substr(start, col_ - start);
        return true;
    }

    std::string_view text_, name_, line_;
    std::size_t next_ = 0, col_ = 0;
    long line_no_ = 0;
    bool comma_ = false, started_ = false;
    std::string error_;
    std::string_view context_ = "in the point operators";
};

bool Check_Count(Step_Reader& in, std::int32_t n, int limit, std::string_view what) {
    if (n < 0 || n > limit)
        return in.Fail(std::string(what) + " " + std::to_string(n) + " is not within 0 to " + std::to_string(limit));
    return true;
}

bool Check_Den(Step_Reader& in, std::int32_t den, std::string_view what) {
    return den != 0 || in.Fail("Zero denominator of " + std::string(what));
}

bool Read_Point_Operators(Step_Reader& in, MagDB_Point_Operator* ops, int count, const char* numbering) {
    for (int p = 1; p <= count; ++p) {
        MagDB_Point_Operator& op = ops[p - 1];
        std::int32_t number = 0;
        if (!in.Begin() || !in.Int(number, "the point-operator number") ||
            !in.Text(op.Label, MagDB_Rot_Label_Len, "the point-operator label") ||
            !in.Text(op.Text, MagDB_Rot_Text_Len, "the point-operator text") ||
            !in.Ints(op.Mat.data(), 9, "the point-operator matrix"))
            return false;
        if (number != p) return in.Fail_Exact(numbering);
    }
    return true;
}

bool Read_Description(Step_Reader& in, MagDB_Store& store, MagDB_Description& d) {
    std::int32_t n = 0;
    if (!in.Begin() || !in.Int(n, "the operator count") || !Check_Count(in, n, MagDB_Max_Ops, "Operator count"))
        return false;
    d.First_Op = static_cast<std::uint32_t>(store.Operators.size());
    d.Op_Count = static_cast<std::uint32_t>(n);
    if (!in.Begin()) return false;  // a zero count still takes its line
    for (int k = 0; k < n; ++k) {
        MagDB_Operator op;
        if (!in.Int(op.Rot, "an operator") || !in.Ints(op.Trans.data(), 3, "an operator") ||
            !in.Int(op.Den, "an operator") || !in.Int(op.Time, "an operator") ||
            !Check_Den(in, op.Den, "an operator"))
            return false;
        store.Operators.push_back(op);
    }

    if (!in.Begin() || !in.Int(n, "the lattice-vector count") ||
        !Check_Count(in, n, MagDB_Max_Lat, "Lattice-vector count"))
        return false;
    d.First_Lat = static_cast<std::uint32_t>(store.Lattice.size());
    d.Lat_Count = static_cast<std::uint32_t>(n);
    if (!in.Begin()) return false;
    for (int k = 0; k < n; ++k) {
        MagDB_Lattice_Vector v;
        if (!in.Ints(v.Vec.data(), 3, "a lattice vector") || !in.Int(v.Den, "a lattice vector") ||
            !Check_Den(in, v.Den, "a lattice vector"))
            return false;
        store.Lattice.push_back(v);
    }

    if (!in.Begin() || !in.Int(n, "the site count") || !Check_Count(in, n, MagDB_Max_Sites, "Site count"))
        return false;
    d.First_Site = static_cast<std::uint32_t>(store.Sites.size());
    d.Site_Count = static_cast<std::uint32_t>(n);
    for (int s = 0; s < n; ++s) {
        MagDB_Site site;
        std::int32_t m = 0;
        std::string letter;
        if (!in.Begin() || !in.Int(m, "the position count of a site") ||
            !Check_Count(in, m, MagDB_Max_Pos, "Position count") || !in.Int(site.Mult, "a site multiplicity") ||
            !in.Text(letter, 1, "a Wyckoff letter"))
            return false;
        site.Letter = letter.empty() ? ' ' : letter[0];
        site.First_Pos = static_cast<std::uint32_t>(store.Positions.size());
        site.Pos_Count = static_cast<std::uint32_t>(m);
        for (int q = 0; q < m; ++q) {
            MagDB_Position pos;
            if (!in.Begin() || !in.Ints(pos.Trans.data(), 3, "a position") || !in.Int(pos.Den, "a position") ||
                !in.Ints(pos.Xyz.data(), 9, "a position") || !in.Ints(pos.Mom.data(), 9, "a position") ||
                !Check_Den(in, pos.Den, "a position"))
                return false;
            store.Positions.push_back(pos);
        }
        store.Sites.push_back(site);
    }
    return true;
}

bool Read_Group(Step_Reader& in, MagDB_Store& store, MagDB_Group& g) {
    if (!in.Begin() || !in.Ints(g.BNS_Number_Parts.data(), 2, "the BNS number") ||
        !in.Text(g.BNS_Number, MagDB_Number_Len, "the BNS number") ||
        !in.Text(g.BNS_Symbol, MagDB_Symbol_Len, "the BNS symbol") ||
        !in.Ints(g.OG_Number_Parts.data(), 3, "the OG number") ||
        !in.Text(g.OG_Number, MagDB_Number_Len, "the OG number") ||
        !in.Text(g.OG_Symbol, MagDB_Symbol_Len, "the OG symbol"))
        return false;
    if (!in.Begin() || !in.Int(g.Group_Type, "the group type")) return false;
    // The type decides which blocks follow, so anything else is unreadable.
    if (g.Group_Type < 1 || g.Group_Type > 4)
        return in.Fail("Group type " + std::to_string(g.Group_Type) + " is not 1 to 4");
    const bool type4 = g.Group_Type == 4;
    if (type4 && (!in.Begin() || !in.Ints(g.BNS_OG_Rot.data(), 9, "the BNS-OG transformation") ||
                  !in.Ints(g.BNS_OG_Origin.data(), 3, "the BNS-OG transformation") ||
                  !in.Int(g.BNS_OG_Origin_Den, "the BNS-OG transformation") ||
                  !Check_Den(in, g.BNS_OG_Origin_Den, "the BNS-OG origin")))
        return false;
    if (!Read_Description(in, store, g.BNS)) return false;
    return !type4 || Read_Description(in, store, g.OG);
}

}  // namespace

bool Parse_Magnetic_Text(std::string_view text, std::string_view name, MagDB_Store& store,
                         std::string& error) {
    store = MagDB_Store{};
    // The shipped file lists about 122,000 positions in 6.4 MB.
    store.Positions.reserve(text.size() / 52 + 16);
    store.Operators.reserve(text.size() / 150 + 16);
    store.Sites.reserve(text.size() / 300 + 16);
    store.Lattice.reserve(text.size() / 500 + 16);
    store.Groups.resize(MagDB_Num_Groups);

    Step_Reader in(text, name);
    bool ok = Read_Point_Operators(in, store.Rot.data(), MagDB_Num_Rot,
                                   "Error in numbering of nonhexagonal point operators") &&
              Read_Point_Operators(in, store.HexRot.data(), MagDB_Num_HexRot,
                                   "Error in numbering of hexagonal point operators");
    std::string context;
    for (int g = 1; ok && g <= MagDB_Num_Groups; ++g) {
        context = "in group " + std::to_string(g);
        in.Context(context);
        ok = Read_Group(in, store, store.Groups[g - 1]);
    }
    if (!ok) {
        error = in.Error();
        return false;
    }
    store.Positions.shrink_to_fit();
    store.Operators.shrink_to_fit();
    store.Sites.shrink_to_fit();
    store.Lattice.shrink_to_fit();
    return true;
}

std::size_t MagDB_Store::Bytes() const {
    std::size_t n = sizeof(*this) + Groups.capacity() * sizeof(MagDB_Group) +
                    Operators.capacity() * sizeof(MagDB_Operator) +
                    Lattice.capacity() * sizeof(MagDB_Lattice_Vector) + Sites.capacity() * sizeof(MagDB_Site) +
                    Positions.capacity() * sizeof(MagDB_Position);
    return n;
}

}  // namespace LTCX_Magnetic_Database
