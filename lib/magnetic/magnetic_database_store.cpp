/*
 * Resets and measures the store, and numbers distinct position matrices so that equal ones share a
 * row.
 */
#include "magnetic/magnetic_database_walk.hpp"

namespace LTCX_Magnetic_Database {

void Clear_Store(MagDB_Store& store, std::size_t positions) {
    store = MagDB_Store{};
    store.Positions.reserve(positions);
    store.Groups.resize(MagDB_Num_Groups);
}

std::size_t MagDB_Store::Bytes() const {
    // Counts capacity rather than size, so spare room left by growth is included.
    return sizeof(*this) + Groups.capacity() * sizeof(MagDB_Group) +
           Operators.capacity() * sizeof(MagDB_Operator) + Lattice.capacity() * sizeof(MagDB_Lattice_Vector) +
           Sites.capacity() * sizeof(MagDB_Site) + Positions.capacity() * sizeof(MagDB_Position) +
           Matrices.capacity() * sizeof(MagDB_Mat);
}

namespace Walk {

std::size_t Matrix_Numbers::Hash::operator()(const MagDB_Mat& m) const {
    std::size_t h = 1469598103934665603ull;
    // The unsigned cast keeps a negative entry from sign-extending into the upper hash bits.
    for (std::int32_t v : m) h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
    return h;
}

std::uint32_t Matrix_Numbers::operator()(const MagDB_Mat& m) {
    // The size before the push is the new row's index: the first matrix gets 0, and its repeat
    // returns 0 and adds nothing.
    const auto [it, added] = numbers_.try_emplace(m, static_cast<std::uint32_t>(store_.Matrices.size()));
    if (added) store_.Matrices.push_back(m);
    return it->second;
}

}  // namespace Walk

}  // namespace LTCX_Magnetic_Database
