// The scattering-factor file data.sfc: atom types numbered in order of
// first appearance, and their records read in the columns of the file.
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using LTCX_Format::Fmt_I;

namespace {

// Wider than the last column read, 114 + 3 = 117, so the fixed-column substr calls on a padded
// record stay in range.
constexpr std::size_t Record_Length = 120;

// A field of 11 columns with 6 implied decimals: blanks are ignored, a
// written point is taken as written, an all-blank field is 0.
bool Implied_Decimal_Field(std::string_view record, std::size_t first, double& value) {
    // Blanks are dropped inside the number as well as around it. The digits 1234567 without a
    // point give 1.234567, while 1.5 stays 1.5.
    std::string t;
    for (std::size_t i = first; i < first + 11 && i < record.size(); ++i)
        if (record[i] != ' ') t += record[i];
    if (t.empty()) {
        value = 0.0;
        return true;
    }
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'e';
    const std::size_t e = t.find_first_of("eE");
    std::string mantissa = t.substr(0, e);
    int exponent = 0;
    if (e != std::string::npos) {
        std::string_view ex(t);
        ex.remove_prefix(e + 1);
        // from_chars does not accept a leading plus sign, so it is removed here and from the
        // mantissa below. An exponent letter with nothing after it makes the field unreadable.
        if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
        auto [end, ec] = std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
        if (ec != std::errc() || end != ex.data() + ex.size()) return false;
    }
    const bool point = mantissa.find('.') != std::string::npos;
    std::string_view m(mantissa);
    if (!m.empty() && m.front() == '+') m.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(m.data(), m.data() + m.size(), v, std::chars_format::fixed);
    if (m.empty() || ec != std::errc() || end != m.data() + m.size() || !std::isfinite(v)) return false;
    // The implied decimals apply to the mantissa before the exponent: 12D+1 is 12 / 1000000 * 10 =
    // 0.00012.
    if (!point) v /= 1.0e6;
    value = v * std::pow(10.0, exponent);
    return std::isfinite(value);
}

// Pads or cuts every line to one length, so short records can be read by column; missing columns
// then count as blank fields.
std::string Record_Of(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(Record_Length, ' ');
    return line;
}

// The whole path: one cut at its first blank would name another file.
std::string Shown_Path(const Strativ_Job& job) { return std::string(LTCX_Text::Trimmed(job.sfc_path)); }

}  // namespace

// Prints the atom names of the file, ten to a row, from the first record named H onwards; records
// before it are passed over. If the file cannot be opened it returns without a message.
void ATOMS(Strativ_Job& job) {
    std::ifstream in(LTCX_Files::To_Path(job.sfc_path), std::ios::binary);
    if (!in) return;
    std::ostream& out = job.Console();
    out << " Legal atom types are: \n";
    std::string line;
    bool found = false;
    while (LTCX_Lines::Get_Line(in, line))
        if (Record_Of(line).compare(0, 4, "H   ") == 0) {
            found = true;
            break;
        }
    if (!found) {
        out << " ERROR in ATOMS: no record of H in scattering factor file '" << Shown_Path(job) << "'.\n";
        return;
    }
    std::string row(80, ' ');
    int slot = 0;
    // The loop tests at its end because line already holds the H record found above.
    do {
        const std::string rec = Record_Of(line);
        // Each entry is exactly 7 characters, so replacing 7 keeps the row at 80 columns; ten
        // entries fill 70 of them.
        row.replace(std::size_t(7 * slot), 7, "'" + rec.substr(0, 4) + "' ");
        if (++slot == 10) {
            out << "  " << row << '\n';
            row.assign(80, ' ');
            slot = 0;
        }
    } while (LTCX_Lines::Get_Line(in, line));
    if (slot > 0) out << "  " << row << '\n';
}

// Numbers the distinct atom names of the unique layers from 1 in order of appearance, then has
// READ_SFC_RECORDS fetch their data. Atoms Si, C, Si get the indices 1, 2, 1. Names are compared
// in upper case and at four characters, the form in which the records are matched later.
bool READ_SFC_FILE(Strativ_Job& job) {
    std::ostream& out = job.Console();
    Scattering_Tables& s = job.sfc;
    const STACK_MODEL& m = job.model;
    const std::string path = Shown_Path(job);
    out << " => Reading scattering factor datafile'" << path << "'. . .\n";
    s.atom_type_name.fill(std::string(4, ' '));
    int count = 0;
    for (int l = 0; l < std::min(m.n_unique_layers, Max_Layers); ++l) {
        for (int a = 0; a < std::min(m.layer_n_atoms[std::size_t(l)], Max_Atoms); ++a) {
            const std::string name =
                LTCX_Text::Fixed_Text(Detail::Upper(m.atom_name[std::size_t(l)][std::size_t(a)]), 4);
            int t = 0;
            for (int q = 0; q < count; ++q)
                if (s.atom_type_name[std::size_t(q)] == name) t = q + 1;
            if (t == 0) {
                // Reached only by a name not seen before, so a model with exactly Max_Atom_Types
                // types is still accepted.
                if (count == Max_Atom_Types) {
                    out << "  => There are too many types of atoms in layer " << Fmt_I(l + 1, 2) << '\n';
                    out << " => Atoms recorded so far are:\n";
                    for (int q = 0; q < Max_Atom_Types; ++q)
                        out << "        Atom type " << Fmt_I(q + 1, 2) << "   "
                            << s.atom_type_name[std::size_t(q)] << '\n';
                    out << "  => Maximum number of types allowed is " << Fmt_I(Max_Atom_Types, 2) << '\n';
                    s.n_atom_types = count;
                    return false;
                }
                // The layer is stored before count is raised in the next statement, so both
                // entries land in the same slot; t then takes the raised count as the 1-based
                // number.
                s.atom_type_layer[std::size_t(count)] = l + 1;
                s.atom_type_name[std::size_t(count++)] = name;
                t = count;
            }
            job.sfc.atom_type_index[std::size_t(l)][std::size_t(a)] = t;
        }
    }
    // READ_SFC_RECORDS takes the number of types from here, so it must be set before that call.
    s.n_atom_types = count;

    std::ifstream file(LTCX_Files::To_Path(job.sfc_path), std::ios::binary);
    if (!file) {
        out << " => Unable to open scattering factor file '" << path << "'.\n";
        return false;
    }
    return READ_SFC_RECORDS(job, file);
}

// Scans the records until every numbered type has been found, so the rest of the file is not read.
// Needs atom_type_name and n_atom_types filled beforehand; with no types it succeeds without
// reading a line.
bool READ_SFC_RECORDS(Strativ_Job& job, std::istream& in) {
    std::ostream& out = job.Console();
    Scattering_Tables& s = job.sfc;
    const STACK_MODEL& m = job.model;
    const std::string path = Shown_Path(job);
    const int count = s.n_atom_types;
    std::array<bool, Max_Atom_Types> found{};
    std::string line;
    int n_found = 0, line_number = 0;
    while (n_found < count && LTCX_Lines::Get_Line(in, line)) {
        ++line_number;
        const std::string rec = Record_Of(line);
        const std::string key = Detail::Upper(rec.substr(0, 4));
        // Here t is a 0-based slot with -1 for no match, unlike the 1-based number in
        // READ_SFC_FILE.
        int t = -1;
        for (int q = 0; q < count; ++q)
            if (s.atom_type_name[std::size_t(q)] == key) t = q;
        // The first record of a type counts; a later one with the same name is passed over.
        if (t < 0 || found[std::size_t(t)]) continue;
        found[std::size_t(t)] = true;
        ++n_found;
        bool ok = true;
        double v = 0;
        const std::size_t T = std::size_t(t);
        if (m.rad_type != Neutron) {  // X-ray and electron
            for (int f = 0; f < 9 && ok; ++f) {
                // Nine fields of 11 columns follow the 4-column name: field 2 starts at 4 + 22 =
                // 26, and the last ends at 103, where the next field read begins.
                ok = Implied_Decimal_Field(rec, 4 + 11 * std::size_t(f), v);
                s.xray_sf_coeff[T][std::size_t(f)] = v;
            }
        }
        if (ok && m.rad_type == Neutron) {
            ok = Implied_Decimal_Field(rec, 103, v);
            s.neutron_sf[T] = v;
        }
        if (ok && m.rad_type != X_Ray && m.rad_type != Neutron) {
            ok = Implied_Decimal_Field(rec, 103, v);
            std::string z = rec.substr(114, 3);
            std::string digits;
            for (char c : z)
                if (c != ' ') digits += c;
            int zi = 0;
            if (!digits.empty()) {
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), zi);
                // An all-blank atomic number gives 0; otherwise the whole text must be digits.
                // Keeping the earlier ok in the test stops a good number from hiding a failed
                // field.
                ok = ok && ec == std::errc() && end == digits.data() + digits.size();
            }
            s.atomic_number[T] = zi;
        }
        if (!ok) {
            out << " => ERROR reading scattering factor data. (" << path << ", line " << line_number << ")\n";
            return false;
        }
    }
    // Reaching the end of the file does not set bad, so a type without a record goes on to the
    // report below.
    if (in.bad()) {
        out << " => Scattering factor file '" << path << "' DEFECTIVE.\n";
        return false;
    }
    // The loop goes through all types before returning, so one run names every missing atom.
    bool all = true;
    for (int q = 0; q < count; ++q) {
        if (found[std::size_t(q)]) continue;
        out << "  => ERROR: Data for atom '" << s.atom_type_name[std::size_t(q)] << "' NOT FOUND IN FILE '"
            << path << "'\n";
        // The type is the user's: the file and layer where it was written.
        if (!job.input_file.empty())
            out << "  => The atom of layer " << Fmt_I(s.atom_type_layer[std::size_t(q)], 2) << " in "
                << job.input_file << '\n';
        // ATOMS opens the file again by its path, so the position of the stream read here does not
        // matter.
        ATOMS(job);
        all = false;
    }
    if (!all) return false;
    out << " => Scattering factor data read in.\n";
    return true;
}

}  // namespace Strativ
