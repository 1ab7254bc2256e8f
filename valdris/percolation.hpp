// Percolation of an energy landscape: for a sequence of energy levels, the
// iso-surface of the landscape (triangles from Calculate_Mesh) becomes a
// graph whose nodes are the distinct triangle vertices and whose bonds are
// the triangle edges; parts of the surface joined through the cell faces
// are unfolded by lattice translations, and a cluster that still holds a
// bond jumping across a face is infinite along that axis.
//
// The module keeps no static state: the caller owns a Percolation_State,
// which also keeps the work lists from one level and call to the next so
// that a scan allocates only while its surfaces grow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/matrix.hpp"

namespace LTCX_Percolation {

struct Percol_Node {
    int kind = 0;  // coordinates on a cell face: 0 interior, 1 face, 2 edge, 3 vertex
    int visited = 0;
    int component = 0;             // from 1
    std::vector<int> neighbours;   // nodes (from 0) joined by an interior bond
    std::vector<int> boundary;     // nodes joined by a bond across a cell face
    std::array<float, 3> position{};
};

struct Percol_Component {
    int visited = 0;
    int cluster = 0;  // from 1
    int placed = 0;
    std::vector<int> links;  // other components (from 1) reached through boundary bonds
};

struct Percolation_State {
    // Module values of the last call.
    std::array<int, 3> grid{};
    std::string mesh_method = "TR";
    std::array<bool, 3> found{};
    std::array<float, 3> tolerance{};
    std::array<int, 4> node_kinds{};
    int point_count = 0;  // mesh points of the last level (columns of points)
    int node_count = 0;
    long interior_bonds = 0, exterior_bonds = 0;
    int component_count = 0, cluster_count = 0;

    // The last grid file read.
    std::array<char, 16> file_header{};
    std::string file_title;  // 79 characters
    char file_title_end = ' ';
    std::array<int, 3> file_grid{};
    std::array<float, 6> file_cell{};

    // Work lists, reused.
    std::vector<Percol_Node> nodes;
    std::vector<Percol_Component> components;
    LTCX_Math::Matrix<float> points;
    std::vector<int> point_node, hash_head, hash_next, stack, comp_start, comp_nodes, cluster_start,
        cluster_comps;
    std::vector<std::uint64_t> hash_key;
};

// The levels of a scan: e_start, e_start + e_step, ... up to e_end (at
// least one level), measured from e_min; with axis (1..3) the scan stops
// once that axis percolates, else once all three do.
struct Percolation_Scan {
    float e_min = 0.0f, e_start = 0.0f, e_end = 0.0f, e_step = 0.0f;
    std::optional<int> axis = std::nullopt;
};
// Scans the levels of `scan`. energies[k] becomes level - e_min at the first
// level where axis k percolates and is left alone otherwise. A report of
// each level goes to report when given. A zero step is refused (false,
// nothing done): it would scan the same level for ever.
bool PERCOL_ANALYSIS(Percolation_State& st, std::span<const float> map, const std::array<int, 3>& dims,
                     const Percolation_Scan& scan, std::array<float, 3>& energies,
                     std::ostream* report = nullptr);

// A binary grid file (.pgrid, .ggrid) as Write_Grid_File writes it: the
// header fields go to the state, the values (first index fastest) to grid.
// A file that cannot be read, is shorter than its header announces or
// announces an impossible grid is refused with a message naming it.
bool Read_Grid_File(Percolation_State& st, std::string_view file_name, std::vector<float>& grid,
                    std::string& message);
// The same from the bytes of a file.
bool Read_Grid_Bytes(Percolation_State& st, std::span<const std::uint8_t> bytes, std::string_view file_name,
                     std::vector<float>& grid, std::string& message);

// Depth-first visits with explicit stacks (a large surface would overflow
// the call stack): every node reachable from start through interior bonds
// gets the component number; every component reachable through links the
// cluster number.
void Visit_Node(Percolation_State& st, int start, int component);
void Visit_Component(Percolation_State& st, int start, int cluster);

}  // namespace LTCX_Percolation
