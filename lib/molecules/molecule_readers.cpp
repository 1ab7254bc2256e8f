// Readers of MOLE/MOLEX molecule blocks and of the free atoms of a
// molecular crystal.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <istream>
#include <map>
#include <tuple>
#include <optional>
#include <span>
#include <string>

#include "math/data_lines.hpp"
#include "math/string_numbers.hpp"
#include "math/line_ends.hpp"
#include "molecule_arrays.hpp"
#include "molecules.hpp"
#include "math/ascii.hpp"

namespace LTCX_Molecules {

using LTCX_Atom_Lists::Atom_Type;
using LTCX_Text::Trimmed;

namespace {

std::string Upper(std::string_view s) { return LTCX_String_Utilities::U_Case(s); }

// The line moved left over its leading blanks.
std::string Left(std::string_view s) { return std::string(LTCX_Text::Stripped(s)) ; }

std::string Without_Comment(const std::string& s) {
    const auto bang = s.find('!');
    return std::string(Trimmed(bang == std::string::npos ? std::string_view(s) : std::string_view(s).substr(0, bang)));
}

std::vector<std::string> Words(std::string_view line, int room) {
    std::vector<std::string> w;
    w.resize(std::size_t(room));
    int n = 0;
    LTCX_String_Utilities::GetWord(line, w, n);
    w.resize(std::size_t(n));
    return w;
}

// The numbers at the start of the text (a word that is not a number ends
// them); at most `room` are kept, so a count equal to room means "room or more".
struct Numbers {
    std::vector<float> v;
    std::vector<int> i;
    int n = 0;
};
Numbers Read_Numbers(std::string_view text, int room) {
    Numbers r;
    r.v.assign(std::size_t(room), 0.0f);
    r.i.assign(std::size_t(room), 0);
    LTCX_String_Utilities::GetNum(text, r.v, r.i, r.n);
    return r;
}

bool Whole_Integer(std::string_view word, int& value) {
    const auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && p == word.data() + word.size();
}

// A block from either source of lines, with the variant's two messages.
struct Line_Source {
    std::function<std::optional<std::string>()> next;  // the next raw line, none at the end
    const char* not_found;
    const char* no_instruction;
    // Gives the last line taken back, where the source can (a look past
    // the block that found nothing of it); empty where it cannot.
    std::function<void()> back = {};
};

// Longest molecule a stream may announce.
constexpr int Max_Stream_Atoms = 1000000;

// The values a molecule block may hold: positions, angles and lengths
// within 10000 (fractions, degrees or angstroms), codes within 99999 (the
// f11.5 of the written file), a Biso or occupancy within 1000. Beyond them
// the conversions lose every digit and the files fill with asterisks.
constexpr float Max_Molecule_Value = 10000.0f, Max_Molecule_Code = 99999.0f, Max_Atom_Value = 1000.0f;

bool Within(std::span<const float> v, float limit) {
    return std::all_of(v.begin(), v.end(), [limit](float x) { return std::fabs(x) <= limit; });
}

// A refinement code is 0 or a number the written field (f11.5) holds: a
// code such as 1e-45 would refine a parameter the file then writes as
// fixed (0.00000).
bool Written_Codes(std::span<const float> v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f || std::fabs(x) >= 0.5e-5f; });
}
constexpr const char* Unwritten_Code = "A refinement code of the molecule that is not 0 lies below 1e-5: ";

bool Read_Block(Line_Source& src, Molecule_Type& m, int max_atoms) {
    m = Molecule_Type{};
    Init_Err_Molec();
    // Only the first 150 characters of a line are examined.
    const auto take = [&]() -> std::optional<std::string> {
        auto l = src.next();
        if (l) {
            if (l->size() > 150) l->resize(150);
            *l = Left(*l);
        }
        return l;
    };
    const auto next_used = [&]() -> std::optional<std::string> {
        for (auto l = take(); l; l = take())
            if (l->empty() || (*l)[0] != '!') return Without_Comment(*l);
        return std::nullopt;
    };

    std::optional<std::string> header;
    for (auto l = take(); l; l = take())
        if (Upper(l->substr(0, 4)) == "MOLE") {
            header = l;
            break;
        }
    if (!header) return Report(src.not_found);
    const bool molex = Upper(header->substr(0, 5)) == "MOLEX";
    const auto head = Words(Without_Comment(*header), 5);
    if (head.size() != 4) return Report(src.no_instruction);
    int n = 0;
    if (!Whole_Integer(head[1], n) || n < 1)
        return Report("Error reading the number of atoms in a molecule: " + std::string(Trimmed(*header)));
    // The count sizes every per-atom array before the atom lines are read:
    // one that the source cannot hold is refused first.
    if (n > max_atoms) return Report("Error reading Molecule information! ");
    Init_Molecule(m, n);
    m.Molecule_Name = head[2].substr(0, 20);
    switch (LTCX_Ascii::Upper(head[3][0])) {
        case 'C': m.Coordinates_Type = "C"; break;
        case 'F': m.Coordinates_Type = "F"; break;
        case 'S': m.Coordinates_Type = "S"; break;
        case 'Z': m.Coordinates_Type = "Z"; break;
        default: return Report("Coordinates Type for Molecule Unknown! ");
    }
    const std::string name(Trimmed(m.Molecule_Name));
    const auto fail = [&](const char* what) { return Report(what + name); };
    const char* const lines_end = "Error reading Molecule information! ";

    if (molex) {
        const char* const position = "Error reading the position and angles of the molecule: ";
        auto l = next_used();
        if (!l) return Report(lines_end);
        const auto w = Words(*l, 9);
        if (w.size() != 8) return fail(position);
        const auto centre = Read_Numbers(w[0] + ' ' + w[1] + ' ' + w[2], 4);
        const auto angles = Read_Numbers(w[3] + ' ' + w[4] + ' ' + w[5], 4);
        if (centre.n != 3 || angles.n != 3) return fail(position);
        if (!Within(std::span(centre.v.data(), 3), Max_Molecule_Value) ||
            !Within(std::span(angles.v.data(), 3), Max_Molecule_Value))
            return fail("The position or angles of the molecule lie beyond 10000: ");
        for (int k = 0; k < 3; ++k) {
            m.Centre[k] = centre.v[k];
            m.Orientation[k] = angles.v[k];
        }
        m.Rotation_Type = Upper(w[6].substr(0, 1)) == "E" ? "E" : "P";
        m.Thermal_Type = Upper(w[7].substr(0, 3));
        l = next_used();
        if (!l) return Report(lines_end);
        const auto codes = Read_Numbers(*l, 7);
        if (codes.n != 6) return fail(position);
        if (!Within(std::span(codes.v.data(), 6), Max_Molecule_Code))
            return fail("The refinement codes of the molecule lie beyond 99999: ");
        if (!Written_Codes(std::span(codes.v.data(), 6))) return fail(Unwritten_Code);
        for (int k = 0; k < 3; ++k) {
            m.Centre_Codes[k] = codes.v[k];
            m.Orientation_Codes[k] = codes.v[k + 3];
        }
        m.In_Crystal = true;
        Get_Euler_Matrix(m.Rotation_Type, m.Orientation[0], m.Orientation[1], m.Orientation[2], m.Euler_Matrix);
        m.Has_Euler_Matrix = true;

        // A tensor line and its codes line, `count` numbers each.
        const auto tensor = [&](int count, float* values, float* code_values, const char* bad_values,
                                const char* bad_codes) {
            for (auto [target, message] : {std::pair{values, bad_values}, std::pair{code_values, bad_codes}}) {
                const auto line = next_used();
                if (!line) return Report(lines_end);
                const auto r = Read_Numbers(*line, count + 1);
                if (r.n != count) return fail(message);
                if (!Within(std::span(r.v.data(), std::size_t(count)), Max_Molecule_Code)) return fail(message);
                if (target == code_values && !Written_Codes(std::span(r.v.data(), std::size_t(count))))
                    return fail(Unwritten_Code);
                for (int k = 0; k < count; ++k) target[k] = r.v[std::size_t(k)];
            }
            return true;
        };
        const std::string tt = LTCX_Text::Fixed_Text(m.Thermal_Type, 3);
        if (tt[0] == 'T' && !tensor(6, m.T_Tensor.data(), m.T_Codes.data(), "Error reading the tensor T of the molecule: ",
                                    "Error reading the codes of tensor T of the molecule: "))
            return false;
        if (tt[1] == 'L' &&
            !tensor(6, m.L_Tensor.data(), m.L_Codes.data(), "Error reading the tensor L of the molecule: ",
                    "Error reading the codes of the tensor L of the molecule: "))
            return false;
        if (tt[2] == 'S') {
            float s[9], sc[9];
            if (!tensor(9, s, sc, "Error reading the tensor S of the molecule: ",
                        "Error reading the code of tensor S of the molecule: "))
                return false;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    m.S_Tensor[i][j] = s[3 * i + j];
                    m.S_Codes[i][j] = sc[3 * i + j];
                }
        }
    }

    m.Is_Connected = true;
    // Atoms of a species by their place (fractional or Cartesian positions,
    // rounded to 1e-5): a repeated atom line puts a second atom on the
    // place of the first, which no conversion to internal coordinates
    // takes. Two atoms that share it as parts (occupancies that sum to a
    // whole at most) are a split site and read.
    const bool placed = m.Coordinates_Type == "F" || m.Coordinates_Type == "C";
    std::map<std::tuple<std::string, long long, long long, long long>, std::pair<int, double>> places;
    for (int i = 1; i <= n; ++i) {
        const std::size_t a = std::size_t(i - 1);
        auto l = next_used();
        if (!l) return Report(lines_end);
        std::string rest = *l;
        std::string label, species;
        int length = 0;
        LTCX_String_Utilities::Cutst(rest, length, label);
        LTCX_String_Utilities::Cutst(rest, length, species);
        rest = Left(rest);
        m.Atom_Label[a] = label.substr(0, 20);
        m.Atom_Species[a] = species.substr(0, 4);
        bool has_codes = false;
        const std::string r_trim(Trimmed(rest));
        if (!r_trim.empty()) {
            const auto last_blank = r_trim.rfind(' ');
            const std::string last_word = last_blank == std::string::npos ? r_trim : r_trim.substr(last_blank + 1);
            if (Upper(last_word.substr(0, 4)) == "VARY") {
                if (last_blank == std::string::npos) return Report("Error reading Molecule information (II)! ");
                has_codes = true;
                rest = std::string(Trimmed(r_trim.substr(0, last_blank)));
            }
        }
        const auto num = Read_Numbers(rest, 9);
        if (num.n > 8) return fail("Error reading the atoms in the molecule: ");
        // A word that is no number ends the numbers: a mistyped coordinate
        // would leave it and every value after it at zero, unseen.
        // ... and so would a line that stops before its last coordinate:
        // three, except for the first atoms of a Z-matrix (none for the
        // first, a distance for the second, and its angle for the third).
        const int coordinates = m.Coordinates_Type == "Z" ? std::min(i - 1, 3) : 3;
        if (num.n < int(Words(rest, 10).size()) || num.n < coordinates)
            return Report("Error reading the atoms in the molecule: " + name + ", atom " + m.Atom_Label[a]);
        // An atom split over two lines: its second, read as the next atom,
        // has a number for a label and species, and the first would keep
        // the values left out as defaults, unseen (the atoms of a block may
        // give their Biso, occupancy or connectivity or not).
        double number = 0;
        if (LTCX_Lines::List_Value(label, number) && LTCX_Lines::List_Value(species, number))
            return Report("A line of numbers stands for an atom (an atom split over two lines?): " + name +
                          ", atom " + std::to_string(i) + ": " + std::string(Trimmed(*l)));
        for (int k = 0; k < 3; ++k) m.Atom_Coords[a][k] = k < num.n ? num.v[std::size_t(k)] : 0.0f;
        Vec3<int> refs{0, 0, 0};
        for (int k = 0; k < 3; ++k)
            if (num.n > 3 + k) refs[k] = num.i[std::size_t(3 + k)];
        // A connectivity names an atom of the block by its whole number.
        for (int k = 0; k < 3 && k + 3 < num.n; ++k)
            if (refs[k] < 0 || refs[k] > n || num.v[std::size_t(3 + k)] != float(refs[k]))
                return Report("The connectivity of atom " + m.Atom_Label[a] + " names no atom of the molecule: " +
                              name);
        // ... and each atom once: a distance, an angle and a torsion from one
        // atom twice are none, and no conversion takes them (a zero is no
        // atom named).
        for (int k = 1; k < 3 && k + 3 < num.n; ++k)
            if (refs[k] != 0 && (refs[k] == refs[0] || (k == 2 && refs[k] == refs[1])))
                return Report("The connectivity of atom " + m.Atom_Label[a] + " names atom " + std::to_string(refs[k]) +
                              " twice: " + name);
        m.Atom_Connect[a] = refs;
        m.Atom_Biso[a] = num.n >= 7 ? num.v[6] : 0.5f;
        m.Atom_Occ[a] = num.n >= 8 ? num.v[7] : 1.0f;
        if (!Within(std::span(num.v.data(), std::size_t(std::min(num.n, 3))), Max_Molecule_Value) ||
            !(std::fabs(m.Atom_Biso[a]) <= Max_Atom_Value) || !(std::fabs(m.Atom_Occ[a]) <= Max_Atom_Value))
            return Report("A value of the atoms in the molecule lies beyond its range: " + name + ", atom " +
                          m.Atom_Label[a]);

        if (placed) {
            const auto at = [&](int k) { return std::llround(double(m.Atom_Coords[a][k]) * 1e5); };
            auto [p, added] = places.try_emplace({Upper(m.Atom_Species[a]), at(0), at(1), at(2)}, i, 0.0);
            p->second.second += m.Atom_Occ[a];
            if (!added && p->second.second > 1.01)
                return Report("The atom " + m.Atom_Label[a] + " stands on the place of atom " +
                              m.Atom_Label[std::size_t(p->second.first - 1)] +
                              " of the same species and fills it beyond a whole atom: an atom written twice is "
                              "no molecule: " +
                              name);
        }
        if (m.Coordinates_Type == "Z" && i == 2 && refs == Vec3<int>{0, 0, 0}) m.Atom_Connect[a] = {1, 0, 0};
        bool wrong = false;
        for (int k = 0; k < 3; ++k) wrong = wrong || refs[k] >= i || refs[k] < 0;
        if (i == 3) wrong = wrong || refs[0] == 0 || refs[1] == 0;
        if (i > 3) wrong = wrong || refs[0] == 0 || refs[1] == 0 || refs[2] == 0;
        if (wrong) {
            if (m.Coordinates_Type == "Z")
                return Report("The Z-matrix connectivity is wrong: " + std::string(Trimmed(rest)));
            m.Is_Connected = false;
        }
        m.Atom_Coord_Codes[a] = {0.0f, 0.0f, 0.0f};
        m.Atom_Biso_Code[a] = 0.0f;
        m.Atom_Occ_Code[a] = 0.0f;
        if (has_codes) {
            const char* const bad = "Error reading the refinement codes of atoms in the molecule: ";
            const auto c = next_used();
            if (!c) return fail(bad);
            const auto codes = Read_Numbers(*c, 6);
            if (codes.n != 3 && codes.n != 5) return fail(bad);
            if (!Within(std::span(codes.v.data(), std::size_t(codes.n)), Max_Molecule_Code)) return fail(bad);
            if (!Written_Codes(std::span(codes.v.data(), std::size_t(codes.n)))) return fail(Unwritten_Code);
            for (int k = 0; k < 3; ++k) m.Atom_Coord_Codes[a][k] = codes.v[std::size_t(k)];
            if (codes.n == 5) {
                m.Atom_Biso_Code[a] = codes.v[3];
                m.Atom_Occ_Code[a] = codes.v[4];
            }
        }
    }
    // The last atom split over two lines: its second line follows the
    // block, where no line starts with two numbers, and the atom would keep
    // the values it left out as defaults (connectivity 0 0 0, B 0.5), unseen,
    // as an atom split inside the block is not.
    const auto after = next_used();
    if (after) {
        std::string rest = *after, first, second;
        int length = 0;
        LTCX_String_Utilities::Cutst(rest, length, first);
        LTCX_String_Utilities::Cutst(rest, length, second);
        double number = 0;
        if (LTCX_Lines::List_Value(first, number) && LTCX_Lines::List_Value(second, number))
            return Report("A line of numbers follows the last atom (an atom split over two lines?): " + name +
                          ", atom " + std::to_string(n) + " (" + m.Atom_Label[std::size_t(n - 1)] +
                          "): " + std::string(Trimmed(*after)));
    }
    if (src.back && after) src.back();
    return true;
}

}  // namespace

bool Read_Molecule_Lines(std::span<const std::string> lines, int& first_line, int last_line, Molecule_Type& molecule) {
    const int last = std::min<long long>(last_line, (long long)lines.size());
    int current = first_line - 1;  // the last line read
    Line_Source src{[&]() -> std::optional<std::string> {
                        if (current + 1 > last || current + 1 < 1) return std::nullopt;
                        ++current;
                        return lines[std::size_t(current - 1)];
                    },
                    "Not found Molecule", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ",
                    [&] { --current; }};
    // Every atom needs its own line: a count beyond the lines left cannot be
    // a complete block.
    const int max_atoms = std::max(0, last - std::max(first_line, 1) + 1);
    const bool ok = Read_Block(src, molecule, max_atoms);
    first_line = ERR_Molec && Trimmed(ERR_Molec_Mess) == "Not found Molecule" ? last_line + 1 : current;
    return ok;
}

bool read_molecule(std::istream& in, Molecule_Type& molecule) {
    Line_Source src{[&]() -> std::optional<std::string> {
                        std::string l;
                        if (!LTCX_Lines::Get_Line(in, l)) return std::nullopt;
                        if (!l.empty() && l.back() == '\r') l.pop_back();
                        return l;
                    },
                    "Molecule not found in file! ",
                    "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! "};
    return Read_Block(src, molecule, Max_Stream_Atoms);
}

bool Read_Free_Atoms(std::istream& in, std::span<Atom_Type> atoms, int& n_free) {
    Init_Err_Molec();
    n_free = 0;
    // Lines are read 80 characters at a time and moved left.
    const auto next = [&in]() -> std::optional<std::string> {
        std::string l;
        if (!LTCX_Lines::Get_Line(in, l)) return std::nullopt;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() > 80) l.resize(80);
        return Left(l);
    };
    std::optional<std::string> instruction;
    for (auto l = next(); l; l = next())
        if (Upper(l->substr(0, 4)) == "ATOM") {
            instruction = l;
            break;
        }
    if (!instruction) return Report("Atoms Information not found in file! ");
    std::string rest = *instruction;
    LTCX_String_Utilities::Cutst(rest);
    const auto count = Read_Numbers(rest, 2);
    if (count.n != 1) return Report("Number of Free atoms not found in file! ");
    n_free = count.i[0];
    if (n_free < 1) return true;
    if (std::size_t(n_free) > atoms.size())
        return Report("Free atoms: the file announces " + std::to_string(n_free) + " atoms, room for " +
                      std::to_string(atoms.size()));
    for (int i = 0; i < n_free; ++i) {
        auto l = next();
        if (!l) return Report("Free atoms Information was incomplete ");
        std::string line = *l, label, species;
        int length = 0;
        LTCX_String_Utilities::Cutst(line, length, label);
        LTCX_String_Utilities::Cutst(line, length, species);
        line = Upper(line);
        const auto vary = line.find("VARY");
        const bool has_codes = vary != std::string::npos;
        if (has_codes) line.resize(vary);
        const auto num = Read_Numbers(line, 6);
        Atom_Type& a = atoms[std::size_t(i)];
        a.Label = label.substr(0, 6);
        a.Chem_Symbol = std::string(Trimmed(species.substr(0, 2)));
        if (num.n > 5)
            return Report("Free atoms: more than five numbers on the line of atom " + a.Label);
        // A line that stops before its third coordinate, or a word that is
        // no number, would leave the values after it at zero, unseen.
        if (num.n < 3 || num.n < int(Words(Without_Comment(line), 7).size()))
            return Report("Free atoms: the line of atom " + a.Label + " does not read (three coordinates, Biso, Occ)");
        a.X = Vec3<float>{num.v[0], num.v[1], num.v[2]};
        a.Biso = num.n >= 4 ? num.v[3] : 0.0f;
        a.Occ = num.n >= 5 ? num.v[4] : 1.0f;
        if (has_codes) {
            std::optional<std::string> c;
            for (c = next(); c && !c->empty() && (*c)[0] == '!'; c = next()) {
            }
            if (!c) return Report("Error reading the refinement codes of free atoms ");
            const auto codes = Read_Numbers(*c, 6);
            if (codes.n != 3 && codes.n != 5) return Report("Error reading the refinement codes of free atoms  ");
            a.X_Mult = {codes.v[0], codes.v[1], codes.v[2]};
            if (codes.n == 5) {
                a.Biso_Mult = codes.v[3];
                a.Occ_Mult = codes.v[4];
            }
        }
    }
    return true;
}

}  // namespace LTCX_Molecules
