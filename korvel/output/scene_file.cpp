// The scene-file writer.
#include "output/scene_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "output/pending_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Fixed_Text;

// Writes the scene file of one phase as text lines to a stream the caller owns. GEN_KVW_FILE
// selects the parts by mode; a full file runs from title and symmetry through cell, box, view and
// background to the atoms or the magnetic block. The free texts of the phase (name, cell
// information, atom comments) are searched for keywords, mostly in an upper-cased copy, and cut at
// the positions found. Colour names become numbers through this table, whose row order matters
// because Find_Colour searches it from the end. Atoms and phases are numbered from 1, and the
// arrays are indexed with that number less one.
const std::array<Scene_Colour, 19> Scene_Colours{{
    {"BLACK", 0.00f, 0.00f, 0.00f},     {"WHITE", 1.00f, 1.00f, 1.00f},    {"YELLOW", 1.00f, 1.00f, 0.00f},
    {"RED", 1.00f, 0.00f, 0.00f},       {"GREEN", 0.00f, 1.00f, 0.00f},    {"BLUE", 0.00f, 0.00f, 1.00f},
    {"GREY", 0.50f, 0.50f, 0.50f},      {"VIOLET", 0.90f, 0.50f, 0.90f},   {"CYAN", 0.00f, 1.00f, 1.00f},
    {"BROWN", 0.54f, 0.27f, 0.07f},     {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
    {"ORANGE", 1.00f, 0.64f, 0.00f},    {"SALMON", 0.97f, 0.50f, 0.44f},   {"PINK", 1.00f, 0.75f, 0.79f},
    {"DEEPPINK", 1.00f, 0.08f, 0.57f},  {"MAGENTA", 1.00f, 0.00f, 1.00f},  {"PURPLE", 0.63f, 0.12f, 0.94f},
    {"GOLD", 1.00f, 0.84f, 0.00f},
}};

namespace {

constexpr std::size_t Text_Length = 132;

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// A 1-based slice first..last of s; empty when it has no characters.
std::string Slice(std::string_view s, std::size_t first, std::size_t last) {
    // Both ends are inclusive: columns 2 to 4 of "ABCDEF" give substr(1, 3) = "BCD". An end past
    // the text is clipped. The empty result for last < first is relied on by callers that pass the
    // position before a keyword, which is 0 when the keyword stands in column 1.
    if (first < 1 || last < first || first > s.size()) return {};
    return std::string(s.substr(first - 1, std::min(last, s.size()) - first + 1));
}

// 1-based position of `what` in s, 0 when absent.
std::size_t Pos(std::string_view s, std::string_view what) {
    const auto at = s.find(what);
    // Because 0 means absent, a caller can start at Pos + 1 and get the whole text when there is
    // no "#".
    return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

// GOLD gives " 1.00 0.84 0.00 1.00", 20 characters with a leading blank, so it can follow a
// keyword directly.
std::string Colour_Text(const Scene_Colour& c) {
    return Fmt_F(c.r, 5, 2) + Fmt_F(c.g, 5, 2) + Fmt_F(c.b, 5, 2) + Fmt_F(1.0, 5, 2);
}

int Find_Colour(std::string_view text, std::size_t width, std::size_t& position) {
    // Names are compared as 9-character fields, so a name at the very end of the text needs the
    // blanks added here: "COLOR RED" matches RED at position 6 only after padding.
    const std::string padded = Fixed_Text(text, std::max(width, text.size()));
    // From the last row: DEEPPINK before PINK, DARKGREEN and SEAGREEN before GREEN.
    for (int row = int(Scene_Colours.size()); row >= 1; --row) {
        // The blanks behind a short name are part of the match, which keeps RED from matching in
        // "REDDISH" but also means that text following the name too closely prevents a match.
        const auto at = padded.find(Fixed_Text(Scene_Colours[std::size_t(row - 1)].name, 9));
        if (at != std::string::npos) {
            // position is written only on a match, so callers set it beforehand.
            position = at;
            return row;
        }
    }
    return 0;
}

void Scene_View_Texts(std::string_view title, std::string& view, std::string& background) {
    view.clear();
    background.clear();
    // Positions found in u are applied to title, which works only as long as upper-casing keeps
    // the length.
    const std::string u = U_Case(title.substr(0, std::min(title.size(), Text_Length)));
    // The loop has no break: the last key found in this list wins. In "A SVIEW 1" VIEW matches at
    // 3, then SVIEW at 2 replaces it, so the view text keeps its full keyword. SVIEW must
    // therefore stay behind VIEW.
    for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"})
        if (const auto at = u.find(key); at != std::string::npos)
            view = std::string(title.substr(at, Text_Length));
    if (!Trim(view).empty()) {
        // A background written behind the view is part of the view text at this point. It is
        // copied out first, then the view is cut before BKG.
        if (const auto k = view.find("BKG"); k != std::string::npos) {
            background = view.substr(k + 3);
            view.resize(k);
        }
    } else if (const auto k = u.find("BKG"); k != std::string::npos) {
        background = u.substr(k + 3);
    }
    if (!Trim(background).empty()) {
        std::size_t at = 0;
        // A colour name replaces the whole background text by its four numbers; text without a
        // known name, such as numbers already given, is kept.
        if (const int row = Find_Colour(background, Text_Length, at); row > 0)
            background = Colour_Text(Scene_Colours[std::size_t(row - 1)]);
    }
}

// In "#DISPLAY X BOX 0 1 0 1 0 1 MULTCELL" the marks are found at columns 1, 12 and 28, so the
// tail comes from columns 2 to 11 and the box from 12 to 27. Without BOX the default box stays,
// and with neither BOX nor "#" the tail is the default display text.
void Scene_Cell_Tail_Box(std::string_view cell_info, std::string& tail, std::string& box) {
    const std::string c = Fixed_Text(cell_info, 80), uc = U_Case(c);
    const std::size_t pb = Pos(uc, "BOX"), pm = Pos(uc, "MULTCELL"), ph = Pos(uc, "#");
    static const std::string default_box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
    box = default_box;
    if (pb == 0 && ph == 0) {
        tail = " DISPLAY MULTIPLE";
    } else if (pb == 0) {
        tail = Trim(Slice(c, ph + 1, pm == 0 ? 80 : pm - 1));
    } else {
        // With BOX but no "#", ph is 0 and the tail starts at column 1.
        tail = Trim(Slice(c, ph + 1, pb - 1));
        box = Trim(Slice(c, pb, pm == 0 ? 80 : pm - 1));
    }
}

void Scene_Keyword_Lines(const Job_State& job, int offset, int nat, std::ostream& out) {
    // The comment from each keyword on, as written.
    const auto& at = job.atoms;
    for (int i = offset + 1; i <= offset + nat && i <= NATS; ++i) {
        const std::string& comment = at.Comment_Text[std::size_t(i - 1)];
        if (Trim(comment).empty()) continue;
        const std::string a = Fixed_Text(comment, 80), ua = U_Case(a);
        // Each keyword gives a line of its own running to the end of the comment, so "BOND a CONN
        // b" writes "BOND a CONN b" and then "CONN b".
        for (const char* key : {"BOND", "CONN", "POLY"})
            if (const auto p = ua.find(key); p != std::string::npos) out << Trim(a.substr(p)) << '\n';
    }
}

// For "#COLOR RED BOND Fe O" the text is cut to columns 2 to 11, RED is found at position 6, and
// the result is "COLOR " followed by " 1.00 0.00 0.00 1.00".
std::string Scene_Display_Text(std::string_view comment, bool poly, int* colour_row) {
    if (colour_row) *colour_row = 0;
    const std::string a = Fixed_Text(comment, 80), ua = U_Case(a);
    const std::size_t h = Pos(ua, "#");
    std::size_t last = 80;
    // The keywords are tried in this order and the first one present sets the end, whatever its
    // place relative to the others.
    if (const auto b = Pos(ua, "BOND")) last = b - 1;
    else if (const auto c = Pos(ua, "CONN")) last = c - 1;
    else if (const auto p = poly ? Pos(ua, "POLY") : 0) last = p - 1;
    std::string d = Fixed_Text(Slice(a, h + 1, last), Text_Length);
    const std::string ud = U_Case(d);
    // A colour name is replaced only if the word COLOR occurs too. Whatever follows the name in
    // the display text is dropped.
    if (ud.find("COLOR") != std::string::npos) {
        std::size_t p = 0;
        if (const int row = Find_Colour(ud, Text_Length, p); row > 0) {
            if (colour_row) *colour_row = row;
            const std::string colour = Colour_Text(Scene_Colours[std::size_t(row - 1)]);
            d = Fixed_Text(d.substr(0, p) + colour, Text_Length);
        }
    }
    return Trim(d);
}

namespace {

// Two characters of the species as the viewer names elements: Fe, O, Cu.
std::string Scene_Species(std::string_view typ, bool magnetic_form_factor) {
    const std::string t = Fixed_Text(typ, 4);
    // A magnetic form factor name has a leading letter before the element: "MFE3" gives "Fe",
    // while a plain "O2" gives "O" once the digit is blanked.
    std::string s = magnetic_form_factor ? t.substr(1, 2) : t.substr(0, 2);
    s[0] = LTCX_Ascii::Upper(s[0]);
    s[1] = LTCX_Ascii::Lower(s[1]);
    if (LTCX_Ascii::Is_Digit(s[1])) s[1] = ' ';
    return s + "  ";
}

// The group is written in one of three ways: operators given as text (Isy -1), the stored
// operators of a Shubnikov group (Isy 2), or just the symbol.
void Symmetry_Lines(const Job_State& job, int n, std::ostream& out) {
    const auto& pe = job.phase.phase[std::size_t(n - 1)];
    const std::string& symbol = pe.SpaceGroup_Symbol;
    const int isy = job.stfac.phase[std::size_t(n - 1)].Isy;
    if (isy == -1) {
        for (const std::string& line : pe.Magnetic_SG_Lines) {
            if (line.find("MSYM") != std::string::npos) continue;
            // On a blank line find_first_not_of returns npos; the min turns that into an empty
            // string where substr would otherwise throw.
            std::string s = line.substr(std::min(line.find_first_not_of(' '), line.size()));
            const auto blank = s.find(' ');
            // Drops the first word and then the blanks: "SYMM x, y, z+1/2" becomes "GENR
            // x,y,z+1/2".
            s = blank == std::string::npos ? std::string() : s.substr(blank);
            s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
            out << "GENR " << s << '\n';
        }
        if (pe.Cen == 2) out << "GENR -x,-y,-z\n";
        // The centring of the symbol's group: none for "R -3 m:r".
        LTCX_Crystallographic_Symmetry::Latsym_Of_Group(symbol);
        // The letter is read from shared state after the Latsym_Of_Group call, so the two have to
        // stay in this order.
        const std::string& letter = LTCX_Crystallographic_Symmetry::Lat_Ch;
        LTCX_Crystallographic_Symmetry::Init_Err_Symm();
        switch (letter.empty() ? ' ' : letter[0]) {
            case 'A': out << "GENR x,y+1/2,z+1/2\n"; break;
            case 'B': out << "GENR x+1/2,y,z+1/2\n"; break;
            case 'C': out << "GENR x+1/2,y+1/2,z\n"; break;
            case 'I': out << "GENR x+1/2,y+1/2,z+1/2\n"; break;
            case 'R': out << "GENR x+2/3,y+1/3,z+1/3\nGENR x+1/3 ,y+2/3,z+2/3\n"; break;
            // Two generators are enough for F: their sum (1, 1/2, 1/2) is the third centring (0,
            // 1/2, 1/2) up to a whole cell.
            case 'F': out << "GENR x+1/2,y+1/2,z\nGENR x+1/2,y,z+1/2\n"; break;
            default: break;
        }
    } else if (isy == 2) {
        const auto& cr = job.crystal.phase[std::size_t(n - 1)];
        out << "!Symmetry Operators of the Shubnikov Group: " << Trim(cr.MGp.BNS_Symbol) << '\n';
        // The count is capped by the size of the symbol array, so a larger multiplicity cannot
        // index past it.
        const int multip = std::min<int>(cr.SpG.Multiplicity, int(cr.SpG.SymopSymb.size()));
        for (int k = 1; k <= multip; ++k) out << "SYMM  " << Trim(cr.SpG.SymopSymb[std::size_t(k - 1)]) << '\n';
    } else {
        out << "SPACEG " << Trim(symbol) << '\n';
    }
}

void Cell_And_View(const Job_State& job, int n, const std::string& view, const std::string& background,
                   std::ostream& out) {
    std::string tail, box;
    Scene_Cell_Tail_Box(job.profile.phase[std::size_t(n - 1)].Cell_Info, tail, box);
    // The direct cell of pattern 1 as refined (the phase-parameter slots hold
    // the reciprocal metric during and after the cycles); the phase's own
    // cell when no pattern gave one.
    std::array<float, 6> cell = job.profile.In_Pattern(n, 1).Cell;
    // Written as a negated comparison so that a NaN edge also selects the phase's own cell. All
    // six values are replaced together, never mixed.
    if (!(cell[0] > 0.0f)) {
        const auto& c = job.crystal.phase[std::size_t(n - 1)].Cell;
        cell = {c.lengths[0], c.lengths[1], c.lengths[2], c.angles[0], c.angles[1], c.angles[2]};
    }
    std::string line = "CELL ";
    // Vistaro reads the line as free format: an edge that fills its field keeps a blank before it.
    for (int k = 0; k < 6; ++k) line += LTCX_Format::Fmt_F_Wide(cell[std::size_t(k)], k < 3 ? 12 : 9, k < 3 ? 6 : 4);
    out << line << "  " << tail << '\n' << box << '\n';
    if (!Trim(view).empty()) out << Trim(view) << '\n';
    // Scene_View_Texts took the BKG keyword off, so it is put back here; the view text still has
    // its own keyword.
    if (!Trim(background).empty()) out << "BKG " << Trim(background) << '\n';
}

void Atom_Lines(Job_State& job, int n, int offset, bool crystal_and_magnetic, std::ostream& out) {
    const auto& at = job.atoms;
    // Limits the loop to the atom tables. std::clamp needs its upper bound to be at least 0, so
    // offset must not exceed NATS.
    const int nat = std::clamp(job.phase.phase[std::size_t(n - 1)].Nat, 0, NATS - std::max(offset, 0));
    // Mode displacements go on the parent positions only, never twice.
    const bool add_modes = crystal_and_magnetic && job.stfac.phase[std::size_t(n - 1)].Jbt == -6 &&
                           !job.output.MODE_POSITIONS_DISPLACED[std::size_t(n - 1)];
    for (int i = offset + 1; i <= offset + nat; ++i) {
        const std::size_t a = std::size_t(i - 1);
        std::array<double, 3> x{};
        if (add_modes) x = Mode_Displaced_Position(job, n, i);
        else
            for (int c = 0; c < 3; ++c) x[std::size_t(c)] = at.value[Atom_Tables::Index(i, c + 1)];
        // Only a crystal-and-magnetic file strips the leading letter of the species, and only for
        // atoms with N_t 1 or 3.
        const bool mff = crystal_and_magnetic && (at.N_t[a] == 1 || at.N_t[a] == 3);
        out << "ATOM " << Fixed_Text(at.Label[a], 6) << "  " << Scene_Species(at.Species[a], mff) << "  "
            // Read as free format too: a coordinate that fills its field (a position
            // a diverged refinement left far out) keeps a blank before it.
            << LTCX_Format::Fmt_F_Wide(float(x[0]), 9, 5) << LTCX_Format::Fmt_F_Wide(float(x[1]), 9, 5)
            << LTCX_Format::Fmt_F_Wide(float(x[2]), 9, 5) << "  "
            << Scene_Display_Text(at.Comment_Text[a]) << '\n';
    }
    Scene_Keyword_Lines(job, offset, nat, out);
}

}  // namespace

// A phase number outside 1 to NPHT writes nothing at all, not even the title. Modes 0, -1 and -10
// write a complete head; any other value goes straight to the magnetic block and relies on a head
// already in the stream.
void GEN_KVW_FILE(Job_State& job, int n, int offset, std::ostream& out, int mode) {
    if (n < 1 || n > NPHT) return;
    const auto& pe = job.phase.phase[std::size_t(n - 1)];
    std::string view, background;
    Scene_View_Texts(pe.Name, view, background);
    const std::string head = "!   FILE for Vistaro: generated automatically by Korvel ";
    const std::string symbol = Trim(pe.SpaceGroup_Symbol);
    switch (mode) {
        case 0:
            out << head << '\n' << "!Title: " << Trim(pe.Name) << '\n';
            // Operators given as text are the group; the symbol only names
            // the reflections to generate.
            if (job.stfac.phase[std::size_t(n - 1)].Isy == -1) Symmetry_Lines(job, n, out);
            else out << "SPACEG " << symbol << '\n';
            Cell_And_View(job, n, view, background, out);
            Atom_Lines(job, n, offset, false, out);
            break;
        case -1:
            out << head << '\n' << "!Title: " << Trim(pe.Name) << '\n';
            // Without Cen = 2 only the first letter of the symbol is kept, so "P n m a" is written
            // as "P 1".
            if (pe.Cen == 2) out << "SPACEG " << symbol << '\n';
            else out << "SPACEG " << Fixed_Text(symbol, 1) << " 1\n";
            Cell_And_View(job, n, view, background, out);
            GEN_KVW_MAGNETIC_BLOCK(job, n, offset, out, mode);
            break;
        case -10:
            out << head << '\n' << "!Title: " << Trim(pe.Name) << '\n';
            Symmetry_Lines(job, n, out);
            Cell_And_View(job, n, view, background, out);
            // The true flag lets Atom_Lines use magnetic species names and mode displacements,
            // which mode 0 leaves out.
            Atom_Lines(job, n, offset, true, out);
            GEN_KVW_MAGNETIC_BLOCK(job, n, offset, out, mode);
            break;
        default:
            GEN_KVW_MAGNETIC_BLOCK(job, n, offset, out, mode);
            break;
    }
}

}  // namespace Korvel
