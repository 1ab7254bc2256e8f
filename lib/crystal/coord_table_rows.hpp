// Internal helpers of the neighbour searches: writing the rows of the
// coordination tables, whose slots per atom grow with the largest row
// written instead of being reserved for every conceivable neighbour.
#pragma once

#include <span>
#include <vector>

#include "crystal/distances.hpp"

namespace LTCX_Distances_Angles::Detail {

// One neighbour as a row of the tables holds it.
struct Neighbour_Slot {
    int atom = 0, op = 0;
    float dist = 0.0f, sigma = 0.0f;
    Vec3<float> trans{};
};

// The most neighbours a search may give one atom: max(n_atoms n_ops,
// trunc((dist_max / 0.4)^3)), capped so that a huge cutoff cannot overflow.
int Max_Neighbours(int n_atoms, int n_ops, float dist_max);

// Fills Coord_Tables for n_atoms atoms, one row after the other (atoms 1,
// 2, ... in order). The storage of the tables as they stand is reused; the
// slots per atom (Max_Coord) grow as rows need them, so memory follows the
// neighbours found. Slots beyond each count hold 0 at every step.
class Row_Writer {
  public:
    // expected: the slots an atom the caller expects to need (0: none
    // foreseen), so that the rows seldom have to be moved.
    explicit Row_Writer(int n_atoms, int expected = 0);
    // Row of atom i (from 1, the next one) with these neighbours.
    void Write(int i, std::span<const Neighbour_Slot> row);
    // Or written in place: the slots of row i, room for at least `room`
    // neighbours, to be filled from the first and then closed with their
    // number (Close clears what an earlier search left after them).
    struct Slots {
        int *atom, *op;
        float *dist, *sigma;
        Vec3<float>* trans;
        int room;
    };
    Slots Open(int i, int room);
    int Room() const { return stride_; }  // the slots an atom the tables have now
    void Close(int i, int count);
    // The search ended at atom i: it and the later atoms get count 0.
    void Fail(int i);
    // Rows not written get count 0; the tables take their final shape.
    void Finish();

  private:
    void Widen(int slots);
    int n_ = 0, stride_ = 0, done_ = 0;
    bool in_place_ = false;  // the rows of an earlier search are overwritten where they stand
};

// Replaces the row of atom i (from 1) of complete tables, widening them
// when the row needs more slots than they have.
void Replace_Row(int i, std::span<const Neighbour_Slot> row);
// Replaces slots first .. last - 1 (from 0) of the row of atom i of
// complete tables by block, the slots after them moving up or down.
void Splice_Row(int i, int first, int last, std::span<const Neighbour_Slot> block);

}  // namespace LTCX_Distances_Angles::Detail
