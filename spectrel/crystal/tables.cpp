// The space-group symbols and the element weights of the crystal tools.
#include "spectrel/crystal/crystal.hpp"

namespace Spectrel {

// Holds two constant lookup tables: the 230 space-group symbols in the order of their
// International Tables numbers, and the element symbols with their atomic weights in the order of
// atomic number. Each function builds its table once, on the first call, and hands out a reference
// to that same object, so callers share it and cannot change it. Position is the only key in both
// tables, which makes the order of the entries part of their meaning: an entry inserted or moved
// shifts the number of others.
const std::array<const char*, 230>& spg_table() {
    // Standard settings, monoclinic unique axis b, rhombohedral groups by
    // their R symbol, without the e glide.
    static const std::array<const char*, 230> table = {
    "P 1", "P -1", "P 2", "P 21", "C 2", "P M", "P C", "C M", "C C", "P 2/M", "P 21/M", "C 2/M", "P 2/C", "P 21/C",
    "C 2/C", "P 2 2 2", "P 2 2 21", "P 21 21 2", "P 21 21 21", "C 2 2 21", "C 2 2 2", "F 2 2 2", "I 2 2 2",
    "I 21 21 21", "P M M 2", "P M C 21", "P C C 2", "P M A 2", "P C A 21", "P N C 2", "P M N 21", "P B A 2",
    "P N A 21", "P N N 2", "C M M 2", "C M C 21", "C C C 2", "A M M 2", "A B M 2", "A M A 2", "A B A 2", "F M M 2",
    "F D D 2", "I M M 2", "I B A 2", "I M A 2", "P M M M", "P N N N", "P C C M", "P B A N", "P M M A", "P N N A",
    "P M N A", "P C C A", "P B A M", "P C C N", "P B C M", "P N N M", "P M M N", "P B C N", "P B C A", "P N M A",
    "C M C M", "C M C A", "C M M M", "C C C M", "C M M A", "C C C A", "F M M M", "F D D D", "I M M M", "I B A M",
    "I B C A", "I M M A", "P 4", "P 41", "P 42", "P 43", "I 4", "I 41", "P -4", "I -4", "P 4/M", "P 42/M", "P 4/N",
    "P 42/N", "I 4/M", "I 41/A", "P 4 2 2", "P 4 21 2", "P 41 2 2", "P 41 21 2", "P 42 2 2", "P 42 21 2", "P 43 2 2",
    "P 43 21 2", "I 4 2 2", "I 41 2 2", "P 4 M M", "P 4 B M", "P 42 C M", "P 42 N M", "P 4 C C", "P 4 N C",
    "P 42 M C", "P 42 B C", "I 4 M M", "I 4 C M", "I 41 M D", "I 41 C D", "P -4 2 M", "P -4 2 C", "P -4 21 M",
    "P -4 21 C", "P -4 M 2", "P -4 C 2", "P -4 B 2", "P -4 N 2", "I -4 M 2", "I -4 C 2", "I -4 2 M", "I -4 2 D",
    "P 4/M M M", "P 4/M C C", "P 4/N B M", "P 4/N N C", "P 4/M B M", "P 4/M N C", "P 4/N M M", "P 4/N C C",
    "P 42/M M C", "P 42/M C M", "P 42/N B C", "P 42/N N M", "P 42/M B C", "P 42/M N M", "P 42/N M C", "P 42/N C M",
    "I 4/M M M", "I 4/M C M", "I 41/A M D", "I 41/A C D", "P 3", "P 31", "P 32", "R 3", "P -3", "R -3", "P 3 1 2",
    "P 3 2 1", "P 31 1 2", "P 31 2 1", "P 32 1 2", "P 32 2 1", "R 3 2", "P 3 M 1", "P 3 1 M", "P 3 C 1", "P 3 1 C",
    "R 3 M", "R 3 C", "P -3 1 M", "P -3 1 C", "P -3 M 1", "P -3 C 1", "R -3 M", "R -3 C", "P 6", "P 61", "P 65",
    "P 62", "P 64", "P 63", "P -6", "P 6/M", "P 63/M", "P 6 2 2", "P 61 2 2", "P 65 2 2", "P 62 2 2", "P 64 2 2",
    "P 63 2 2", "P 6 M M", "P 6 C C", "P 63 C M", "P 63 M C", "P -6 M 2", "P -6 C 2", "P -6 2 M", "P -6 2 C",
    "P 6/M M M", "P 6/M C C", "P 63/M C M", "P 63/M M C", "P 2 3", "F 2 3", "I 2 3", "P 21 3", "I 21 3", "P M 3",
    "P N 3", "F M 3", "F D 3", "I M 3", "P A 3", "I A 3", "P 4 3 2", "P 42 3 2", "F 4 3 2", "F 41 3 2", "I 4 3 2",
    "P 43 3 2", "P 41 3 2", "I 41 3 2", "P -4 3 M", "F -4 3 M", "I -4 3 M", "P -4 3 N", "F -4 3 C", "I -4 3 D",
    "P M 3 M", "P N 3 N", "P M 3 N", "P N 3 M", "F M 3 M", "F M 3 C", "F D 3 M", "F D 3 C", "I M 3 M", "I A 3 D",
    };
    // The symbol of group n is entry n - 1: number 14 is "P 21/C" at entry 13, number 225 is "F M
    // 3 M" at entry 224. Symbols are in capitals with blanks between the axes, a screw axis is
    // written as "21", and the cubic groups from "P M 3" on that have an inversion centre carry no
    // minus before the 3. An array with too few symbols would still compile and end in null
    // pointers, so the count must be checked after an edit.
    return table;
}

// Atomic number z is found at entry z - 1, so oxygen, 8, is entry 7 with 15.9994. Deuterium shares
// atomic number 1 with hydrogen and so cannot follow that rule; it takes the extra entry 103,
// which Weight_Of and Symbol_Of reach through slot 201. Adding an element after number 103 would
// move it and break that fixed index.
const std::array<Element_Weight, 104>& atomic_weights() {
    // Slots 1 to 103 by atomic number, then deuterium.
    static const std::array<Element_Weight, 104> table = {{
    {"H", 1.0079f}, {"He", 4.0026f}, {"Li", 6.941f}, {"Be", 9.01218f}, {"B", 10.81f}, {"C", 12.011f}, {"N", 14.0067f},
    {"O", 15.9994f}, {"F", 18.998403f}, {"Ne", 20.179f}, {"Na", 22.98977f}, {"Mg", 24.305f}, {"Al", 26.98154f},
    {"Si", 28.0855f}, {"P", 30.97376f}, {"S", 32.06f}, {"Cl", 35.453f}, {"Ar", 39.9484f}, {"K", 39.0983f},
    {"Ca", 40.08f}, {"Sc", 44.9559f}, {"Ti", 47.905f}, {"V", 50.9415f}, {"Cr", 51.996f}, {"Mn", 54.938f},
    {"Fe", 55.847f}, {"Co", 58.9332f}, {"Ni", 58.7f}, {"Cu", 63.546f}, {"Zn", 65.38f}, {"Ga", 69.72f}, {"Ge", 72.59f},
    {"As", 74.9216f}, {"Se", 78.96f}, {"Br", 79.904f}, {"Kr", 83.8f}, {"Rb", 85.4678f}, {"Sr", 87.62f},
    {"Y", 88.9059f}, {"Zr", 91.22f}, {"Nb", 92.9064f}, {"Mo", 95.94f}, {"Tc", 98.0f}, {"Ru", 101.07f},
    {"Rh", 102.9055f}, {"Pd", 106.4f}, {"Ag", 107.868f}, {"Cd", 112.41f}, {"In", 114.82f}, {"Sn", 118.69f},
    {"Sb", 121.75f}, {"Te", 127.6f}, {"I", 126.9045f}, {"Xe", 131.3f}, {"Cs", 132.9024f}, {"Ba", 137.33f},
    {"La", 138.9055f}, {"Ce", 140.12f}, {"Pr", 140.9077f}, {"Nd", 144.24f}, {"Pm", 145.0f}, {"Sm", 150.4f},
    {"Eu", 151.96f}, {"Gd", 157.25f}, {"Tb", 158.9254f}, {"Dy", 162.5f}, {"Ho", 164.9304f}, {"Er", 167.26f},
    {"Tm", 168.9342f}, {"Yb", 173.04f}, {"Lu", 174.967f}, {"Hf", 178.49f}, {"Ta", 180.9479f}, {"W", 183.85f},
    {"Re", 186.207f}, {"Os", 190.2f}, {"Ir", 192.22f}, {"Pt", 195.09f}, {"Au", 196.9665f}, {"Hg", 200.59f},
    {"Tl", 204.37f}, {"Pb", 207.2f}, {"Bi", 208.9804f}, {"Po", 209.0f}, {"At", 210.0f}, {"Rn", 222.0f},
    {"Fr", 223.0f}, {"Ra", 226.0f}, {"Ac", 227.0278f}, {"Th", 232.0381f}, {"Pa", 231.0359f}, {"U", 238.029f},
    {"Np", 237.0482f}, {"Pu", 244.0f}, {"Am", 243.0f}, {"Cm", 247.0f}, {"Bk", 247.0f}, {"Cf", 251.0f}, {"Es", 252.0f},
    {"Fm", 257.0f}, {"Md", 258.0f}, {"No", 259.0f}, {"Lw", 260.0f}, {"D", 2.0158f},
    }};
    // The table is static, so the reference stays valid after the return.
    return table;
}

}  // namespace Spectrel
