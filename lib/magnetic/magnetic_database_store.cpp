#include "magnetic/magnetic_database_store.hpp"

namespace LTCX_Magnetic_Database {

void Clear_Store(MagDB_Store& store, std::size_t positions) {
    store = MagDB_Store{};
    store.Positions.reserve(positions);
    store.Groups.resize(MagDB_Num_Groups);
}

std::size_t MagDB_Store::Bytes() const {
    return sizeof(*this) + Groups.capacity() * sizeof(MagDB_Group) + Operators.capacity() * sizeof(MagDB_Operator) +
           Lattice.capacity() * sizeof(MagDB_Lattice_Vector) + Sites.capacity() * sizeof(MagDB_Site) +
           Positions.capacity() * sizeof(MagDB_Position);
}

}  // namespace LTCX_Magnetic_Database
