/*
 * Scans the levels of an energy map for the first at which its isosurface runs on from cell to
 * cell along a, b and c. PERCOL_ANALYSIS meshes each level and hands the triangles to
 * Analyse_Level, which merges corners into nodes, joins nodes into components and components into
 * clusters across the cell faces, unfolds the clusters and tests the bonds still longer than half
 * a cell. The working arrays live in the caller's Percolation_State and are used again at the next
 * level. Read_Grid_File and Read_Grid_Bytes fill a map, and header fields of the same state, from
 * a binary grid file.
 */
#include "valdris/percolation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Percolation {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

namespace {

// Stands for a free slot. Cell_Key fills 63 bits at most, so no cell within its range has this
// key.
constexpr std::uint64_t Empty_Key = ~std::uint64_t{0};

// The shift by 2 keeps each field from going negative when the cell below the first is looked up:
// cell -1 is stored as 1.
std::uint64_t Cell_Key(long cx, long cy, long cz) {
    // Cells run from -1 to 100 N + 2 per axis; 21 bits each hold grids up to
    // 20000 points along an axis.
    return (std::uint64_t(cx + 2) << 42) | (std::uint64_t(cy + 2) << 21) | std::uint64_t(cz + 2);
}

// Mixes the high bits into the low ones, because cx lies in bits 42 and up while the mask keeps
// low bits. The mask must be a power of two less one.
std::size_t Hash_Slot(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return std::size_t(key) & mask;
}

// Merges the points into nodes: a point takes the node of the newest earlier
// point within the tolerances, else opens the next node. A hash of cells as
// large as the tolerances finds that point among the 27 cells around, so the
// numbering is that of the scan back through every earlier point.
int Merge_Points(Percolation_State& st, int npts) {
    // The tolerances must be set for this grid before the call: they are the cell widths as well
    // as the limits of the match.
    const float tx = st.tolerance[0], ty = st.tolerance[1], tz = st.tolerance[2];
    // A power of two, at least twice the number of points, leaves half the slots or more empty, so
    // a probe ends. 100 points give 256 slots.
    std::size_t size = 16;
    while (size < std::size_t(2 * npts)) size <<= 1;
    const std::size_t mask = size - 1;
    // Each level starts from an empty table. hash_head holds the newest point of a cell and
    // hash_next the one before it, with -1 at the end.
    st.hash_key.assign(size, Empty_Key);
    st.hash_head.assign(size, -1);
    st.hash_next.assign(std::size_t(npts), -1);
    st.point_node.assign(std::size_t(npts), 0);
    // Linear probing: gives the slot that holds the key, or the free slot where the key would go.
    auto find_slot = [&](std::uint64_t key) {
        std::size_t s = Hash_Slot(key, mask);
        while (st.hash_key[s] != key && st.hash_key[s] != Empty_Key) s = (s + 1) & mask;
        return s;
    };
    int nodes = 0;
    for (int j = 0; j < npts; ++j) {
        const float x = st.points(0, std::size_t(j)), y = st.points(1, std::size_t(j)),
                    z = st.points(2, std::size_t(j));
        const long cx = long(std::floor(x / tx)), cy = long(std::floor(y / ty)), cz = long(std::floor(z / tz));
        int best = -1;
        // Cells are one tolerance wide, so a point within the tolerance lies in the same cell or
        // in one beside it.
        for (long i = cx - 1; i <= cx + 1; ++i)
            for (long k = cy - 1; k <= cy + 1; ++k)
                for (long l = cz - 1; l <= cz + 1; ++l) {
                    const std::size_t s = find_slot(Cell_Key(i, k, l));
                    if (st.hash_key[s] == Empty_Key) continue;
                    // A chain runs from newer to older points, so the walk may stop at the first
                    // index not above best; this covers the end mark -1 too. With best 7 and a
                    // chain 9, 5, only 9 is compared.
                    for (int p = st.hash_head[s]; p > best; p = st.hash_next[std::size_t(p)]) {
                        if (std::fabs(x - st.points(0, std::size_t(p))) < tx &&
                            std::fabs(y - st.points(1, std::size_t(p))) < ty &&
                            std::fabs(z - st.points(2, std::size_t(p))) < tz) {
                            best = p;
                            break;
                        }
                    }
                }
        // New nodes are numbered in the order of the points that open them; Analyse_Level relies
        // on this when it stores the nodes.
        st.point_node[std::size_t(j)] = best >= 0 ? st.point_node[std::size_t(best)] : nodes++;
        const std::size_t s = find_slot(Cell_Key(cx, cy, cz));
        // The point becomes the head of its own cell's chain even when it joined an existing node.
        // Later points can then match it, and the chain stays in falling order.
        st.hash_key[s] = Cell_Key(cx, cy, cz);
        st.hash_next[std::size_t(j)] = st.hash_head[s];
        st.hash_head[s] = j;
    }
    return nodes;
}

// A linear search, used to keep the bond and link lists free of duplicates.
bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Writes nothing without a report stream. The text is built by the caller either way, so some
// calls stand behind their own test of r.
void Line(std::ostream* r, int blanks, std::string_view text) {
    if (r) *r << std::string(std::size_t(blanks), ' ') << text << '\n';
}

}  // namespace

// Gives the component number to every node reached from start over the bonds inside the cell;
// boundary bonds are left for Visit_Component. The explicit stack keeps a large surface from
// recursing deeply.
void Visit_Node(Percolation_State& st, int start, int component) {
    st.stack.clear();
    st.stack.push_back(start);
    st.nodes[std::size_t(start)].visited = 1;
    st.nodes[std::size_t(start)].component = component;
    while (!st.stack.empty()) {
        const int n = st.stack.back();
        st.stack.pop_back();
        for (int m : st.nodes[std::size_t(n)].neighbours) {
            Percol_Node& node = st.nodes[std::size_t(m)];
            if (node.visited) continue;
            // Marked when pushed, not when popped, so a node reached from several neighbours
            // enters the stack once.
            node.visited = 1;
            node.component = component;
            st.stack.push_back(m);
        }
    }
}

// The same search one level up: components are joined over their links across the cell faces.
// Component numbers start at 1, hence the index less one.
void Visit_Component(Percolation_State& st, int start, int cluster) {
    st.stack.clear();
    st.stack.push_back(start);
    st.components[std::size_t(start - 1)].visited = 1;
    st.components[std::size_t(start - 1)].cluster = cluster;
    while (!st.stack.empty()) {
        const int c = st.stack.back();
        st.stack.pop_back();
        for (int m : st.components[std::size_t(c - 1)].links) {
            Percol_Component& comp = st.components[std::size_t(m - 1)];
            if (comp.visited) continue;
            comp.visited = 1;
            comp.cluster = cluster;
            st.stack.push_back(m);
        }
    }
}

namespace {

// One level: graph, components, clusters, unfolding and the per-axis test.
void Analyse_Level(Percolation_State& st, int npts, float level, float e_min, std::array<float, 3>& energies,
                   std::ostream* r) {
    // Into the cell: the mesh continues the map one cube beyond each face.
    for (int j = 0; j < npts; ++j)
        for (std::size_t a = 0; a < 3; ++a) {
            // One cell vector is enough for a mesh that reaches one cube beyond a face: -0.02
            // becomes 0.98. Exactly 0 and exactly 1 both stay, so opposite faces keep separate
            // nodes.
            float& v = st.points(a, std::size_t(j));
            if (v < 0.0f) v += 1.0f;
            else if (v > 1.0f) v -= 1.0f;
        }
    st.point_count = npts;
    Line(r, 10, "Computing nodes....");
    const int nn = Merge_Points(st, npts);
    Line(r, 10, "Storing nodes....");
    st.node_count = nn;
    st.node_kinds = {0, 0, 0, 0};
    // The array only grows, which keeps the lists' memory for later levels. Entries from nn on may
    // be left from an earlier level, so loops must stop at nn.
    if (st.nodes.size() < std::size_t(nn)) st.nodes.resize(std::size_t(nn));
    for (int n = 0; n < nn; ++n) {
        Percol_Node& node = st.nodes[std::size_t(n)];
        node.neighbours.clear();
        node.boundary.clear();
        node.visited = node.component = node.kind = 0;
    }
    int next = 0;
    for (int j = 0; j < npts; ++j) {
        // Node numbers rise in point order, so the first point that carries the number next is the
        // one that opened that node, and its position is stored. For point_node 0, 0, 1, 0, 2 the
        // points 0, 2 and 4 are taken.
        if (st.point_node[std::size_t(j)] != next) continue;  // a duplicate, or an already stored node
        Percol_Node& node = st.nodes[std::size_t(next++)];
        int kind = 0;
        for (std::size_t a = 0; a < 3; ++a) {
            const float v = st.points(a, std::size_t(j));
            node.position[a] = v;
            // Counts the axes on which the node lies on a cell face: 0 is interior, 1 a face, 2 an
            // edge and 3 a vertex.
            if (std::fabs(v) < 1.0e-6f || std::fabs(double(v) - 1.0) < 1.0e-6) ++kind;
        }
        node.kind = kind;
        ++st.node_kinds[std::size_t(kind)];
    }
    Line(r, 10, "Computing bonds....");
    if (r) *r << '\n';
    st.interior_bonds = st.exterior_bonds = 0;
    // The other two corners of a triangle, for each corner.
    static constexpr int Others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int t = 0; t < npts / 3; ++t)
        for (int v = 0; v < 3; ++v) {
            // Points come in threes, one triangle each. Every corner records its bonds to the
            // other two, so a bond between two different nodes is held at both ends and counted
            // twice.
            const int a = st.point_node[std::size_t(3 * t + v)];
            Percol_Node& na = st.nodes[std::size_t(a)];
            for (int o : Others[v]) {
                const int b = st.point_node[std::size_t(3 * t + o)];
                if (Contains(na.neighbours, b) || Contains(na.boundary, b)) continue;
                const Percol_Node& nb = st.nodes[std::size_t(b)];
                bool across = false;
                // No triangle side spans half a cell on a usual grid, so a longer one was split
                // when its ends were brought into the cell: 0.98 and 0.01 differ by 0.97 and are
                // joined through the face.
                for (std::size_t k = 0; k < 3; ++k)
                    if (std::fabs(na.position[k] - nb.position[k]) > 0.5f) across = true;
                if (across) {
                    na.boundary.push_back(b);
                    ++st.exterior_bonds;
                } else {
                    na.neighbours.push_back(b);
                    ++st.interior_bonds;
                }
            }
        }
    if (r) {
        auto count = [&](std::string_view label, long n) { Line(r, 12, std::string(label) + Fmt_I(n, 6)); };
        count("Total    nodes: ", nn);
        count("Interior nodes: ", st.node_kinds[0]);
        count("Face     nodes: ", st.node_kinds[1]);
        count("Edge     nodes: ", st.node_kinds[2]);
        count("Vertex   nodes: ", st.node_kinds[3]);
        count("Interior bonds: ", st.interior_bonds);
        count("Exterior bonds: ", st.exterior_bonds);
        *r << '\n';
        Line(r, 8, "Computing connected components (Depth First Search algorithm)....");
        *r << '\n';
    }
    // Components count from 1; 0 in a node means that none is set yet.
    int nc = 0;
    for (int n = 0; n < nn; ++n)
        if (!st.nodes[std::size_t(n)].visited) Visit_Node(st, n, ++nc);
    st.component_count = nc;
    if (r)
        Line(r, 12, "Number of connected components found before applying boundary conditions: " + Fmt_I(nc, 6));

    if (st.components.size() < std::size_t(nc)) st.components.resize(std::size_t(nc));
    for (int c = 0; c < nc; ++c) {
        Percol_Component& comp = st.components[std::size_t(c)];
        comp.visited = comp.cluster = comp.placed = 0;
        comp.links.clear();
    }
    // Nodes of each component, in node order.
    st.comp_start.assign(std::size_t(nc) + 2, 0);
    // Counts are put one place further on, so that after the running sum component c takes the
    // places from comp_start[c] up to, but not including, comp_start[c + 1]. Nodes in components
    // 1, 2, 1 give 0, 0, 2, 3.
    for (int n = 0; n < nn; ++n) ++st.comp_start[std::size_t(st.nodes[std::size_t(n)].component) + 1];
    for (int c = 1; c <= nc + 1; ++c) st.comp_start[std::size_t(c)] += st.comp_start[std::size_t(c) - 1];
    st.comp_nodes.resize(std::size_t(nn));
    {
        // The search stack is free at this point and serves as the write positions, so comp_start
        // itself stays unchanged.
        std::vector<int>& fill = st.stack;
        fill.assign(st.comp_start.begin(), st.comp_start.end());
        for (int n = 0; n < nn; ++n) st.comp_nodes[std::size_t(fill[std::size_t(st.nodes[std::size_t(n)].component)]++)] = n;
    }
    for (int n = 0; n < nn; ++n) {
        const Percol_Node& node = st.nodes[std::size_t(n)];
        for (int p : node.boundary) {
            const int cp = st.nodes[std::size_t(p)].component;
            // A boundary bond within one component adds no link, but it still counts in the
            // percolation test below.
            if (cp == node.component) continue;
            std::vector<int>& links = st.components[std::size_t(node.component - 1)].links;
            if (!Contains(links, cp)) links.push_back(cp);
        }
    }
    int ncl = 0;
    for (int c = 1; c <= nc; ++c)
        if (!st.components[std::size_t(c - 1)].visited) Visit_Component(st, c, ++ncl);
    st.cluster_count = ncl;
    if (r) {
        Line(r, 12, "Number of connected components found after  applying boundary conditions: " + Fmt_I(ncl, 6));
        *r << '\n';
    }

    // Components of each cluster in increasing order.
    st.cluster_start.assign(std::size_t(ncl) + 2, 0);
    // Same layout as comp_start, with clusters in place of components and numbers from 1.
    for (int c = 1; c <= nc; ++c) ++st.cluster_start[std::size_t(st.components[std::size_t(c - 1)].cluster) + 1];
    for (int m = 1; m <= ncl + 1; ++m) st.cluster_start[std::size_t(m)] += st.cluster_start[std::size_t(m) - 1];
    st.cluster_comps.resize(std::size_t(nc));
    {
        std::vector<int>& fill = st.stack;
        fill.assign(st.cluster_start.begin(), st.cluster_start.end());
        for (int c = 1; c <= nc; ++c)
            st.cluster_comps[std::size_t(fill[std::size_t(st.components[std::size_t(c - 1)].cluster)]++)] = c;
    }
    // The components of cluster m, from 1, as a view into cluster_comps; it holds until that array
    // is resized.
    auto cluster_range = [&](int m) {
        return std::span<const int>(st.cluster_comps.data() + st.cluster_start[std::size_t(m)],
                                    std::size_t(st.cluster_start[std::size_t(m) + 1] - st.cluster_start[std::size_t(m)]));
    };
    // The nodes of component c, from 1, as a view into comp_nodes.
    auto node_range = [&](int c) {
        return std::span<const int>(st.comp_nodes.data() + st.comp_start[std::size_t(c)],
                                    std::size_t(st.comp_start[std::size_t(c) + 1] - st.comp_start[std::size_t(c)]));
    };

    // Unfolding: each cluster's lowest component stays; the others are moved
    // by whole cell vectors next to a placed neighbour, visiting the cluster's
    // components in increasing order round and round until all are placed.
    if (ncl > 0) {
        // Every cluster has at least one component, so its first entry exists; being the lowest,
        // it is the fixed point for the others.
        for (int m = 1; m <= ncl; ++m) st.components[std::size_t(cluster_range(m)[0] - 1)].placed = 1;
        for (int m = 1; m <= ncl; ++m) {
            const auto comps = cluster_range(m);
            std::size_t left = comps.size() - 1, i = 0, idle = 0;
            // Links are symmetric, so every round places one more component;
            // a round without progress would mean a broken graph.
            while (left > 0 && idle <= comps.size()) {
                const std::size_t before = left;
                const int c = comps[i];
                Percol_Component& comp = st.components[std::size_t(c - 1)];
                if (!comp.placed) {
                    for (int n : node_range(c)) {
                        Percol_Node& node = st.nodes[std::size_t(n)];
                        for (int p : node.boundary) {
                            const Percol_Node& np = st.nodes[std::size_t(p)];
                            // Only a placed component has a settled position to move towards; the
                            // others wait for a later round.
                            if (!st.components[std::size_t(np.component - 1)].placed) continue;
                            std::array<float, 3> s{};
                            for (std::size_t k = 0; k < 3; ++k) {
                                const float d = node.position[k] - np.position[k];
                                // Chooses the cell vector that brings the node nearer its
                                // neighbour. With the node at 0.98 and the placed one at 0.01, d
                                // is 0.97 and the shift -1 gives -0.02.
                                s[k] = d > 0.5f ? -1.0f : (d < -0.5f ? 1.0f : 0.0f);
                            }
                            // The count goes down once per component, though several of its bonds
                            // may lead to placed neighbours.
                            if (!comp.placed) {
                                comp.placed = 1;
                                --left;
                            }
                            // The whole component moves together, so distances within it do not
                            // change.
                            if (s[0] != 0.0f || s[1] != 0.0f || s[2] != 0.0f)
                                for (int q : node_range(c))
                                    for (std::size_t k = 0; k < 3; ++k) st.nodes[std::size_t(q)].position[k] += s[k];
                        }
                    }
                }
                // Steps over components already placed count as idle too, so the limit allows more
                // than a full round before the loop gives up.
                idle = left == before ? idle + 1 : 0;
                i = (i + 1) % comps.size();
            }
        }
    }
    Line(r, 8, "Percolation analysis....");
    if (r) *r << '\n';
    // Unfolding has closed the gaps that a shift could close. A bond still longer than half a cell
    // along an axis ties the cluster to its own repeat in the next cell, which is percolation
    // along that axis.
    for (int m = 1; m <= ncl; ++m) {
        if (r) Line(r, 12, "Analysing component " + Fmt_I(m, 3));
        for (int c : cluster_range(m))
            for (int n : node_range(c)) {
                const Percol_Node& node = st.nodes[std::size_t(n)];
                for (int p : node.boundary) {
                    const Percol_Node& np = st.nodes[std::size_t(p)];
                    for (std::size_t k = 0; k < 3; ++k)
                        if (std::fabs(node.position[k] - np.position[k]) > 0.5f && !st.found[k]) {
                            // The flag lasts through the scan, so the energy of the first level
                            // that percolates is kept and later levels do not replace it.
                            st.found[k] = true;
                            energies[k] = level - e_min;
                        }
                }
            }
    }
    if (r) {
        *r << '\n';
        static constexpr const char* Axis = "abc";
        for (std::size_t k = 0; k < 3; ++k) {
            std::string line = std::string("Percolation along ") + Axis[k];
            line += st.found[k] ? ": Yes, Percolation energy: " + Fmt_F_Wide(energies[k], 6, 2) + " eV" : ": No";
            Line(r, 12, line);
        }
        *r << '\n';
    }
}

}  // namespace

// Returns false for arguments it cannot use and true once the scan has run, whether or not a path
// was found: st.found tells that per axis. The energy of an axis without a path is left as the
// caller passed it.
bool PERCOL_ANALYSIS(Percolation_State& st, std::span<const float> map, const std::array<int, 3>& dims,
                     const Percolation_Scan& scan, std::array<float, 3>& energies, std::ostream* r) {
    const float e_min = scan.e_min, e_start = scan.e_start, e_end = scan.e_end, e_step = scan.e_step;
    const std::optional<int> axis = scan.axis;
    // A zero step would never reach e_end. This return and the next leave the state untouched,
    // including st.found from an earlier scan.
    if (e_step == 0.0f) return false;
    if (axis && (*axis < 1 || *axis > 3)) return false;
    if (r) {
        *r << "\n\n";
        Line(r, 14, "=================================");
        Line(r, 14, "======== PERCOL_ANALYSIS ========");
        Line(r, 14, "=================================");
        Line(r, 7, "***********************************************     ");
        Line(r, 7, "* Percolation Analysis from Energy Landscapes *     ");
        Line(r, 7, "***********************************************     ");
        Line(r, 17, "(Version: January 2016)");
        *r << "\n \n";
    }
    st.grid = dims;
    st.mesh_method = "TR";
    st.found = {false, false, false};
    const long npoints_grid = long(dims[0]) * dims[1] * dims[2];
    // The dimensions are tested first, so the product is positive when it is compared with the
    // size of the map.
    if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1 || map.size() < std::size_t(npoints_grid)) return false;
    // Room for the usual surface; grown up to the mesh's own limit when a
    // level needs more.
    std::size_t room = std::size_t(std::max(12L * npoints_grid / 8, 3000L));
    // The first guess is 1.5 points per grid point and at least 3000, within the mesh's limit: a
    // grid of 32 x 32 x 32 gets 49152 columns.
    room = std::min<std::size_t>(room, std::size_t(LTCX_Maps_Calculations::Max_Points));
    // A larger array from an earlier scan is kept. The first three of the four rows are the
    // coordinates read by Analyse_Level.
    if (st.points.rows() != 4 || st.points.cols() < room) st.points.resize(4, room);
    float level = e_start;
    for (;;) {
        if (r) {
            Line(r, 4, "Energy above the minimum = " + Fmt_F_Wide(level - e_min, 6, 2) + " eV");
            *r << '\n';
            Line(r, 8, "Computing Isosurface....");
            *r << '\n';
        }
        std::array<float, 1> levels{level};
        std::array<int, 1> count{0};
        for (;;) {
            LTCX_Maps_Calculations::Init_Err_Maps();
            const bool ok = LTCX_Maps_Calculations::Calculate_Mesh(
                map.first(std::size_t(npoints_grid)), {dims[0], dims[1], dims[2]}, 1, levels, st.mesh_method,
                count, st.points);
            if (ok || st.points.cols() >= std::size_t(LTCX_Maps_Calculations::Max_Points)) break;
            // Another try gets twice the columns, up to Max_Points: 49152, then 98304 and so on.
            // The larger array then serves the later levels too.
            st.points.resize(4, std::min<std::size_t>(2 * st.points.cols(),
                                                      std::size_t(LTCX_Maps_Calculations::Max_Points)));
        }
        if (r) {
            Line(r, 8, "Extracting Graph from the Isosurface....");
            *r << '\n';
        }
        // One hundredth of a grid step along each axis, as fractions of the cell: 50 divisions
        // give 0.0002. Must be set before Analyse_Level, which merges points by it.
        st.tolerance = {0.01f / float(dims[0]), 0.01f / float(dims[1]), 0.01f / float(dims[2])};
        Analyse_Level(st, count[0], level, e_min, energies, r);
        // Stepping on here is harmless to the results, since Analyse_Level has already stored the
        // energies of this level.
        level += e_step;
        // With an axis given, the scan ends as soon as that one percolates; without one it goes on
        // until all three do.
        const bool done = axis ? st.found[std::size_t(*axis - 1)] : (st.found[0] && st.found[1] && st.found[2]);
        if (done) break;
        // The sign of the step sets the direction of the scan. The test comes after the analysis,
        // so e_start is always analysed: 0.5 to 1 in steps of 0.5 covers 0.5 and 1.
        if (e_step > 0.0f ? level > e_end : level < e_end) break;
    }
    return true;
}

// On failure, message says why and grid is empty. Bytes after the last value are ignored.
bool Read_Grid_Bytes(Percolation_State& st, std::span<const std::uint8_t> bytes, std::string_view file_name,
                     std::vector<float>& grid, std::string& message) {
    grid.clear();
    // 152 bytes: 16 of header, 79 of title, 1 after it, 16 passed over, three grid counts, 4
    // passed over and six cell values. The map follows directly.
    constexpr std::size_t Header = 16 + 79 + 1 + 16 + 12 + 4 + 24;
    const std::string name(file_name);
    if (bytes.size() < Header) {
        message = "The grid file " + name + " is shorter than its header";
        return false;
    }
    // Puts the bytes together lowest first, so the result does not depend on the byte order of the
    // machine.
    auto i32 = [&](std::size_t at) {
        std::uint32_t u = std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                          std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
        return std::int32_t(u);
    };
    auto f32 = [&](std::size_t at) {
        std::uint32_t u = std::uint32_t(i32(at));
        float f;
        // Copies the bit pattern; a cast would convert the number instead.
        std::memcpy(&f, &u, 4);
        return f;
    };
    // The header fields are set before the count of values is checked, so a file refused for too
    // few values has still changed them.
    std::memcpy(st.file_header.data(), bytes.data(), 16);
    st.file_title.assign(reinterpret_cast<const char*>(bytes.data()) + 16, 79);
    st.file_title_end = char(bytes[95]);
    std::size_t at = 96 + 16;
    // A negative count is taken as 0, which gives an empty grid and still returns true.
    for (std::size_t k = 0; k < 3; ++k, at += 4) st.file_grid[k] = std::max(0, i32(at));
    at += 4;
    for (std::size_t k = 0; k < 6; ++k, at += 4) st.file_cell[k] = f32(at);
    const std::uint64_t n = std::uint64_t(st.file_grid[0]) * std::uint64_t(st.file_grid[1]) *
                            std::uint64_t(st.file_grid[2]);
    // Compares in whole values of 4 bytes: a 2 x 2 x 2 grid needs 8 of them, hence a file of at
    // least 184 bytes.
    if (n > (bytes.size() - Header) / 4) {
        message = "The grid file " + name + " holds fewer values than its grid " +
                  std::to_string(st.file_grid[0]) + " x " + std::to_string(st.file_grid[1]) + " x " +
                  std::to_string(st.file_grid[2]);
        return false;
    }
    grid.resize(std::size_t(n));
    for (std::size_t k = 0; k < n; ++k) grid[k] = f32(Header + 4 * k);
    return true;
}

// Loads the whole file into memory and leaves the decoding to Read_Grid_Bytes; only a failed
// opening is reported here.
bool Read_Grid_File(Percolation_State& st, std::string_view file_name, std::vector<float>& grid,
                    std::string& message) {
    grid.clear();
    std::ifstream in{std::string(file_name), std::ios::binary};
    if (!in) {
        message = "The grid file " + std::string(file_name) + " cannot be opened";
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration. The stream
    // buffer iterators take every byte, blanks included.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Read_Grid_Bytes(st, bytes, file_name, grid, message);
}

}  // namespace LTCX_Percolation
