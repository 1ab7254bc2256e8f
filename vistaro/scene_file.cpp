// The KVW scene file reader (LCF structure files are read by the same
// rules: lines outside the grammar are ignored).
//
// Keywords are found anywhere in a line, in any letter case, because the
// programs that write scenes put several on one line (MULTCELL, SVIEW).
// TITLE lines are the exception: their text is the title and nothing in it
// is a keyword.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <thread>

#include "math/ascii.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/point_sets.hpp"
#include "math/string_numbers.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "vistaro/scene.hpp"

namespace Vistaro {

namespace {

std::string Upper(std::string_view s) {
    std::string u(s);
    LTCX_Ascii::To_Upper(u);
    return u;
}

std::string Lower(std::string_view s) {
    std::string u(s);
    LTCX_Ascii::To_Lower(u);
    return u;
}

std::string Left_Trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t");
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// Reads n numbers of a text in free format.
template <class T>
bool Numbers(std::string_view text, T* v, int n) {
    LTCX_Lines::Text_List list(text);
    for (int i = 0; i < n; ++i)
        if (!list.Next(v[i])) return false;
    return true;
}

// One line of the file: the text as written (leading blanks removed, 256
// characters) and its capitalised copy.
struct Line {
    std::string text, upper;
    bool Has(std::string_view key) const { return upper.find(key) != std::string::npos; }
    // The text after the first occurrence of key.
    std::string After(std::string_view key) const {
        const std::size_t at = upper.find(key);
        return at == std::string::npos ? std::string() : text.substr(at + key.size());
    }
    std::string First_Word() const {
        const std::size_t e = upper.find_first_of(" \t,");
        return upper.substr(0, e);
    }
};

// Blanks the n words after position `from` of the capitalised copy (a word
// in double quotes is one word), so that nothing in them is a keyword.
void Mask_Words(std::string& u, std::size_t from, int n) {
    std::size_t p = from;
    for (int w = 0; w < n; ++w) {
        while (p < u.size() && (u[p] == ' ' || u[p] == '\t')) ++p;
        if (p >= u.size()) return;
        const bool quoted = u[p] == '"';
        const std::size_t b = p;
        if (quoted) {
            const std::size_t e = u.find('"', p + 1);
            p = e == std::string::npos ? u.size() : e + 1;
        } else {
            while (p < u.size() && u[p] != ' ' && u[p] != '\t' && u[p] != ',') ++p;
        }
        std::fill(u.begin() + std::ptrdiff_t(b), u.begin() + std::ptrdiff_t(p), ' ');
    }
}

Line Make_Line(std::string raw) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.size() > 256) raw.resize(256);
    Line l;
    l.text = Left_Trim(raw);
    l.upper = Upper(l.text);
    // Names and operator texts are no keywords: an atom labelled "Box1" or
    // an operator text must not make items of their own. Keywords the
    // refinement program joins to others (MULTCELL, SVIEW) are kept.
    std::string& u = l.upper;
    const std::size_t e = u.find_first_of(" \t");
    const std::string first = u.substr(0, e);
    if (first == "SYMM" || first == "MSYM" || first == "GENR") {
        if (e != std::string::npos) std::fill(u.begin() + std::ptrdiff_t(e), u.end(), ' ');
        return l;
    }
    for (const auto& [key, words] : {std::pair<const char*, int>{"MATOM", 2}, {"ATOM", 2}, {"BOND", 2},
                                     {"CONN", 2}, {"POLY", 1}}) {
        const std::size_t at = u.find(key);
        if (at == std::string::npos) continue;
        Mask_Words(u, at + std::strlen(key), words);
        break;
    }
    return l;
}

bool Comment(const Line& l) { return l.text.empty() || l.text[0] == '!' || l.text[0] == '#'; }

// Label, symbol and x, y, z of an ATOM or MATOM text; false when z cannot be read.
bool Atom_Words(std::string_view text, std::string& label, std::string& symbol, Vec3f& xyz) {
    std::string t = Strip_Parentheses(text.substr(0, std::min<std::size_t>(text.size(), 132)));
    std::array<std::string, 10> w;
    int n = 0;
    LTCX_String_Utilities::GetWord(t, w, n);
    if (n < 5) return false;
    for (auto& x : w) x = x.substr(0, std::min<std::size_t>(x.size(), 50));
    // x and y must read as z must: a NaN, an infinity, a number beyond single
    // precision or a word would put the atom at 0 unseen.
    Vec3f x{};
    for (int k = 0; k < 3; ++k)
        if (!LTCX_Lines::List_Value(w[std::size_t(2 + k)], x[std::size_t(k)])) return false;
    label = w[0].substr(0, std::min<std::size_t>(w[0].size(), 10));
    symbol = w[1].substr(0, std::min<std::size_t>(w[1].size(), 2));
    xyz = x;
    return true;
}

// Names of a BOND or CONN text end at the first blank or comma.
bool Rule_Words(std::string_view text, std::size_t width, std::string& from, std::string& to, float& dmin,
                float& dmax) {
    std::vector<std::string> items;
    std::size_t p = 0;
    while (items.size() < 4) {
        while (p < text.size() && LTCX_Lines::Is_List_Separator(text[p])) ++p;
        if (p >= text.size()) break;
        const std::size_t b = p;
        while (p < text.size() && !LTCX_Lines::Is_List_Separator(text[p])) ++p;
        items.emplace_back(text.substr(b, p - b));
    }
    if (items.size() < 4) return false;
    from = items[0].substr(0, std::min(width, items[0].size()));
    to = items[1].substr(0, std::min(width, items[1].size()));
    return LTCX_Lines::List_Value(items[2], dmin) && LTCX_Lines::List_Value(items[3], dmax);
}

// Whether the keyword stands at the start of a word of the line (not inside
// another word, as ATOM in NATOMS): only such a line is told about when its
// values do not read.
bool Starts_Word(const Line& l, std::string_view key) {
    const std::size_t at = l.upper.find(key);
    return at != std::string::npos && (at == 0 || !LTCX_Ascii::Is_Letter(l.upper[at - 1]));
}

struct Reader {
    Reader(Viewer_State& state, Quaternion* v, std::string file) : s(state), view(v), name(std::move(file)) {}
    Viewer_State& s;
    Quaternion* view;
    std::string name;
    std::vector<Line> lines;
    // A line skipped or defaulted: told with its file and line.
    // `kept`: what the line gave is written back or asked about on its own.
    void Note(std::size_t i, const std::string& what, bool kept = false) {
        s.read_notes.push_back(what + " (" + (name.empty() ? std::string("scene") : name) + ", line " +
                               std::to_string(i + 1) + "): " + Trim(lines[i].text));
        if (!kept) s.lines_left_out.push_back(s.read_notes.back());
    }

    // The n numbers after `key` on line i, when the line has the key; a key
    // that starts a word and whose numbers do not read (a word, nan, inf, a
    // number beyond single precision, a value left out) is told, with what
    // stands in for them.
    template <class T>
    bool Keyed(std::size_t i, std::string_view key, T* v, int n, std::string_view instead) {
        const Line& l = lines[i];
        if (!l.Has(key)) return false;
        if (Numbers(l.After(key), v, n)) return true;
        if (Starts_Word(l, key))
            Note(i, std::string(key) + " not read, its " + (n == 1 ? std::string("value does") : std::to_string(n) + " values do") +
                        " not read: " + std::string(instead));
        return false;
    }

    Colour colour{1, 1, 1, 1};
    float radius = 1.0f;
    float moment_scale = 1.0f;
    bool by_symbol = false, gen_accepted = true, ops_accepted = true, in_block = false, msym_accepted = false,
         centric = false, op_table = false, spherical = false, group = false, mag_stored = false;
    int plain_atoms = 0;
    char lattice = 'P';
    bool lattice_given = false;
    std::string symbol;  // of the group read by symbol, and its line
    std::size_t symbol_line = 0;
    std::vector<Vec3f> k_vectors;
    std::vector<std::string> operators;
    std::vector<std::vector<std::string>> moment_parts;
    bool msym_skipped = false;  // the SYMM line before was no operator: its MSYM lines go too
    // The magnetic atom whose SKP lines may follow.
    bool atom_open = false;
    std::string m_label, m_symbol;
    Vec3f m_xyz{};
    Mag_Atom_Options m_options;
    std::vector<Moment_Term_Type> terms;

    void Read_All();
    std::size_t Line_Step(std::size_t i);
    void Orientation(std::size_t i);
    std::size_t Magnetic(std::size_t i, const Line& l, bool hidden);
    void Store_Symmetry();
    std::size_t Operator_Table(std::size_t i);
    std::size_t Terms(std::size_t i);
    bool Term(const Line& l, Moment_Term_Type& t);
};

void Reader::Orientation(std::size_t i) {
    constexpr double rad = 0.017453292519943295;
    Quaternion kept_view{1, 0, 0, 0};  // where the view is not wanted
    Quaternion* const view = this->view ? this->view : &kept_view;
    double v[4];
    const char* const kept = "the orientation before it is kept";
    if (Keyed(i, "VIEW", v, 3, kept)) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (n > 1.0e-5) {
            const double ux = v[0] / n, uy = v[1] / n, uz = v[2] / n;
            const double angle = std::acos(std::clamp(uz, -1.0, 1.0));
            const double ax = -uy, ay = ux, al = std::sqrt(ax * ax + ay * ay);
            if (al > 1.0e-5) *view = {std::cos(angle / 2), std::sin(angle / 2) * ax / al, std::sin(angle / 2) * ay / al, 0};
        }
    }
    if (Keyed(i, "ROTXYZ", v, 3, kept)) {
        const Quaternion qx{std::cos(v[0] * rad / 2), std::sin(v[0] * rad / 2), 0, 0};
        const Quaternion qy{std::cos(v[1] * rad / 2), 0, std::sin(v[1] * rad / 2), 0};
        const Quaternion qz{std::cos(v[2] * rad / 2), 0, 0, std::sin(v[2] * rad / 2)};
        *view = Quat_Product(Quat_Product(qz, qy), qx);
    }
    if (Keyed(i, "ROTAX", v, 4, kept)) {
        *view = Quat_From_Axis(v[0], {v[1], v[2], v[3]});
        s.rotax_read = Viewer_State::Rotax_Read{{v[0], v[1], v[2], v[3]}, *view};
    }
    // SPHERICAL (the magnetic block's flag) holds no angles.
    if (lines[i].Has("SPHER") && !lines[i].Has("SPHERICAL") && Keyed(i, "SPHER", v, 2, kept)) {
        const double th = v[0] * rad, ph = v[1] * rad;
        const double ax = -std::sin(ph) * std::sin(th), ay = std::cos(ph) * std::sin(th);
        const double al = std::sqrt(ax * ax + ay * ay);
        if (al > 1.0e-5) *view = {std::cos(th / 2), std::sin(th / 2) * ax / al, std::sin(th / 2) * ay / al, 0};
    }
}

bool Reader::Term(const Line& l, Moment_Term_Type& t) {
    const std::string text = Strip_Parentheses(l.After("SKP").substr(0, 132));
    LTCX_Lines::Text_List list(text);
    float v[7] = {};
    bool ok = list.Next(t.k_index) && list.Next(t.set_index);
    for (float& x : v) ok = ok && list.Next(x);
    if (spherical) {
        const auto& cc = s.crystal_cell;
        const float edge[3] = {cc.lengths[0], cc.lengths[1], cc.lengths[2]};
        for (int part = 0; part < 2; ++part) {
            Vec3f xo{};
            LTCX_Math_3D::Get_Cart_From_Spher_Sp(v[3 * part], v[3 * part + 2], v[3 * part + 1], xo, "D");
            for (int i = 0; i < 3; ++i) {
                float f = 0;
                for (int j = 0; j < 3; ++j) f += cc.Orth_Cr_cel[i][j] * xo[std::size_t(j)];
                v[3 * part + i] = f * edge[i];
            }
        }
    }
    for (int i = 0; i < 3; ++i) t.coef[std::size_t(i)] = {v[i], v[3 + i]};
    t.phase = v[6];
    t.colour = colour;
    return ok;
}

// SKP lines from i: the terms of the open magnetic atom, then the atom is
// stored. Returns the index of the first line after the run.
std::size_t Reader::Terms(std::size_t i) {
    // A term whose numbers do not read is skipped: read as zeros it would be
    // a moment the file does not give.
    const auto add = [&](std::size_t k) {
        Moment_Term_Type t;
        if (Term(lines[k], t)) terms.push_back(t);
        else Note(k, "SKP line skipped, its moment terms do not read");
    };
    add(i);
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
        const Line& l = lines[j];
        if (Comment(l)) continue;
        if (!l.Has("SKP")) break;
        float c[4];
        if (Keyed(j, "COLOR", c, 4, "the colour before it is kept")) colour = {c[0], c[1], c[2], c[3]};
        add(j);
    }
    m_options.moment_scale = moment_scale;
    m_options.group_sum = group;
    m_options.envelope_width = radius;
    // Without a term that reads the atom has no moment: it is left out, as
    // a MATOM line without SKP lines is (and as its saved file would read).
    if (terms.empty()) Note(i, "MATOM " + m_label + " left out, none of its SKP lines reads");
    else Add_Mag_Atom(s, m_label, m_symbol, m_xyz, std::move(terms), m_options);
    terms.clear();
    group = false;
    moment_scale = 1.0f;
    atom_open = false;
    return j;
}

// The operator table that starts at line i: up to the next MATOM line.
std::size_t Reader::Operator_Table(std::size_t i) {
    namespace Sym = LTCX_Crystallographic_Symmetry;
    bool from_time_reversal = false;
    std::size_t j = i;
    for (; j < lines.size(); ++j) {
        const Line& l = lines[j];
        if (l.upper.find("MATOM") != std::string::npos) break;
        if (Comment(l)) continue;
        // The table's heading (SHUB, or its column titles) holds no operator.
        if (j == i && (l.Has("U,V,W") || l.Has("MX,MY,MZ") || l.Has("SHUB"))) continue;
        std::string t = l.text;
        if (const auto bang = t.find('!'); bang != std::string::npos) t.resize(bang);
        std::array<std::string, 10> w;
        int n = 0;
        LTCX_String_Utilities::GetWord(Lower(t), w, n);
        if (n == 0) continue;
        // A line of the table that is no operator (a number and a word, an
        // operator that does not read) is left out and said.
        LTCX_Math::Mat3<int> R0{};
        Vec3f t0{};
        if (n >= 3) Sym::Read_Xsym(w[1], 1, R0, t0, true);
        const bool operator_read = n >= 3 && !Sym::ERR_Symm;
        Sym::Init_Err_Symm();
        if (!operator_read) {
            Note(j, "operator line skipped, it holds no number, operator and moment part");
            continue;
        }
        std::string part = w[2];
        if (!from_time_reversal && part.find('u') != std::string::npos) {
            // as written
        } else if (!from_time_reversal && part.find("mx") != std::string::npos) {
            for (char& c : part) {
                if (c == 'm') c = ' ';
                else if (c == 'x') c = 'u';
                else if (c == 'y') c = 'v';
                else if (c == 'z') c = 'w';
            }
            part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
        } else {
            from_time_reversal = true;
            int tr = 1;
            LTCX_Lines::List_Value(part, tr);
            LTCX_Math::Mat3<int> R{};
            Vec3f tv{};
            Sym::Read_Xsym(w[1], 1, R, tv, false);
            const int det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                            R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                            R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
            LTCX_Math::Mat3<int> M{};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) M[a][b] = det * tr * R[a][b];
            part = Sym::Get_SymSymbI(M, {0, 0, 0});
            for (char& c : part) {
                if (c == 'x') c = 'u';
                else if (c == 'y') c = 'v';
                else if (c == 'z') c = 'w';
            }
        }
        operators.push_back(w[1]);
        moment_parts.push_back({part + ",0.0"});
    }
    if (plain_atoms == 0 && !operators.empty()) {
        Set_Scene_Group(s, "", operators, true);
        by_symbol = true;
    }
    return j;
}

// The magnetic symmetry read so far, stored once per file: at the first
// MATOM, or at the end of a block without one (so that a scene saved
// without magnetic atoms keeps its vectors and operators).
void Reader::Store_Symmetry() {
    namespace Sym = LTCX_Crystallographic_Symmetry;
    if (mag_stored) return;
    if (centric) {
        const std::size_t n = operators.size();
        for (std::size_t j = 0; j < n; ++j) {
            LTCX_Math::Mat3<int> R{};
            Vec3f tv{};
            Sym::Read_Xsym(operators[j], 1, R, tv, false);
            for (auto& row : R)
                for (int& x : row) x = -x;
            for (float& x : tv) x = -x;
            operators.push_back(Sym::Get_SymSymbI(R, tv));
            moment_parts.push_back(moment_parts[j]);
        }
    }
    Set_Mag_Symmetry(s, lattice_given ? lattice : 'P', k_vectors, operators, moment_parts);
    mag_stored = true;
}

// The magnetic block's part of line i; returns the next line to read.
std::size_t Reader::Magnetic(std::size_t i, const Line& l, bool hidden) {
    namespace Sym = LTCX_Crystallographic_Symmetry;
    if (l.Has("LATTICE")) {
        const std::string t = Left_Trim(l.After("LATTICE"));
        const bool minus = !t.empty() && t[0] == '-';
        const char c = t.size() > std::size_t(minus) ? LTCX_Ascii::Upper(t[minus]) : ' ';
        // Only a lattice letter names a lattice.
        if (std::string_view("PABCIRF").find(c) != std::string_view::npos && c != ' ') {
            lattice = c;
            lattice_given = true;
            centric = centric || minus;
        }
    }
    if (l.Has("MAGCENT")) centric = true;
    // A propagation vector is a line whose first word is K or KVECT (a
    // potassium atom's line holds "K " too).
    auto vector_line = [](const Line& x) {
        const std::string w = x.First_Word();
        return w == "K" || w == "KVECT";
    };
    if (vector_line(l)) {
        std::size_t j = i;
        for (; j < lines.size(); ++j) {
            const Line& x = lines[j];
            if (Comment(x)) continue;
            if (!vector_line(x)) break;
            Vec3f k{};
            // A vector that does not read is no vector (0 0 0 in part).
            if (Numbers(x.text.substr(x.First_Word().size()), k.data(), 3)) k_vectors.push_back(k);
            else Note(j, "K line skipped, its three components do not read");
        }
        return j;
    }
    if (l.Has("SYMM")) {
        std::string t = Left_Trim(l.After("SYMM"));
        t = Trim(t.substr(0, std::min<std::size_t>(t.size(), 80)));
        // A line that holds no operator (blanks and a tab, a word) is left
        // out with its moment lines, and said: kept, it would be an
        // operator of nothing that the next save drops.
        LTCX_Math::Mat3<int> R{};
        Vec3f tv{};
        Sym::Read_Xsym(t, 1, R, tv, true);
        const bool read = !t.empty() && !Sym::ERR_Symm;
        Sym::Init_Err_Symm();
        if (!read) {
            Note(i, "SYMM line skipped, it holds no operator");
            msym_skipped = true;
            msym_accepted = false;
            return i + 1;
        }
        operators.push_back(t);
        moment_parts.emplace_back();
        msym_accepted = true;
        msym_skipped = false;
    }
    if (l.Has("MSYM") && ((msym_accepted && !operators.empty()) || msym_skipped)) {
        std::size_t j = i;
        for (; j < lines.size(); ++j) {
            const Line& x = lines[j];
            if (Comment(x)) continue;
            if (!x.Has("MSYM")) break;
            std::string t = Left_Trim(x.After("MSYM"));
            t = Trim(t.substr(0, std::min<std::size_t>(t.size(), 80)));
            if (msym_skipped) {
                Note(j, "MSYM line skipped with its SYMM line");
                continue;
            }
            // The moment part of an operator: three components of u, v, w
            // and a phase. One of none (",,,0.0") is left out and said.
            LTCX_Math::Mat3<int> Rm{};
            float phase = 0;
            Sym::Read_Msymm(t, Rm, phase, true);
            const bool read = !Sym::ERR_Symm && std::count(t.begin(), t.end(), ',') >= 2 &&
                              std::any_of(Rm.begin(), Rm.end(), [](const auto& row) {
                                  return std::any_of(row.begin(), row.end(), [](int v) { return v != 0; });
                              });
            Sym::Init_Err_Symm();
            if (!read) {
                Note(j, "MSYM line skipped, it holds no moment operator");
                continue;
            }
            moment_parts.back().push_back(t);
        }
        msym_accepted = false;
        msym_skipped = false;
        return j;
    }
    // A table starts on a line before the MATOM line it ends at.
    if (op_table && operators.empty() && !l.Has("MATOM")) return Operator_Table(i);
    if (l.Has("MATOM")) {
        Store_Symmetry();
        std::string label, symbol;
        Vec3f xyz{};
        const bool read = Atom_Words(l.After("MATOM"), label, symbol, xyz);
        if (!read) Note(i, "MATOM line skipped, its label, symbol and x, y, z do not read");
        if (read) {
            atom_open = true;
            terms.clear();
            m_label = label, m_symbol = symbol, m_xyz = xyz;
            m_options = {};
            m_options.nodisplay = hidden;
        }
        if (!l.Has("COLOR")) colour = Element_Colour(Pad(symbol, 2));
        if (plain_atoms == 0 && read) {
            for (int a = 0; a < 3; ++a) {
                s.coord_min[std::size_t(a)] = std::min(s.coord_min[std::size_t(a)], xyz[std::size_t(a)]);
                s.coord_max[std::size_t(a)] = std::max(s.coord_max[std::size_t(a)], xyz[std::size_t(a)]);
            }
            if (!l.Has("RADIUS")) radius = Element_Radius(Pad(symbol, 2));
            Add_Atom(s, label, symbol, xyz, 0.5f, radius, hidden, l.Has("COLOR") ? std::optional<Colour>(colour)
                                                                                 : std::nullopt);
        }
        if (read) {
            m_options.envelope = l.Has("ENVELOP");
            m_options.edges = l.Has("EDGE");
            float c[4] = {0, 0, 0, 1};
            if (Keyed(i, "EDGECOL", c, 3, "the edges are black")) m_options.edge_colour = Colour{c[0], c[1], c[2], 1};
            else m_options.edge_colour = Colour{0, 0, 0, 1};
            if (Keyed(i, "ENVELOPCOL", c, 4, "the envelope keeps its colour"))
                m_options.envelope_colour = Colour{c[0], c[1], c[2], c[3]};
        }
        return i + 1;
    }
    if (l.Has("SKP") && atom_open) return Terms(i);
    return i + 1;
}

// Steps 5 to 12 for line i; returns the next line to read.
std::size_t Reader::Line_Step(std::size_t i) {
    const Line& l = lines[i];
    if (Comment(l)) return i + 1;
    if (l.First_Word() == "TITLE") {
        s.title = Trim(l.text.substr(5));
        return i + 1;
    }
    // Step 6: flags.
    if (l.Has("MOLECULE")) s.molecule_mode = true;
    if (l.Has("U,V,W") || l.Has("MX,MY,MZ") || l.Has("SHUB")) op_table = true;
    if (l.Has("ARROW_DISP")) s.primitives.arrow_offset = 0;
    if (l.Has("SPHERICAL")) spherical = true;
    if (l.Has("GROUP")) group = true;
    const bool hidden = l.Has("NODISPLAY");
    // Step 7: the current colour, radius and moment scale.
    float v[6];
    const bool has_colour = Keyed(i, "COLOR", v, 4, "the colour before it is kept");
    if (has_colour) colour = {v[0], v[1], v[2], v[3]};
    if (Keyed(i, "RADIUS", v, 1, "the radius before it is kept")) radius = v[0];
    if (in_block && Keyed(i, "SCALE", v, 1, "the moments keep the scale before it")) moment_scale = v[0];
    // Step 8: the orientation.
    // Read without a view (a reload keeps the one shown), the orientation
    // lines are still read, so that one that does not read is told.
    Orientation(i);
    // Step 9: the group from its symbol.
    if (l.Has("SPACEG") || l.Has("SPGR")) {
        std::string t = l.After(l.Has("SPACEG") ? "SPACEG" : "SPGR");
        t = Trim(t.substr(0, std::min<std::size_t>(t.size(), 80)));
        Set_Scene_Group(s, t);
        by_symbol = true;
        symbol = t;
        symbol_line = i;
    }
    // Step 10: runs of generators or operators.
    auto run = [&](std::string_view key, bool complete) {
        std::vector<std::string> texts;
        std::size_t j = i;
        for (; j < lines.size(); ++j) {
            const Line& x = lines[j];
            if (!x.Has(key)) break;
            std::string t = Left_Trim(x.After(key));
            texts.push_back(Trim(t.substr(0, std::min<std::size_t>(t.size(), 80))));
        }
        Set_Scene_Group(s, "", texts, complete);
        return j;
    };
    if (l.Has("GENR") && gen_accepted && !by_symbol) {
        gen_accepted = false;
        return run("GENR", false);
    }
    if (l.Has("SYMM") && !in_block && ops_accepted && !by_symbol) {
        ops_accepted = false;
        return run("SYMM", true);
    }
    // Step 11: the main keywords.
    if (Keyed(i, "BKG", v, 4, "the background keeps its colour")) s.background_colour = {v[0], v[1], v[2], v[3]};
    if (l.Has("BOX")) {
        if (!Numbers(l.After("BOX"), v, 6) || !Set_Box_Limits(s, v[0], v[1], v[2], v[3], v[4], v[5])) {
            Reset_Box(s);
            if (Starts_Word(l, "BOX")) {
                Note(i, "BOX line read as the default box, its six limits do not read", true);
                s.box_stand_in = s.read_notes.back();
            }
        }
    }
    if (l.Has("CELL")) {
        if (!Numbers(Strip_Parentheses(l.After("CELL")), v, 6) || !Set_Cell(s, v[0], v[1], v[2], v[3], v[4], v[5])) {
            Set_Cell(s, 10, 10, 10, 90, 90, 90);
            Note(i, "CELL line read as the cell 10 10 10 90 90 90, its six numbers do not read as a cell", true);
            s.cell_stand_in = s.read_notes.back();
        }
        if (s.cell) {
            s.cell->nodisplay = hidden;
            s.cell->multiple = l.Has("MULTIPLE");
            if (has_colour) s.cell->cell_colour = colour;
        }
    }
    if (l.Has("ATOM") && !in_block) {
        std::string label, symbol;
        Vec3f xyz{};
        if (Atom_Words(l.After("ATOM"), label, symbol, xyz)) {
            for (int a = 0; a < 3; ++a) {
                s.coord_min[std::size_t(a)] = std::min(s.coord_min[std::size_t(a)], xyz[std::size_t(a)]);
                s.coord_max[std::size_t(a)] = std::max(s.coord_max[std::size_t(a)], xyz[std::size_t(a)]);
            }
            const float r = l.Has("RADIUS") ? radius : Element_Radius(Pad(symbol, 2));
            Add_Atom(s, label, symbol, xyz, 0.5f, r, hidden, has_colour ? std::optional<Colour>(colour) : std::nullopt);
            ++plain_atoms;
        } else if (Starts_Word(l, "ATOM")) {
            Note(i, "ATOM line skipped, its label, symbol and x, y, z do not read");
        }
    }
    std::string from, to;
    float dmin = 0, dmax = 0;
    // A BOND (labels) or CONN (symbols) rule of the names and distances read.
    const auto add_rule = [&](bool by_species) {
        Add_Bond_Rule(s, {.from = from,
                          .to = to,
                          .dmin = dmin,
                          .dmax = dmax,
                          .radius = l.Has("RADIUS") ? radius : 1.0f,
                          .nodisplay = hidden,
                          .by_species = by_species,
                          .colour = has_colour ? std::optional<Colour>(colour) : std::nullopt});
    };
    if (l.Has("BOND")) {
        if (Rule_Words(l.After("BOND"), 10, from, to, dmin, dmax))
            add_rule(false);
        else if (Starts_Word(l, "BOND"))
            Note(i, "BOND line skipped, its two names and two distances do not read");
    }
    if (l.Has("POLY")) {
        std::string centre;
        LTCX_Lines::Text_List list(l.After("POLY"));
        std::string t = l.After("POLY");
        const std::size_t b = t.find_first_not_of(" \t,");
        if (b != std::string::npos) {
            const std::size_t e = t.find_first_of(" \t,", b);
            centre = t.substr(b, std::min<std::size_t>(e == std::string::npos ? t.size() - b : e - b, 10));
            Vec3f edge{0, 0, 0};
            float c[3];
            if (Keyed(i, "EDGECOL", c, 3, "the edges are black")) edge = {c[0], c[1], c[2]};
            Add_Poly_Rule(s, centre, hidden, has_colour ? std::optional<Colour>(colour) : std::nullopt,
                          l.Has("EDGE"), edge, radius);
        }
    }
    if (l.Has("CONN")) {
        if (Rule_Words(l.After("CONN"), 2, from, to, dmin, dmax)) {
            s.conn_reach = std::max(s.conn_reach, dmax);
            add_rule(true);
        } else if (Starts_Word(l, "CONN")) {
            Note(i, "CONN line skipped, its two symbols and two distances do not read");
        }
    }
    const bool opens = l.Has("MAG_STRUCTURE") || l.text[0] == '{';
    const bool closes = l.Has("END_MAG_STRUCTURE") || l.text[0] == '}';
    if (closes) {
        if (in_block && !mag_stored && (lattice_given || !k_vectors.empty() || !operators.empty())) Store_Symmetry();
        in_block = false;
        if (!mag_stored) operators.clear(), moment_parts.clear(), k_vectors.clear();
        return i + 1;
    }
    if (opens) {
        in_block = true;
        if (!mag_stored) operators.clear(), moment_parts.clear();
        return i + 1;
    }
    if (in_block) return Magnetic(i, l, hidden);
    return i + 1;
}

void Reader::Read_All() {
    for (std::size_t i = 0; i < lines.size();) i = Line_Step(i);
    // An R symbol without its axes takes those of the cell, wherever the
    // CELL line stands; on a cell of neither axes no group is shown.
    if (by_symbol && s.cell && LTCX_Crystallographic_Symmetry::R_Axes_Open(symbol)) {
        std::string resolved, why;
        if (!LTCX_Crystallographic_Symmetry::Symbol_For_Cell(symbol, s.crystal_cell.lengths, s.crystal_cell.angles,
                                                             resolved, why)) {
            Note(symbol_line, Trim(why) + "; the atoms are shown without their group", true);  // written back as read
            Reset_Scene_Group(s);
            s.group_as_read = symbol;
        } else if (resolved != symbol) {
            Set_Scene_Group(s, resolved);
        }
    }
    if (in_block && !mag_stored && (lattice_given || !k_vectors.empty() || !operators.empty())) Store_Symmetry();
    if (s.molecule_mode)
        Set_Box_Limits(s, s.coord_min[0], s.coord_max[0], s.coord_min[1], s.coord_max[1], s.coord_min[2],
                       s.coord_max[2]);
    // The arrow follows ARROW_DISP whenever it was built before.
    if (s.moment_arrow_list != 0) Build_Moment_Arrow(s);
}

}  // namespace

std::string Strip_Parentheses(std::string_view text) {
    std::string t(text);
    for (;;) {
        const std::size_t a = t.find('(');
        if (a == std::string::npos) break;
        const std::size_t b = t.find(')', a);
        if (b == std::string::npos) break;
        std::fill(t.begin() + std::ptrdiff_t(a), t.begin() + std::ptrdiff_t(b) + 1, ' ');
    }
    return t;
}

void Read_Scene_Stream(Viewer_State& s, std::istream& in, Quaternion* view, const std::string& name) {
    Reader r{s, view, name};
    for (std::string raw; LTCX_Lines::Get_Line(in, raw);) r.lines.push_back(Make_Line(std::move(raw)));
    // The scene is emptied only once there is something to read it from.
    Clear_Scene(s);
    s.primitives.arrow_offset = -0.5f;
    s.molecule_mode = false;
    s.conn_reach = 1.9f;
    s.coord_min = {2, 2, 2};
    s.coord_max = {-2, -2, -2};
    s.title.clear();
    s.read_notes.clear();
    s.lines_left_out.clear();
    if (view) {
        *view = {1, 0, 0, 0};
        s.rotax_read.reset();
    }
    r.Read_All();
}

bool Read_Scene_File(Viewer_State& s, const std::string& name, Quaternion* view, bool retry) {
    std::ifstream in;
    for (int attempt = 0; attempt < (retry ? 10 : 1) && !in.is_open(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        in.clear();
        in.open(LTCX_Files::To_Path(name));
    }
    if (!in.is_open()) return false;
    Read_Scene_Stream(s, in, view, name);
    return true;
}

}  // namespace Vistaro
