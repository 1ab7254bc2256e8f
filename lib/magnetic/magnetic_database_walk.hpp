// The order of the items of the magnetic database, shared by the text file
// and its binary copy: one walk over the items, with the checks that keep a
// broken file from being read past its limits. A Source supplies the reading:
//
//   bool Begin();                                   start a step (a fresh line of the text)
//   bool Int(std::int32_t&, std::string_view what);
//   bool Text(std::string&, std::size_t width, std::string_view what);  trimmed, cut to width
//   bool Fail(const std::string& what);             sets the message, returns false
//   bool Misnumbered(int p, std::int32_t number, bool hexagonal);
//   void Context(std::string_view);                 where the walk is, for the messages
//
// Internal to the module's readers.
#pragma once

#include <string>
#include <unordered_map>

#include "magnetic/magnetic_database_store.hpp"

namespace LTCX_Magnetic_Database::Walk {

template <class Source, std::size_t N>
bool Ints(Source& in, std::array<std::int32_t, N>& values, std::string_view what) {
    for (std::int32_t& v : values)
        if (!in.Int(v, what)) return false;
    return true;
}

template <class Source>
bool Count(Source& in, std::int32_t& n, int limit, std::string_view what) {
    if (!in.Int(n, what)) return false;
    if (n < 0 || n > limit)
        return in.Fail(std::string(what) + " " + std::to_string(n) + " is not within 0 to " +
                       std::to_string(limit));
    return true;
}

// A zero denominator would make every consumer divide by zero.
template <class Source>
bool Den(Source& in, std::int32_t& den, std::string_view what) {
    if (!in.Int(den, what)) return false;
    return den != 0 || in.Fail("Zero denominator of " + std::string(what));
}

template <class Source>
bool Point_Operators(Source& in, MagDB_Point_Operator* ops, int count, bool hexagonal) {
    for (int p = 1; p <= count; ++p) {
        MagDB_Point_Operator& op = ops[p - 1];
        std::int32_t number = 0;
        if (!in.Begin() || !in.Int(number, "the point-operator number") ||
            !in.Text(op.Label, MagDB_Rot_Label_Len, "the point-operator label") ||
            !in.Text(op.Text, MagDB_Rot_Text_Len, "the point-operator text") ||
            !Ints(in, op.Mat, "the point-operator matrix"))
            return false;
        if (number != p) return in.Misnumbered(p, number, hexagonal);
    }
    return true;
}

// Numbers the distinct position matrices of a store while it is read.
class Matrix_Numbers {
  public:
    explicit Matrix_Numbers(MagDB_Store& store) : store_(store) {}
    std::uint32_t operator()(const MagDB_Mat& m);

  private:
    struct Hash {
        std::size_t operator()(const MagDB_Mat& m) const;
    };
    MagDB_Store& store_;
    std::unordered_map<MagDB_Mat, std::uint32_t, Hash> numbers_;
};

template <class Source>
bool Description(Source& in, MagDB_Store& store, Matrix_Numbers& matrices, MagDB_Description& d) {
    std::int32_t n = 0;
    if (!in.Begin() || !Count(in, n, MagDB_Max_Ops, "Operator count")) return false;
    d.First_Op = static_cast<std::uint32_t>(store.Operators.size());
    d.Op_Count = static_cast<std::uint32_t>(n);
    if (!in.Begin()) return false;  // a zero count still takes its line
    for (int k = 0; k < n; ++k) {
        MagDB_Operator op;
        if (!in.Int(op.Rot, "an operator") || !Ints(in, op.Trans, "an operator") ||
            !Den(in, op.Den, "an operator") || !in.Int(op.Time, "an operator"))
            return false;
        store.Operators.push_back(op);
    }

    if (!in.Begin() || !Count(in, n, MagDB_Max_Lat, "Lattice-vector count")) return false;
    d.First_Lat = static_cast<std::uint32_t>(store.Lattice.size());
    d.Lat_Count = static_cast<std::uint32_t>(n);
    if (!in.Begin()) return false;
    for (int k = 0; k < n; ++k) {
        MagDB_Lattice_Vector v;
        if (!Ints(in, v.Vec, "a lattice vector") || !Den(in, v.Den, "a lattice vector")) return false;
        store.Lattice.push_back(v);
    }

    if (!in.Begin() || !Count(in, n, MagDB_Max_Sites, "Site count")) return false;
    d.First_Site = static_cast<std::uint32_t>(store.Sites.size());
    d.Site_Count = static_cast<std::uint32_t>(n);
    for (int s = 0; s < n; ++s) {
        MagDB_Site site;
        std::int32_t m = 0;
        std::string letter;
        if (!in.Begin() || !Count(in, m, MagDB_Max_Pos, "Position count") ||
            !in.Int(site.Mult, "a site multiplicity") || !in.Text(letter, 1, "a Wyckoff letter"))
            return false;
        site.Letter = letter.empty() ? ' ' : letter[0];
        site.First_Pos = static_cast<std::uint32_t>(store.Positions.size());
        site.Pos_Count = static_cast<std::uint32_t>(m);
        for (int q = 0; q < m; ++q) {
            MagDB_Position pos;
            MagDB_Mat xyz, mom;
            if (!in.Begin() || !Ints(in, pos.Trans, "a position") || !Den(in, pos.Den, "a position") ||
                !Ints(in, xyz, "a position") || !Ints(in, mom, "a position"))
                return false;
            pos.Xyz = matrices(xyz);
            pos.Mom = matrices(mom);
            store.Positions.push_back(pos);
        }
        store.Sites.push_back(site);
    }
    return true;
}

template <class Source>
bool Group(Source& in, MagDB_Store& store, Matrix_Numbers& matrices, MagDB_Group& g) {
    if (!in.Begin() || !Ints(in, g.BNS_Number_Parts, "the BNS number") ||
        !in.Text(g.BNS_Number, MagDB_Number_Len, "the BNS number") ||
        !in.Text(g.BNS_Symbol, MagDB_Symbol_Len, "the BNS symbol") ||
        !Ints(in, g.OG_Number_Parts, "the OG number") ||
        !in.Text(g.OG_Number, MagDB_Number_Len, "the OG number") ||
        !in.Text(g.OG_Symbol, MagDB_Symbol_Len, "the OG symbol"))
        return false;
    if (!in.Begin() || !in.Int(g.Group_Type, "the group type")) return false;
    // The type decides which blocks follow, so anything else is unreadable.
    if (g.Group_Type < 1 || g.Group_Type > 4)
        return in.Fail("Group type " + std::to_string(g.Group_Type) + " is not 1 to 4");
    const bool type4 = g.Group_Type == 4;
    if (type4 && (!in.Begin() || !Ints(in, g.BNS_OG_Rot, "the BNS-OG transformation") ||
                  !Ints(in, g.BNS_OG_Origin, "the BNS-OG transformation") ||
                  !Den(in, g.BNS_OG_Origin_Den, "the BNS-OG origin")))
        return false;
    if (!Description(in, store, matrices, g.BNS)) return false;
    return !type4 || Description(in, store, matrices, g.OG);
}

// The whole database; `size` and `bytes_per_position` only size the rows
// ahead (the positions are nearly all of them).
template <class Source>
bool Database(Source& in, MagDB_Store& store, std::size_t size, std::size_t bytes_per_position) {
    Clear_Store(store, size / bytes_per_position + 16);
    if (!Point_Operators(in, store.Rot.data(), MagDB_Num_Rot, false) ||
        !Point_Operators(in, store.HexRot.data(), MagDB_Num_HexRot, true))
        return false;
    Matrix_Numbers matrices(store);
    std::string context;
    for (int g = 1; g <= MagDB_Num_Groups; ++g) {
        context = "in group " + std::to_string(g);
        in.Context(context);
        if (!Group(in, store, matrices, store.Groups[g - 1])) return false;
    }
    // The store is kept for the process: give back what growing left over.
    store.Positions.shrink_to_fit();
    store.Operators.shrink_to_fit();
    store.Sites.shrink_to_fit();
    store.Lattice.shrink_to_fit();
    store.Matrices.shrink_to_fit();
    return true;
}

}  // namespace LTCX_Magnetic_Database::Walk
