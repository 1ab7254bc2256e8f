// The job file written back with the refined values: the input walked block
// by block, keyword lines with refined values rewritten, the structure of
// each phase by the library's LCF writer, the other lines after the phases.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "formats/lcf_writer.hpp"
#include "formats/vesta_writer.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "pairwell/keywords.hpp"
#include "pairwell/pairwell_job.hpp"
#include "pairwell/text_utilities.hpp"
#include "math/ascii.hpp"

namespace Pairwell {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_I_Wide;

// Text for matching only: leading blanks go, at most 132 characters are kept, and a blank line
// gives an empty string. Lines copied as written are taken from the original, but Filter_Words
// works on this shortened text.
std::string Upper_Line(const std::string& line) {
    const auto f = line.find_first_not_of(" \t");
    std::string u = f == std::string::npos ? std::string() : line.substr(f, 132);
    std::transform(u.begin(), u.end(), u.begin(), [](char c) { return LTCX_Ascii::Upper(c); });
    return u;
}
// Expects leading blanks already removed, as Upper_Line does; otherwise the result is empty.
std::string Keyword(const std::string& u) {
    const auto b = u.find_first_of(" \t");
    return b == std::string::npos ? u : u.substr(0, b);
}
// Cuts at the end only, the carriage return of a CRLF line included; leading blanks stay.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}
std::string Two(int v) { return Fmt_I(v, 2, 2); }
// The value and its sigma as one text without padding, so callers must write their own separating
// blanks.
std::string V(float x, float s) {
    std::string t = LTCX_String_Utilities::SetNum_Std(x, s);
    const auto f = t.find_first_not_of(' ');
    return f == std::string::npos ? std::string() : Trim(t.substr(f));
}
bool In(const std::string& k, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* w) { return k == w; });
}

// The keyword row of a line, and whether its block is `block`.
const Keyword_Row* Row(const std::string& line) { return LTCX_Keyword_Table::Row_Of(Keywords, line); }
// A line without a keyword row belongs to no block, so a null row gives false.
bool Of_Block(const Keyword_Row* r, std::string_view block) { return r && r->block == block; }

// GVARY/GFIX lines keep only the words of their block: a word that begins
// with one of the other block's names goes (whole, so "cell-a_01" leaves no
// "-a_01" behind); a line left with its keyword alone is not written.
void Filter_Words(const std::string& upper, std::initializer_list<const char*> words, std::ostream& o) {
    // The word lists are in lower case, so the line is lowered before comparing, and its keyword
    // is also written in lower case.
    std::string t = Text_Utilities::Lower_Case_Unquoted(upper);
    // The loop splits at every single blank; a run of blanks would give empty words that count as
    // kept.
    Text_Utilities::Compact_Blanks(t);
    t = Trim(t);
    std::string out, w;
    std::size_t pos = 0;
    int kept = 0;
    while (pos < t.size()) {
        const auto e = t.find(' ', pos);
        w = t.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        pos = e == std::string::npos ? t.size() : e + 1;
        // The first word is the keyword and is exempt, since out is still empty then. With the
        // list {"scalef", "qdamp", "qbroad"}, "GVARY SCALEF DELTA1" becomes "gvary delta1".
        const bool drop = !out.empty() && std::any_of(words.begin(), words.end(), [&](const char* x) { return w.rfind(x, 0) == 0; });
        if (drop) continue;
        if (!out.empty()) ++kept;
        out += (out.empty() ? "" : " ") + w;
    }
    if (kept > 0) o << out << "\n";
}

}  // namespace

// Walks the job lines three times: for the patterns, for the phases, and for what remains. In the
// first two walks a refined value is written where its keyword stands in the input, so a value
// whose keyword is absent there gets no line of its own. On failure the result is false and
// message holds the reason; a null chi2 leaves out its header line.
bool Write_Refined_LCF(const Job& job, const std::string& name, const float* chi2, std::string& message) {
    LTCX_Files::Output_File file(name);
    if (!file) {
        message = "Error opening the file: " + file.Path_And_Reason();
        return false;
    }
    std::ostream& o = file.Stream();
    const auto& L = job.Job_Lines;
    std::vector<int> ps, hs;
    Block_Starts(L, ps, hs);  // lines from 1
    // Block_Starts counts from 1, the loops below from 0.
    for (auto& v : ps) --v;
    for (auto& v : hs) --v;
    // Without a block line the walk starts at the top of the file, so that ps[0] and hs[0] can
    // always be read.
    if (ps.empty()) ps.push_back(0);
    if (hs.empty()) hs.push_back(0);
    const int nl = L.nlines;
    const bool ns = job.No_Write_Sigma;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    o << "! Automatic lcf file with refined parameters\n"
      << "! Created on " << Two(tm.tm_mday) << "." << Two(tm.tm_mon + 1) << "." << Fmt_I(tm.tm_year + 1900, 4) << " at "
      << Two(tm.tm_hour) << ":" << Two(tm.tm_min) << "\n";
    if (chi2) o << "! => Current Chi2: " << Fmt_G(*chi2, 12, 5) << "\n";
    o << "\n! Patterns and general info block\n\n";
    // hs[0] = 0 can mean a phase on the first line or no phase line at all; the text of the first
    // line decides. With no phase the pattern lines may run to the end of the file.
    const int first_phase = hs[0] > 0 || Upper_Line(nl > 0 ? L.line[0] : "").rfind("PHASE_", 0) == 0 ? hs[0] : nl;
    for (int i = 0; i < job.N_Patterns; ++i) {
        const auto& p = job.Patterns[std::size_t(i)];
        o << "PATTERN_" << Two(i + 1) << "  " << Fmt_F_Wide(p.Weight, 6, 2) << "\n";
        // A NO_WRITE_SIGMA of any pattern block is the job's: it goes with pattern 1.
        if (i == 0 && ns) o << "NO_WRITE_SIGMA\n";
        const int end = i + 1 < int(ps.size()) ? ps[std::size_t(i + 1)] : first_phase;
        // With more patterns than blocks, the later patterns walk the last block again, each
        // writing its own values under the same keywords.
        for (int t = ps[std::size_t(std::min(i, int(ps.size()) - 1))]; t < end && t < nl; ++t) {
            const std::string& line = L.line[std::size_t(t)];
            const std::string u = Upper_Line(line), k = Keyword(u);
            // Comment lines with '!' are dropped, while '#' lines are copied.
            if (u.empty() || u[0] == '!') continue;
            if (u[0] == '#') {
                o << Trim(line) << "\n";
                continue;
            }
            // Without sigmas the value has a fixed width and five decimals; with them V chooses
            // the digits.
            auto value = [&](float x, float s) { o << k << (ns ? " " + Fmt_F_Wide(x, 12, 5) : "   " + V(x, s)) << "\n"; };
            if (k == "TITLE") o << k << "  " << Trim(p.Title) << "\n";
            else if (k == "JUST_CALC" && i == 0) o << k << "\n";
            else if (k == "GLOBAL_ITERATIONS" && i == 0) o << k << "  " << Fmt_I(job.Global_Iterations, 3) << "\n";
            else if (k == "SCALE_FACTOR") value(p.Scalef, p.Scalef_Std);
            else if (k == "DAMP") value(p.Qdamp, p.Qdamp_Std);
            else if (k == "BROAD") value(p.Qbroad, p.Qbroad_Std);
            else if (k == "QMAX") o << k << Fmt_F_Wide(p.Qmax, 12, 6) << "\n";
            // Four decimals: a step of 0.005 must read back as itself.
            else if (k == "PDF_RANGE")
                o << k << "  " << Fmt_F_Wide(p.Rmin, 10, 4) << Fmt_F_Wide(p.Dr, 10, 4)
                  << Fmt_F_Wide(p.Rmax, 10, 4) << "\n";
            else if (k == "GVARY" || k == "GFIX")
                Filter_Words(u, {"xfract", "delta1", "delta2", "cell", "size", "model_sharpf", "sharpf"}, o);
            // The pattern's other keywords as written (those of pattern 1
            // alone, and the block's own line, are written above).
            else if (const Keyword_Row* r = Row(u);
                     Of_Block(r, "PATTERN_") &&
                     !In(k, {"JUST_CALC", "GLOBAL_ITERATIONS", "NO_WRITE_SIGMA"}) &&
                     r->keyword != "PATTERN_n")
                o << Trim(line) << "\n";
        }
        // One pattern and one phase read their codes from the whole file: the
        // pattern words of a GVARY line in the phase block come here.
        if (job.N_Patterns == 1 && job.N_Phases == 1)
            for (int t = first_phase; t < nl; ++t) {
                // Works together with the phase walk, which drops the pattern words from the same
                // line: "GVARY scalef delta1" in the phase block gives "gvary scalef" here and
                // "gvary delta1" there.
                const std::string u = Upper_Line(L.line[std::size_t(t)]), k = Keyword(u);
                if (k == "GVARY" || k == "GFIX")
                    Filter_Words(u, {"xfract", "delta1", "delta2", "cell", "size", "model_sharpf", "sharpf"}, o);
            }
        o << "\n\n";
    }
    o << "! Phases info block\n\n";
    for (int p = 0; p < job.N_Phases; ++p) {
        const auto& ph = job.Phases[std::size_t(p)];
        if (ns) o << "PHASE_" << Two(p + 1) << "  " << Fmt_F_Wide(ph.xfract, 12, 5) << "\n";
        else o << "PHASE_" << Two(p + 1) << "  " << V(ph.xfract, ph.xfract_Std) << "\n";
        // Without sigmas in the file only: the model keeps its own.
        Cell_Type cell = job.Cells[std::size_t(p)];
        // A copy, since the sigmas may be zeroed below and job must stay unchanged.
        Atom_List_Type atoms = job.Asym_Atoms[std::size_t(p)];
        if (ns) {
            cell.length_sigmas = {};
            cell.angle_sigmas = {};
            for (auto& a : atoms.Atom) a.X_Sigma = {}, a.Occ_Sigma = 0.0f, a.Biso_Sigma = 0.0f, a.Aniso_Sigma = {};
        }
        // The structure comes from the model, not from the input lines. The walk below writes a
        // line only if one of its branches takes it, and the rest pass by in silence.
        LTCX_Structure_Files::Write_LCF(o, cell, job.SpGs[std::size_t(p)], atoms, ph.Title);
        // The last phase's range runs to the end of the file, so it may also meet fit conditions;
        // these are left for the third walk.
        const int end = p + 1 < int(hs.size()) ? hs[std::size_t(p + 1)] : nl;
        for (int t = hs[std::size_t(std::min(p, int(hs.size()) - 1))]; t < end && t < nl; ++t) {
            const std::string& line = L.line[std::size_t(t)];
            const std::string u = Upper_Line(line), k = Keyword(u);
            // Block lines are skipped because the numbered PHASE_ heading is already written;
            // PATTERN_ lines can turn up when the walk had to start at the top of the file.
            if (u.empty() || u[0] == '!' || u.rfind("PHASE_", 0) == 0 || u.rfind("PATTERN_", 0) == 0) continue;
            if (u[0] == '#') {
                o << Trim(line) << "\n";
                continue;
            }
            if (k == "DELTAS") {
                if (ns) o << k << " " << Fmt_F_Wide(ph.delta1, 12, 5) << Fmt_F_Wide(ph.delta2, 12, 5) << "\n";
                else o << k << "  " << V(ph.delta1, ph.delta1_Std) << "  " << V(ph.delta2, ph.delta2_Std) << "\n";
            } else if (k == "SPSIZE" || k == "SPHSIZE") {
                // Size_Order comes before Size, and k keeps whichever of the two spellings the
                // input used.
                if (ns) o << k << " " << Fmt_I_Wide(ph.Size_Order, 5) << Fmt_F_Wide(ph.Size, 12, 5) << "\n";
                else o << k << Fmt_I_Wide(ph.Size_Order, 5) << "  " << V(ph.Size, ph.Size_Std) << "\n";
            } else if (k == "SHARPF") {
                o << k << " " << (ns ? Fmt_F_Wide(ph.Sharpf, 12, 5) : V(ph.Sharpf, ph.Sharpf_Std)) << "\n";
            } else if (k == "CHEM_FORM") {
                o << k << "  " << Trim(ph.Chem_Form) << "\n";
            } else if (k == "DNS") {
                o << k << "  " << Fmt_F_Wide(ph.Dns, 12, 6) << "\n";
            } else if (k == "GVARY" || k == "GFIX") {
                // The complement of the pattern walk's filter: here the pattern words go and the
                // phase words stay.
                Filter_Words(u, {"scalef", "qdamp", "qbroad"}, o);
            } else if (Of_Block(Row(u), "PHASE_") || In(k, {"VARY", "FIX", "EQUAL"})) {
                // The phase's other keywords and the atom instructions as written.
                o << Trim(line) << "\n";
            }
        }
        o << "\n\n";
    }
    // The rest after the phases: never a structure line, which a reader
    // would put into the last phase.
    o << "! Fit info block\n\n";
    // Starts again from the first line, so fit conditions are found wherever they stand in the
    // input.
    for (int t = 0; t < nl; ++t) {
        const std::string& line = L.line[std::size_t(t)];
        const std::string u = Upper_Line(line), k = Keyword(u);
        if (u.empty() || u[0] == '!' || u[0] == '#' || u.rfind("PHASE_", 0) == 0 || u.rfind("PATTERN_", 0) == 0) continue;
        // The blocks' keywords, the instructions and the structure's lines
        // are written above; the fit conditions and other lines here.
        const Keyword_Row* r = Row(u);
        // A known keyword passes only if it belongs to the LSQ_CONDITIONS block or is that heading
        // itself. A word without a row is copied, unless it is one of the structure or instruction
        // words listed here.
        if ((r && r->block != "LSQ_CONDITIONS" && r->keyword != "LSQ_CONDITIONS") ||
            In(k,
               {"ATOM", "SPGR", "CELL", "FIX", "EQUAL", "BETA", "U_IJ", "B_IJ", "SPACEG", "SPGROUP", "SYMM"}))
            continue;
        o << Trim(line) << "\n";
    }
    // The stream is not tested while writing; the result of Commit decides between success and
    // failure.
    if (!file.Commit()) {
        message = "Error writing the file: " + file.Path_And_Reason();
        return false;
    }
    return true;
}

// Returns the first free number, so a gap is filled: with 000 and 002 present the name ends in
// 001. Nothing is created here, so two calls with no file written between them give the same name.
// An empty string means all thousand are taken, and the caller must test for it.
std::string Numbered_Copy_Name(const std::string& job_code, std::ostream* console) {
    for (int m = 0; m <= 999; ++m) {
        const std::string name = job_code + Fmt_I(m, 3, 3) + ".lcf";
        if (!std::filesystem::exists(name)) return name;
    }
    if (console) *console << " => Warning: " << job_code << "000.lcf to " << job_code << "999.lcf exist: no numbered copy\n";
    return {};
}

}  // namespace Pairwell

namespace Pairwell {

// Built from the title of the first phase and the first list of command lines; other phases are
// not looked at. The .cif file is only named here, not written.
LTCX_Structure_Files::VESTA_Import VESTA_Scene(const Job& job, const std::string& out_code) {
    LTCX_Structure_Files::VESTA_Import v;
    v.Title = job.Phases.empty() ? std::string() : job.Phases[0].Title;
    v.Structure_File = out_code + ".cif";
    auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](char c) { return LTCX_Ascii::Upper(c); });
        return s;
    };
    auto left = [](const std::string& s) {
        const auto f = s.find_first_not_of(' ');
        return f == std::string::npos ? std::string() : s.substr(f);
    };
    // A named empty list lets cmds be a reference in both cases, with no copy of the lines.
    const std::vector<std::string> none;
    const auto& cmds = job.Cmd_Lines.empty() ? none : job.Cmd_Lines[0];
    for (const auto& c : cmds) {
        // Upper-casing keeps the length, so a position found in the upper-case copy is valid in
        // the original line. Only the first line with BOX is used.
        const auto i = upper(c).find("BOX");
        if (i == std::string::npos) continue;
        v.Bound = Trim(left(c.substr(i + 3)));
        break;
    }
    // Collected first and matched after the loop, because a POLY line may follow the CONN line it
    // applies to.
    std::vector<std::string> poly;
    for (const auto& c : cmds) {
        const std::string u = upper(c);
        // "CONN Si O 0 2.2" splits into w = "Si", vv = "O " and r = "0 2.2". The first label is
        // cut to two characters, or padded to two if it has one. A line that also contains POLY
        // counts as CONN only.
        if (const auto i = u.find("CONN"); i != std::string::npos) {
            const std::string t = left(c.substr(i + 4));
            const auto b = t.find(' ');
            const std::string w = t.substr(0, std::min<std::size_t>(b, 2));
            const std::string rest = b == std::string::npos ? std::string() : left(t.substr(b));
            const auto b2 = rest.find(' ');
            const std::string vv = b2 == std::string::npos ? rest : rest.substr(0, b2 + 1);
            const std::string r = b2 == std::string::npos ? std::string() : rest.substr(b2 + 1);
            v.Bonds.push_back({Trim((w.size() < 2 ? w + " " : w) + "  " + vv + "  " + r), false});
        } else if (const auto k = u.find("POLY"); k != std::string::npos) {
            // Up to two characters name the centre: "POLY Si1" stores "Si" and "POLY O" stores
            // "O".
            poly.push_back(Trim(left(c.substr(k + 4)).substr(0, 2)));
            v.Polyhedra = true;
        }
    }
    for (auto& b : v.Bonds) {
        // The rule begins with the bond's first atom, so only that atom can make the bond
        // polyhedral, not the second. The comparison respects case: "SI" in a POLY line does not
        // match "Si" in a CONN line.
        const std::string s = Trim(b.Rule.substr(0, std::min<std::size_t>(b.Rule.find(' '), 2)));
        b.Polyhedra = std::find(poly.begin(), poly.end(), s) != poly.end();
    }
    return v;
}

}  // namespace Pairwell
