// The magnetic block of LCF structure files: a magnetic structure by
// propagation vectors, operators on the Fourier coefficients, basis
// functions, domains and magnetic atoms.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/element_tables.hpp"
#include "formats/structure_records.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/norms.hpp"
#include "math/point_sets.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/ascii.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using LTCX_Atom_Lists::Magnetic_Atom_List_Type;
using LTCX_Crystallographic_Symmetry::ERR_Symm;
using LTCX_Crystallographic_Symmetry::ERR_Symm_Mess;

// List-directed items: blanks or commas separate them; apostrophes or
// quotation marks enclose a text holding either.
std::vector<std::string> Items(std::string_view s) {
    // At most one comma is taken after an item, so two in a row enclose an empty item: "1,,2"
    // gives "1", "" and "2". A comma at the very end adds nothing.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        if (s[i] == '\'' || s[i] == '"') {
            const char q = s[i++];
            const std::size_t e = s.find(q, i);
            // A text whose closing mark is missing runs to the end of the line.
            out.emplace_back(s.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i));
            i = e == std::string_view::npos ? s.size() : e + 1;
        } else {
            std::size_t e = i;
            while (e < s.size() && s[e] != ' ' && s[e] != ',' && s[e] != '\t') ++e;
            out.emplace_back(s.substr(i, e - i));
            i = e;
        }
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size() && s[i] == ',') ++i;
    }
    return out;
}

bool To_Float(const std::string& t, float& v) { return LTCX_Lines::List_Value(t, v); }

bool To_Int(const std::string& t, int& v) {
    // The whole text must be an integer: "3.0", "3a", "+3" and an empty item are refused, since
    // from_chars has to stop exactly at the end.
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// n reals from the items, starting at item `from`.
bool Reals(const std::vector<std::string>& it, std::size_t from, float* v, int n) {
    // Too few items fail before anything is stored, while an unreadable one fails after the values
    // ahead of it have been written to v. Items beyond the n wanted are ignored.
    if (it.size() < from + std::size_t(n)) return false;
    for (int k = 0; k < n; ++k)
        if (!To_Float(it[from + k], v[k])) return false;
    return true;
}

std::string Lower_Left(std::string_view line) {
    // Leading blanks go and the case is lowered, so keywords match however they are indented or
    // typed. Text beyond 132 characters is lost to the keyword readers.
    std::string s(LTCX_Text::Stripped(line.substr(0, std::min<std::size_t>(line.size(), 256))));
    if (s.size() > 132) s.resize(132);
    return LTCX_String_Utilities::L_Case(s);
}

std::string File_Case_Left(std::string_view line) {
    // Cut like Lower_Left but with the case kept, for labels and group symbols. A column number
    // means the same in both forms of a line.
    std::string s(LTCX_Text::Stripped(line));
    if (s.size() > 132) s.resize(132);
    return s;
}

bool Starts(const std::string& s, std::string_view k) { return s.compare(0, k.size(), k) == 0; }

// Columns count from 1, so From(s, 6) is what follows the five letters of "kvect". A column past
// the end gives an empty text, which the item readers then report as missing.
std::string From(const std::string& s, std::size_t col) { return col - 1 < s.size() ? s.substr(col - 1) : std::string(); }

bool Comment(const std::string& s) { return !s.empty() && (s[0] == '!' || s[0] == '#'); }

}  // namespace

namespace {

using LTCX_Format::Fmt_I;

// The reading of one magnetic block: the structure as it fills, and where
// the reading stands. Each Read_ of a group of lines gives false when the
// reading stops (the failure noted); i moves to the last line it took.
struct Mag_LCF_Reader {
    // The reader refers to its caller's objects and owns none of them, so it must not outlive the
    // call. Results go straight into them, and a reading that stops early leaves what was filled
    // so far.
    const LTCX_Structure_Files::File_Lines_Type& file;
    MagSymm_k_Type& mag;
    Magnetic_Atom_List_Type& atoms;
    Magnetic_Domain_Type* domains;
    const LTCX_Crystal_Metrics::Cell_Type* cell;
    int end = 0;  // the block's end_mag line
    int cur = 0;  // line being read, for messages
    // Both come from the counting pass: nmsym is the number of msym lines expected per symm line,
    // and stride is the same number but at least 1, for indexing.
    int nmsym = 0, stride = 1;

    Shubnikov_Group_Type local;
    // These flags say whether a group of lines may start now. A group closes its flag when it
    // ends, and symm or matom opens again the ones for the lines that belong to it. Lines whose
    // flag is closed are passed over without an error.
    bool kvect_ok = true, dom_ok = true, icomp_ok = false, msym_ok = false, basr_ok = false, shub = false;
    bool skp_ok = false, bf_ok = false;
    // Running numbers of the current operator, moment operator, representation, propagation
    // vector, atom, coefficient, domain and label. They count from 1, with 0 before the first, so
    // array indices take one off.
    int isym = 0, jmsym = 0, ibas = 0, nk = 0, iat = 0, ncoef = 0, idom = 0, ilab = 0;
    std::array<std::array<float, 3>, 12> sr{}, si{};

    Mag_LCF_Reader(const LTCX_Structure_Files::File_Lines_Type& f, MagSymm_k_Type& m, Magnetic_Atom_List_Type& a,
                   Magnetic_Domain_Type* d, const LTCX_Crystal_Metrics::Cell_Type* c)
        : file(f), mag(m), atoms(a), domains(d), cell(c) {}

    // The first failure is the one reported.
    bool Fail(const std::string& m) {
        if (!ERR_MagSym)
            LTCX_Error::Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                                  m + " (" + file.name + (cur > 0 ? ", line " + std::to_string(cur) : std::string()) + ")");
        // The false result lets a reader note the failure and stop in a single return statement.
        return false;
    }
    // The next line of a group: comments are skipped, anything else ends it.
    bool Next_Is(int& i, std::string_view key, std::string& s) {
        // i moves just when the next line belongs to the group. Otherwise it stays, and the main
        // loop reads the line that ended the group as a new one. A blank line also ends a group,
        // and end_mag is not looked at.
        int j = i + 1;
        while (j < end) {
            std::string t = Lower_Left(file.line[j - 1]);
            if (Comment(t)) {
                ++j;
                continue;
            }
            if (!Starts(t, key)) return false;
            i = j;
            s = std::move(t);
            cur = i;
            return true;
        }
        return false;
    }
    bool Read_Line(int& i, std::string& s);
    bool Read_Model(const std::string& s);
    bool Read_Lattice(const std::string& s);
    bool Read_Kvect(int& i, std::string& s);
    bool Read_Domains(int& i, std::string& s);
    bool Read_Irreps(const std::string& s);
    bool Read_Icomp(int& i, std::string& s);
    bool Read_Shubnikov(int i);
    bool Read_Symm(const std::string& s);
    bool Read_Msym(int& i, std::string& s);
    bool Read_Basr(int& i, std::string& s);
    bool Read_Matom(int i);
    bool Read_Skp(int& i, std::string& s);
    bool Read_Chi(const std::string& s);
    bool Read_Bfcoef(int& i, std::string& s);
    bool Field_Operators(int nfile);
    void Set_Operators();
};

bool Mag_LCF_Reader::Read_Line(int& i, std::string& s) {
    // Keywords are matched as prefixes, so "magdom" also takes "magdomt". A line that matches
    // nothing, or whose condition does not hold, is accepted and ignored.
    if (Starts(s, "magmod")) {
        return Read_Model(s);
    } else if (Starts(s, "mag_field")) {
        float v[4];
        if (!Reals(Items(From(s, 10)), 0, v, 4)) return Fail(" Error reading magnetic field in magnetic phase");
        atoms.Field_Strength = v[0];
        atoms.Field_Direction = {v[1], v[2], v[3]};
        // A strength of 0.0001 or less is stored but does not count as an applied field, so the
        // operators then come from the block and not from the space group.
        if (v[0] > 1.0e-4f) atoms.Field_Applied = true;
    } else if (Starts(s, "lattice")) {
        return Read_Lattice(s);
    } else if (Starts(s, "spherical")) {
        // The frame is looked at while skp lines are read, so this line affects the coefficients
        // that follow it.
        mag.Coef_Frame = "Spherical_Frame";
        // Reading goes on, but without a cell nothing is converted: no
        // other structure's cell is ever used.
        if (!cell) Fail(" Cell argument is needed when Spherical components are used for Fourier Coefficients!");
    } else if (Starts(s, "magcent")) {
        mag.Mag_Centred = 2;
    } else if (Starts(s, "kvect") && kvect_ok) {
        return Read_Kvect(i, s);
    } else if (Starts(s, "magdom") && domains && dom_ok) {
        return Read_Domains(i, s);
    } else if (Starts(s, "irreps")) {
        return Read_Irreps(s);
    } else if (Starts(s, "icomp") && icomp_ok) {
        return Read_Icomp(i, s);
    } else if (Starts(s, "shubnikov")) {
        return Read_Shubnikov(i);
    } else if (Starts(s, "symm") && !shub) {
        return Read_Symm(s);
    } else if (Starts(s, "msym") && msym_ok && !shub) {
        return Read_Msym(i, s);
    } else if (Starts(s, "basr") && basr_ok && !shub) {
        return Read_Basr(i, s);
    } else if (Starts(s, "matom")) {
        return Read_Matom(i);
    } else if (Starts(s, "skp") && skp_ok) {
        return Read_Skp(i, s);
    } else if (Starts(s, "chi")) {
        return Read_Chi(s);
    } else if (Starts(s, "bfcoef") && bf_ok) {
        return Read_Bfcoef(i, s);
    }
    return true;
}

bool Mag_LCF_Reader::Read_Model(const std::string& s) {
    auto it = Items(From(s, 8));
    if (it.empty()) return Fail(" Error reading magnetic model name in magnetic phase");
    // Fixed_Text cuts or pads to 31 characters and the trim removes the padding, which keeps the
    // length limit without trailing blanks.
    mag.Model_Name = LTCX_Text::Fixed_Text(std::string(LTCX_Text::Stripped(it[0])), 31);
    mag.Model_Name = std::string(LTCX_Text::Trimmed(mag.Model_Name));
    return true;
}

bool Mag_LCF_Reader::Read_Lattice(const std::string& s) {
    auto it = Items(From(s, 9));
    if (it.empty() || it[0].empty() || it[0].size() > 2)
        return Fail(" Error reading lattice type in magnetic phase");
    const std::string l = it[0];
    // A leading minus marks a centric structure: "-I" gives code 2 with lattice I, and "I" gives
    // code 1. The later inversion of the operators and the multiplicity both depend on this code.
    if (l[0] == '-') {
        if (l.size() < 2) return Fail(" Error reading lattice type in magnetic phase");
        mag.Centred = 2;
        mag.Lattice_Type = std::string(1, LTCX_Ascii::Upper(l[1]));
    } else {
        mag.Centred = 1;
        mag.Lattice_Type = std::string(1, LTCX_Ascii::Upper(l[0]));
    }
    return true;
}

bool Mag_LCF_Reader::Read_Kvect(int& i, std::string& s) {
    // The first line is already in s when the group is entered, so it is handled before the next
    // one is fetched. The other group readers work the same way.
    do {
        // Tested before storing, since nk is also the index of the next free place.
        if (nk == MagSymm_k_Type::Max_Kvec) return Fail(" More than 12 propagation vectors");
        float v[3];
        if (!Reals(Items(From(s, 6)), 0, v, 3)) return Fail(" Error reading propagation vectors");
        mag.Kvec[nk++] = {v[0], v[1], v[2]};
    } while (Next_Is(i, "kvect", s));
    // Further kvect lines after another keyword are passed over and do not extend the list.
    kvect_ok = false;
    return true;
}

bool Mag_LCF_Reader::Read_Domains(int& i, std::string& s) {
    do {
        if (idom == Magnetic_Domain_Type::Max_Domains) return Fail(" More than 24 magnetic domains");
        // The colon divides the operator from its populations, so without it neither can be found.
        const std::size_t c = s.find(':');
        if (c == std::string::npos) return Fail(" Magnetic domain without \":\" before its populations");
        ++idom;
        ++ilab;
        if (s.find("twin") != std::string::npos) domains->Twin_Domains = true;
        float phase = 0.0f;
        auto& rot = domains->Domain_Rot[idom - 1];
        auto& tr = domains->Domain_Trans[idom - 1];
        if (Starts(s, "magdomt")) {
            std::string op = c > 8 ? s.substr(8, c - 8) : std::string();
            // Three commas mean that a phase follows the three coordinates: "x,y,z,0.5" is cut at
            // its last comma into "x,y,z" and 0.5. A phase that cannot be read counts as zero.
            if (LTCX_String_Utilities::String_Count(op, ",") == 3) {
                const std::size_t p = op.rfind(',');
                float ph = 0;
                auto it = Items(op.substr(p + 1));
                phase = !it.empty() && To_Float(it[0], ph) ? ph : 0.0f;
                op.resize(p);
            }
            LTCX_Crystallographic_Symmetry::Read_Xsym(op, 1, rot, tr);
            if (ERR_Symm) return Fail(" Error reading magnetic S-domains: " + std::string(LTCX_Text::Trimmed(ERR_Symm_Mess)));
            domains->With_Translation = true;
        } else {
            const std::string op = c > 7 ? s.substr(7, c - 7) : std::string();
            LTCX_Crystallographic_Symmetry::Read_Msymm(op, rot, phase);
            if (ERR_Symm) return Fail(" Error reading magnetic S-domains: " + std::string(LTCX_Text::Trimmed(ERR_Symm_Mess)));
            tr = {0, 0, 0};
            domains->With_Translation = false;
        }
        // The phase serves as a switch here: above 0.001 the line must give two populations,
        // otherwise one.
        domains->Chirality = phase > 0.001f;
        auto it = Items(s.substr(c + 1));
        auto label = [](int n) { return "magdom" + Fmt_I(n, 2, 2); };
        if (domains->Chirality) {
            float p[2];
            if (!Reals(it, 0, p, 2)) return Fail(" Error reading magnetic S-domains");
            domains->Population[idom - 1] = {p[0], p[1]};
            // Labels are numbered apart from domains because a chirality domain uses two. If the
            // first domain takes labels 1 and 2, the second starts at 3.
            domains->Domain_Label[idom - 1][0] = label(ilab);
            ++ilab;
            domains->Domain_Label[idom - 1][1] = label(ilab);
        } else {
            float p[1];
            if (!Reals(it, 0, p, 1)) return Fail(" Error reading magnetic S-domains");
            domains->Population[idom - 1][0] = p[0];
            domains->Domain_Label[idom - 1][0] = label(ilab);
        }
        // Raised after the line has been read completely, so a domain that fails part way is not
        // counted.
        domains->Num_Domains = idom;
    } while (Next_Is(i, "magdom", s));
    dom_ok = false;
    return true;
}

bool Mag_LCF_Reader::Read_Irreps(const std::string& s) {
    auto it = Items(From(s, 7));
    int n = 0;
    if (it.empty() || !To_Int(it[0], n)) return Fail(" Error reading number of irreducible representations");
    if (n > MagSymm_k_Type::Max_Irreps) return Fail(" More than 4 irreducible representations");
    mag.Num_Irreps = n;
    // One signed count per representation follows the number: "irreps 2 3 -2" means three real
    // functions in the first and two complex ones in the second.
    for (int k = 0; k < n; ++k) {
        int b = 0;
        if (it.size() < std::size_t(k + 2) || !To_Int(it[k + 1], b))
            return Fail(" Error reading number of basis functions of irreducible representations");
        // The limit protects the fixed arrays of basis functions and coefficients that later
        // readers index up to this count.
        if (std::abs(b) > MagSymm_k_Type::Max_Basis) return Fail(" More than 12 basis functions in a representation");
        mag.Num_Basis[k] = b;
    }
    icomp_ok = true;
    return true;
}

bool Mag_LCF_Reader::Read_Icomp(int& i, std::string& s) {
    // The lines carry no representation number: the first belongs to representation 1, the next to
    // 2, and so on.
    int k = 0;
    do {
        if (k == mag.Num_Irreps) return Fail(" More icomp lines than irreducible representations");
        const int nb = std::abs(mag.Num_Basis[k]);
        auto it = Items(From(s, 6));
        for (int f = 0; f < nb; ++f) {
            int v = 0;
            if (it.size() < std::size_t(nb) || !To_Int(it[f], v))
                return Fail(" Error reading real/imaginary indicators of BF coeff. of irreducible representations");
            mag.Icomp[f][k] = v;
        }
        ++k;
    } while (Next_Is(i, "icomp", s));
    icomp_ok = false;
    return true;
}

bool Mag_LCF_Reader::Read_Shubnikov(int i) {
    // ERR_MagSym is tested after the builder as its result, so an earlier failure has to stop the
    // reading first or it would be blamed on the symbol.
    if (ERR_MagSym) return false;
    // The line is taken again from the file because s is in lower case, while group symbols depend
    // on case.
    std::string sym(LTCX_Text::Stripped(From(File_Case_Left(file.line[i - 1]), 10)));
    if (sym.size() > 50) sym.resize(50);
    // The group's builder resets the structure: keep what the block gave so far.
    MagSymm_k_Type kept = mag;
    Set_Shubnikov_Group(sym, local, mag);
    if (ERR_MagSym) return Fail(std::string(LTCX_Text::Trimmed(ERR_MagSym_Mess)));
    mag = std::move(kept);
    // From here on symm, msym and basr lines are passed over, as the group comes from its symbol.
    shub = true;
    return true;
}

bool Mag_LCF_Reader::Read_Symm(const std::string& s) {
    // The previous operator is complete when the next symm line appears, so its msym count is
    // compared here. An uneven count would leave gaps in the flat list of moment operators.
    if (isym > 0 && nmsym > 0 && jmsym != nmsym)
        return Fail(" Every symm line needs the same number of msym lines as the first");
    ++isym;
    mag.SymopSymb[isym - 1] = std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(From(s, 5), 40)));
    // Moment operators and basis functions are numbered afresh for the new operator, and their
    // groups may start again.
    jmsym = ibas = 0;
    msym_ok = basr_ok = true;
    return true;
}

bool Mag_LCF_Reader::Read_Msym(int& i, std::string& s) {
    do {
        // One line more would be stored in the places of the next operator.
        if (jmsym == nmsym) return Fail(" More msym lines than after the first symm line");
        ++jmsym;
        // Row isym of a table stride wide: with two per operator, the first msym line of operator
        // 2 goes to index 2.
        mag.MSymopSymb[(isym - 1) * stride + jmsym - 1] =
            std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(From(s, 5), 40)));
    } while (Next_Is(i, "msym", s));
    msym_ok = false;
    return true;
}

bool Mag_LCF_Reader::Read_Basr(int& i, std::string& s) {
    do {
        ++ibas;
        if (ibas > mag.Num_Irreps) return Fail(" More basr lines than irreducible representations");
        // Basis functions have room for 48 operators, although the symm list itself is sized by
        // the file.
        if (isym > MagSymm_k_Type::Max_Ops) return Fail(" More than 48 operators carry basis functions");
        const int n = mag.Num_Basis[ibas - 1];
        const int an = std::abs(n);
        const std::string nums = Fmt_I(ibas, 3) + " for symmetry operator # " + Fmt_I(isym, 3);
        // Cleared for each line so that real functions are stored with zero imaginary parts and
        // nothing is carried over from the previous representation.
        sr = {};
        si = {};
        auto it = Items(From(s, 5));
        // A function takes three numbers in a row, so function f starts at item 3f.
        for (int f = 0; f < an; ++f)
            if (!Reals(it, std::size_t(3 * f), sr[f].data(), 3))
                return Fail(" Error reading basis fuctions (BASR) of irrep " + nums);
        // A negative count promises imaginary parts, so the next line that is not a comment must
        // be basi. Its text goes into b, and i moves past it before the group goes on.
        if (n < 0) {
            std::string b;
            if (!Next_Is(i, "basi", b)) return Fail(" Lacking BASI keyword of irrep " + nums);
            auto ii = Items(From(b, 5));
            for (int f = 0; f < an; ++f)
                if (!Reals(ii, std::size_t(3 * f), si[f].data(), 3))
                    return Fail(" Error reading basis fuctions (BASI) of irrep " + nums);
        }
        for (int f = 0; f < an; ++f)
            for (int c = 0; c < 3; ++c) mag.basf(c, f, isym - 1, ibas - 1) = {sr[f][c], si[f][c]};
    } while (Next_Is(i, "basr", s));
    basr_ok = false;
    return true;
}

bool Mag_LCF_Reader::Read_Matom(int i) {
    // The list was allocated from the number of matom lines in the block, so iat stays within it.
    ++iat;
    // Read in the file's own case so that labels and scattering symbols keep it. Items 2 to 6 are
    // x, y, z, Biso and Occ; anything further is ignored.
    auto it = Items(From(File_Case_Left(file.line[i - 1]), 6));
    auto& a = atoms.Atom[iat - 1];
    float v[5];
    if (it.size() < 7 || !Reals(it, 2, v, 5)) return Fail(" Error reading magnetic atom #" + Fmt_I(iat, 4));
    a.Label = LTCX_Text::Fixed_Text(it[0], 10);
    a.Label = std::string(LTCX_Text::Trimmed(a.Label));
    a.Scatt_Symbol = std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(it[1], 4)));
    a.X = {v[0], v[1], v[2]};
    a.Biso = v[3];
    a.Occ = v[4];
    // The count starts again for the new atom, and skp and bfcoef lines may now follow. Those two
    // readers rely on this to have an atom to fill.
    ncoef = 0;
    skp_ok = bf_ok = true;
    return true;
}

bool Mag_LCF_Reader::Read_Skp(int& i, std::string& s) {
    auto& a = atoms.Atom[iat - 1];
    do {
        ++ncoef;
        if (ncoef > 12) return Fail(" Too many Fourier Coefficients, the maximum allowed is 12! ");
        auto it = Items(From(s, 4));
        int ik = 0, im = 0;
        float v[7];
        // Nine items are needed: the vector number, the matrix number, three real and three
        // imaginary components, and the phase.
        if (it.size() < 9 || !To_Int(it[0], ik) || !To_Int(it[1], im) || !Reals(it, 2, v, 7))
            return Fail(" Error reading Fourier Coefficient #" + Fmt_I(ncoef, 3));
        if (ik < 1 || ik > 12 || im < 1 || im > 12)
            return Fail(" Fourier Coefficient #" + Fmt_I(ncoef, 3) + ": ik and im must lie in 1..12");
        a.N_Vk = ncoef;
        // The coefficient goes to the place of its propagation vector, not of its line, so skp
        // lines may come in another order than the kvect lines.
        a.Mag_Matrix[ik - 1] = im;
        a.Mag_Phase[ik - 1] = v[6];
        if (mag.Coef_Frame != "Spherical_Frame") {
            a.SkR[ik - 1] = {v[0], v[1], v[2]};
            a.SkI[ik - 1] = {v[3], v[4], v[5]};
        } else {
            a.Spher_SkR[ik - 1] = {v[0], v[1], v[2]};
            a.Spher_SkI[ik - 1] = {v[3], v[4], v[5]};
            // Part 0 converts the real triple and part 1 the imaginary one. Without a cell the
            // loop does not run, and just the spherical values are kept.
            for (int part = 0; cell && part < 2; ++part) {
                const float* t = v + 3 * part;
                Vec3<float> xc{};
                // (modulus, phi, theta): theta is the polar angle.
                LTCX_Math_3D::Get_Cart_From_Spher_Sp(t[0], t[2], t[1], xc, "D");
                Vec3<float> out{};
                for (int r = 0; r < 3; ++r) {
                    // The matrix takes the Cartesian vector to the crystal axes, and the cell
                    // length turns a fraction of the edge into a component in the unit of the
                    // moment.
                    float sum = 0;
                    for (int c = 0; c < 3; ++c) sum += cell->Orth_Cr_cel[r][c] * xc[c];
                    out[r] = cell->lengths[r] * sum;
                }
                (part == 0 ? a.SkR : a.SkI)[ik - 1] = out;
            }
        }
    } while (Next_Is(i, "skp", s));
    skp_ok = false;
    return true;
}

bool Mag_LCF_Reader::Read_Chi(const std::string& s) {
    // Chi lines have no flag of their own, so this test keeps the index below from falling before
    // the first atom.
    if (iat == 0) return Fail(" A chi line needs a matom line before it");
    auto& a = atoms.Atom[iat - 1];
    float v[6];
    if (!Reals(Items(From(s, 4)), 0, v, 6))
        return Fail(" Error reading Local Susceptibility Coefficient for atom #" + Fmt_I(iat, 3));
    for (int k = 0; k < 6; ++k) a.Chi[k] = v[k];
    // Isotropic means three equal diagonal terms and no off-diagonal ones, within 0.00001: 0.5 0.5
    // 0.5 0 0 0 qualifies.
    const bool iso = std::fabs(v[0] - v[1]) < 1e-5f && std::fabs(v[1] - v[2]) < 1e-5f &&
                     std::fabs(v[3]) + std::fabs(v[4]) + std::fabs(v[5]) < 1e-5f;
    a.Chi_Kind = iso ? "isotr" : "aniso";
    return true;
}

bool Mag_LCF_Reader::Read_Bfcoef(int& i, std::string& s) {
    auto& a = atoms.Atom[iat - 1];
    do {
        ++ncoef;
        if (ncoef > 12) return Fail(" Too many sets of Coefficients, the maximum allowed is 12! ");
        auto it = Items(From(s, 7));
        int ik = 0, im = 0;
        const std::string m = " Error reading Coefficient of Basis Functions #" + Fmt_I(ncoef, 3);
        if (it.size() < 2 || !To_Int(it[0], ik) || !To_Int(it[1], im)) return Fail(m);
        // im then picks the number of coefficients to expect, so it must be checked before
        // Num_Basis is indexed.
        if (ik < 1 || ik > 12 || im < 1 || im > std::max(1, mag.Num_Irreps))
            return Fail(m + ": ik or the representation out of range");
        const int nb = std::abs(mag.Num_Basis[im - 1]);
        // Room for 12 coefficients and the phase, which follows the last of them: with three
        // functions, items 2 to 4 are coefficients and item 5 is the phase.
        float v[13];
        if (!Reals(it, 2, v, nb + 1)) return Fail(m);
        a.N_Vk = ncoef;
        a.Mag_Matrix[ik - 1] = im;
        for (int f = 0; f < nb; ++f) a.Basis_Coef[ik - 1][f] = v[f];
        a.Mag_Phase[ik - 1] = v[nb];
    } while (Next_Is(i, "bfcoef", s));
    bf_ok = false;
    return true;
}

// A structure induced by a field takes its operators from the file's
// space group, one moment operator (the rotation on u,v,w) each.
bool Mag_LCF_Reader::Field_Operators(int nfile) {
    // The search covers the whole file, since the space group line may stand outside the magnetic
    // block. The first one found is used; with none, the operators read from the block stay.
    for (int i = 1; i <= nfile; ++i) {
        const std::string t = Lower_Left(file.line[i - 1]);
        if (!Starts(t, "spg") && !Starts(t, "spaceg")) continue;
        const std::size_t b = t.find(' ');
        const std::string symbol(LTCX_Text::Stripped(b == std::string::npos ? std::string() : t.substr(b)));
        Space_Group_Type spg;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, spg);
        if (ERR_Symm) {
            // Points the message at the space group line, as the block's own line number was
            // cleared before this call.
            cur = i;
            return Fail(" Error reading symmetry: " + std::string(LTCX_Text::Trimmed(ERR_Symm_Mess)));
        }
        mag.Centred = spg.Centre_Code;
        mag.Mag_Centred = 1;
        mag.Lattice_Type = spg.HM_Symbol.substr(0, 1);
        const int n = spg.Num_Ops;
        // Room for the inverted half whatever the centring code.
        mag.SymOp.assign(2 * n, {});
        mag.SymopSymb.assign(2 * n, {});
        mag.MSymOp.assign(2 * n, {});
        mag.MSymopSymb.assign(2 * n, {});
        for (int k = 0; k < n; ++k) {
            mag.SymopSymb[k] = LTCX_Text::Fixed_Text(spg.SymopSymb[k], 40);
            mag.SymopSymb[k] = std::string(LTCX_Text::Trimmed(mag.SymopSymb[k]));
            // The translation is given as zero because moments are turned, not moved. A twofold
            // axis along y thus becomes "-u,v,-w, 0.0".
            std::string u = LTCX_Crystallographic_Symmetry::Get_SymSymbI(spg.SymOp[k].Rotation, {0, 0, 0});
            for (char& c : u) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
            mag.MSymopSymb[k] = std::string(LTCX_Text::Trimmed(u)) + ", 0.0";
        }
        // Sets the counters as if the block had held n symm lines with one msym each and one
        // propagation vector, so Set_Operators can treat both sources alike.
        isym = n;
        jmsym = 1;
        nk = 1;
        stride = 1;
        break;
    }
    return true;
}

// The operators from their texts, the inverted half of a centric
// structure, and the lattice translations of its lattice type.
void Mag_LCF_Reader::Set_Operators() {
    LTCX_Element_Tables::Set_Magnetic_Form_Tables();
    for (auto& a : atoms.Atom) {
        // The symbol is put in upper case for the search, and an atom without a match keeps its
        // index.
        const int row = LTCX_Element_Tables::Find_Magnetic_Form_J0(LTCX_String_Utilities::U_Case(a.Scatt_Symbol));
        if (row > 0) a.Index[1] = row;
    }
    mag.Num_Mag_Ops = jmsym;
    mag.NumOps = isym;
    mag.Num_Kvec = nk;
    // Holds the first message, because later calls may change the shared one while the loop goes
    // on.
    std::string bad;
    for (int i = 0; i < isym; ++i) {
        LTCX_Crystallographic_Symmetry::Read_Xsym(mag.SymopSymb[i], 1, mag.SymOp[i].Rotation, mag.SymOp[i].Translation);
        if (ERR_Symm && bad.empty()) bad = std::string(LTCX_Text::Trimmed(ERR_Symm_Mess));
        for (int j = 0; j < jmsym; ++j) {
            auto& mo = mag.MSymOp[i * stride + j];
            LTCX_Crystallographic_Symmetry::Read_Msymm(mag.MSymopSymb[i * stride + j], mo.Rotation, mo.Phase);
            if (ERR_Symm && bad.empty()) bad = std::string(LTCX_Text::Trimmed(ERR_Symm_Mess));
        }
    }
    if (!bad.empty()) {
        Fail(" Error reading symmetry: " + bad);
    } else if (mag.Centred == 2) {
        for (int i = 0; i < isym; ++i) {
            // The inverse of operator i is stored isym places further on: with four operators,
            // that of the first is the fifth. NumOps still counts the first half alone.
            auto& inv = mag.SymOp[i + isym];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) inv.Rotation[r][c] = -mag.SymOp[i].Rotation[r][c];
            const auto& t = mag.SymOp[i].Translation;
            // The negated translation is brought back into the cell, so 0.25 becomes 0.75 while
            // 0.5 stays 0.5.
            inv.Translation = LTCX_Math_General::Modulo_Lat(Vec3<float>{-t[0], -t[1], -t[2]});
            mag.SymopSymb[i + isym] = LTCX_Crystallographic_Symmetry::Get_SymSymbI(inv.Rotation, inv.Translation);
            for (int j = 0; j < jmsym; ++j) {
                // A copy is changed, so the original operator stays intact. If the magnetic
                // structure is centric too, the copy is stored unchanged, since inversion leaves a
                // moment as it is; otherwise the moment is reversed and the phase negated.
                auto mo = mag.MSymOp[i * stride + j];
                if (mag.Mag_Centred == 1) {
                    for (auto& row : mo.Rotation)
                        for (auto& e : row) e = -e;
                    mo.Phase = -mo.Phase;
                }
                mag.MSymOp[(i + isym) * stride + j] = mo;
            }
        }
    }
    // Entry 0 is the zero translation and is counted, so a primitive lattice has Num_Lat 1, as
    // does a letter not listed below.
    mag.Num_Lat = 1;
    mag.Latt_trans = {};
    const std::string L = mag.Lattice_Type;
    const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
    if (L == "A") mag.Latt_trans[1] = {0, h, h}, mag.Num_Lat = 2;
    if (L == "B") mag.Latt_trans[1] = {h, 0, h}, mag.Num_Lat = 2;
    if (L == "C") mag.Latt_trans[1] = {h, h, 0}, mag.Num_Lat = 2;
    if (L == "I") mag.Latt_trans[1] = {h, h, h}, mag.Num_Lat = 2;
    if (L == "R") mag.Latt_trans[1] = {t2, t1, t1}, mag.Latt_trans[2] = {t1, t2, t2}, mag.Num_Lat = 3;
    if (L == "F") mag.Latt_trans[1] = {0, h, h}, mag.Latt_trans[2] = {h, 0, h}, mag.Latt_trans[3] = {h, h, 0}, mag.Num_Lat = 4;
    if (mag.Centred == 1) mag.Multip = mag.NumOps * mag.Num_Lat;
    // Counts the inverted half and the centring: four operators in a centric F lattice give 2 * 4
    // * 4 = 32.
    if (mag.Centred == 2) mag.Multip = 2 * mag.NumOps * mag.Num_Lat;
}

}  // namespace

void ReadN_Set_Magnetic_Structure_LCF(const LTCX_Structure_Files::File_Lines_Type& file, int& first, int& last,
                                      MagSymm_k_Type& mag, Magnetic_Atom_List_Type& atoms,
                                      Shubnikov_Group_Type* shubnikov, Magnetic_Domain_Type* domains,
                                      const LTCX_Crystal_Metrics::Cell_Type* cell) {
    // Results are reset before the first test, so a failed reading leaves nothing from an earlier
    // structure.
    mag = MagSymm_k_Type{};
    atoms = Magnetic_Atom_List_Type{};
    if (shubnikov) *shubnikov = Shubnikov_Group_Type{};
    if (domains) *domains = Magnetic_Domain_Type{};
    Init_Err_MagSym();

    // The stated number of lines may exceed those held, and later loops index file.line up to this
    // bound.
    const int nfile = std::min<int>(file.nlines, int(file.line.size()));
    Mag_LCF_Reader rd{file, mag, atoms, domains, cell};
    const auto fail = [&](const std::string& m) { rd.Fail(m); };

    if (first == 0) first = 1;
    if (last == 0) last = nfile;
    last = std::min(last, nfile);
    if (last < first) {
        first = last = 0;
        return fail(" No magnetic phase found in file!");
    }
    int start = 0, end = 0;
    for (int i = first; i <= last; ++i) {
        const std::string& raw = file.line[i - 1];
        if (!raw.empty() && (raw[0] == '!' || raw[0] == '#')) continue;
        const std::string s = Lower_Left(raw);
        // The scan stops at the first end_mag, and of several start lines before it the last one
        // counts.
        if (Starts(s, "mag_structure")) start = i;
        if (Starts(s, "end_mag")) {
            end = i;
            break;
        }
    }
    first = start;
    last = end;
    if (start == 0 || end == 0 || end < start) {
        if (end < start) last = 0;
        return fail(" No magnetic phase found in file!");
    }
    INIT_MAGSYMM_K_TYPE(mag);

    // Counting pass.
    int nsym = 0, nmsym = 0, natom = 0;
    // The msym lines right after the first symm line set the width for the whole block. The count
    // stops at the first line of another kind, a comment included.
    bool counted = false;
    for (int i = start; i <= end; ++i) {
        const std::string s = Lower_Left(file.line[i - 1]);
        if (Starts(s, "symm")) {
            ++nsym;
            if (!counted) {
                for (int j = i + 1; j <= end && Starts(Lower_Left(file.line[j - 1]), "msym"); ++j) ++nmsym;
                counted = true;
            }
        }
        if (Starts(s, "matom")) ++natom;
    }
    constexpr int Max_Msym = 8;
    if (nmsym > Max_Msym) {
        rd.cur = start;
        return fail(" More than 8 magnetic operators (msym lines) per operator");
    }
    // Without msym lines the stride is still 1, so index products remain usable.
    const int stride = std::max(1, nmsym);
    rd.nmsym = nmsym;
    rd.stride = stride;
    rd.end = end;
    if (nsym > 0) {
        // Twice the number of symm lines, because Set_Operators puts the inverted operators of a
        // centric structure behind the ones read.
        mag.SymOp.assign(2 * nsym, {});
        mag.SymopSymb.assign(2 * nsym, {});
        if (nmsym > 0) {
            mag.MSymOp.assign(2 * nsym * stride, {});
            mag.MSymopSymb.assign(2 * nsym * stride, {});
        }
    }
    LTCX_Atom_Lists::Allocate_Magnetic_Atom_List(natom, atoms);
    if (domains) {
        // A structure without magdom lines keeps this single domain, the identity with full
        // population. The first magdom line overwrites it.
        domains->Num_Domains = 1;
        domains->Domain_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        domains->Population[0][0] = 1.0f;
    }

    // i is passed on by reference, and a group reader leaves it on the last line it took, so the
    // loop continues with the line after the group.
    for (int i = start + 1; i < end; ++i) {
        rd.cur = i;
        std::string s = Lower_Left(file.line[i - 1]);
        if (s.empty() || Comment(s)) continue;
        if (!rd.Read_Line(i, s)) return;
    }
    // Failures from here on concern the block as a whole, and a zero leaves the line number out of
    // their messages.
    rd.cur = 0;

    if (rd.iat == 0 && rd.nk == 0 && !rd.shub) return fail(" No information on magnetic structure is really provided! ");
    // This must come before Set_Operators, which turns the operator texts stored here into
    // matrices.
    if (atoms.Field_Applied && !rd.Field_Operators(nfile)) return;
    rd.Set_Operators();
    if (ERR_MagSym) return;
    if (shubnikov) {
        // The group is handed over just when the reading has succeeded; asking for it without a
        // shubnikov line is an error.
        if (rd.shub) *shubnikov = rd.local;
        else fail(" Shubnikov Group has not been provided ");
    }
}

}  // namespace LTCX_Magnetic_Symmetry
