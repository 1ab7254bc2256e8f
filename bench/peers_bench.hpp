// What the rows of peers_bench share across its files: the timing of
// peer_timing.hpp, and the rows against cctbx (peers_bench_cctbx.cpp, built
// when cctbx is there).
#pragma once

#include "peer_timing.hpp"

namespace Peers {

using namespace Peer_Timing;

void Maps_Rows();

}  // namespace Peers
