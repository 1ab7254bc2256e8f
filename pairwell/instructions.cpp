// The refinement instructions of the job file: LSQ_CONDITIONS, GVARY for the
// non-atomic parameters, VARY and the restraint lines for the atoms, read by
// the library's readers into its vectors; the conditions report.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>

#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "symmetry/operator_text.hpp"
#include "math/ascii.hpp"
#include "math/keyword_table.hpp"
#include "pairwell/keywords.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace RC = LTCX_Refcodes;
namespace SF = LTCX_Structure_Files;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

std::string Lower_Left(std::string s) {
    s = s.substr(0, 132);
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return LTCX_Ascii::Lower(c); });
    const auto f = s.find_first_not_of(" \t");
    return f == std::string::npos ? std::string() : s.substr(f);
}

std::string Crystal_Text(const Space_Group_Type& g) {
    auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    return trim(g.Crystal_System) + " " + trim(g.Setting_Code);
}

}  // namespace

// Lines (from 1) where each PATTERN_ and PHASE_ block begins.
void Block_Starts(const SF::File_Lines_Type& lines, std::vector<int>& pat, std::vector<int>& ph) {
    for (int i = 0; i < lines.nlines; ++i) {
        const std::string l = Lower_Left(lines.line[std::size_t(i)]);
        if (l.rfind("pattern_", 0) == 0) pat.push_back(i + 1);
        else if (l.rfind("phase_", 0) == 0) ph.push_back(i + 1);
    }
}


bool Read_Refinement_Instructions(Job& job, LTCX_Optimization_LSQ::LSQ_Conditions& c, std::string& message,
                                  std::ostream* out) {
    c = LTCX_Optimization_LSQ::LSQ_Conditions{};
    c.corrmax = 50;
    c.tol = 1.0e-5f;
    job.Fit = Job::Fit_State{};
    int n_atoms = 0;
    for (const auto& a : job.Asym_Atoms) n_atoms += a.N_Atoms;
    RC::Allocate_RefCodes_Vectors(3 * job.N_Patterns + 11 * job.N_Phases + 11 * n_atoms);
    Init_NonAtomic_Params(job);
    const auto& L = job.Job_Lines;
    bool conditions = false;
    int maxcyc = -1;
    std::vector<std::string> gvary, vary;
    // The conditions by their keyword, the first word of each of their
    // lines; the value the word after it, as a list item reads it (a
    // Fortran d exponent too: 10.d-7 is 1E-6; a word that only starts with a
    // number, "12x5", is none); a comment is a comment.
    const auto& row_of = [](const std::string& line) { return LTCX_Keyword_Table::Row_Of(Keywords, line); };
    for (const int k : Condition_Lines(L)) {
        const std::string& t = L.line[std::size_t(k)];
        const auto* row = row_of(t);
        if (!row || row->block != "LSQ_CONDITIONS") continue;
        std::string kk(row->keyword);
        std::transform(kk.begin(), kk.end(), kk.begin(), [](char ch) { return LTCX_Ascii::Lower(ch); });
        const std::string where = " (" + L.name + ", line " + std::to_string(k + 1) + ")";
        const std::string rest = t.substr(std::min(t.size(), t.find_first_not_of(" \t") + row->keyword.size()));
        std::string_view word;
        double v = 0;
        LTCX_Lines::Text_List after(rest);
        if (!after.Next_Word(word) || !LTCX_Lines::List_Value(word, v)) {
            message = "Unreadable value after " + kk + where;
            return false;
        }
        // Counts within what a fit can run, and within an int.
        const bool count = kk == "maxcyc" || kk == "maxfun" || kk == "corrmax";
        const double top = kk == "corrmax" ? 100.0 : double(Max_LSQ_Cycles);
        if (count && !(v >= 0.0 && v <= top)) {
            message = "The value after " + kk + " must lie within 0 and " + std::to_string(int(top)) + where;
            return false;
        }
        if (count && v != std::trunc(v)) {
            message = "The value after " + kk + " must be a whole number: " + std::string(word) + where;
            return false;
        }
        // The fit stops when its relative change falls below tol: a negative
        // one is no tolerance (the fit refused it and the job ended as if fitted).
        if (kk == "tol" && v < 0.0) {
            message = "The value after tol must not be negative" + where;
            return false;
        }
        if (!LTCX_Narrow::Fits<float>(v)) {
            message = "The value after " + kk + " lies beyond single precision: " + std::string(word) + where;
            return false;
        }
        if (kk == "boxp") c.boxp = float(v), c.constr = v > 0.0 && v < 300.0;
        else if (kk == "corrmax") c.corrmax = int(v);
        else if (kk == "tol") c.tol = float(v);
        else maxcyc = int(v);
    }
    // The blocks and instructions by their keyword, the first word of the line.
    for (int i = 0; i < L.nlines; ++i) {
        const auto* row = row_of(L.line[std::size_t(i)]);
        if (!row) continue;
        if (row->keyword == "LSQ_CONDITIONS") {
            conditions = true;
        } else if (row->keyword == "GVARY") {
            if (gvary.size() == 50) {
                message = "ERROR! Too many (>50) GVARY lines! ";
                return false;
            }
            gvary.push_back(Lower_Left(L.line[std::size_t(i)]));
        } else if (row->keyword == "VARY") {
            vary.push_back(Lower_Left(L.line[std::size_t(i)]));
        }
    }
    // The library reads its instructions by their first letters: a word that
    // only begins with GVARY or VARY (VARYX, named as passed over) is no
    // instruction of this job, and its line is kept from the library.
    SF::File_Lines_Type instructions = L;
    for (std::string& line : instructions.line) {
        const auto from = line.find_first_not_of(" \t");
        if (from == std::string::npos) continue;
        std::string word = line.substr(from, line.find_first_of(" \t\r", from) - from);
        std::transform(word.begin(), word.end(), word.begin(), [](char ch) { return LTCX_Ascii::Upper(ch); });
        for (const std::string_view k : {"GVARY", "VARY"})
            if (word.size() > k.size() && word.rfind(k, 0) == 0) line.clear();
    }
    // Restraints of every phase's file: their counts per phase.
    job.N_Dist_Restraints.assign(std::size_t(job.N_Phases), 0);
    job.N_Angle_Restraints.assign(std::size_t(job.N_Phases), 0);
    job.N_Torsion_Restraints.assign(std::size_t(job.N_Phases), 0);
    const bool any_restr =
        std::any_of(job.Phases.begin(), job.Phases.end(), [](const PDF_Phase& p) { return p.Has_Restraints; });
    if (any_restr) {
        std::vector<SF::File_Lines_Type> texts(std::size_t(job.N_Phases));
        for (int p = 0; p < job.N_Phases; ++p)
            if (job.Phases[std::size_t(p)].Has_Restraints && std::size_t(p) < job.Restr_Lines.size())
                texts[std::size_t(p)] = job.Restr_Lines[std::size_t(p)];
        RC::Allocate_Restraints_Arrays_Multi(texts, job.N_Dist_Restraints, job.N_Angle_Restraints, job.N_Torsion_Restraints);
    }
    job.Restraint_First.assign(std::size_t(job.N_Phases), {0, 0, 0});
    for (int p = 1; p < job.N_Phases; ++p) {
        const auto q = std::size_t(p - 1);
        job.Restraint_First[std::size_t(p)] = {job.Restraint_First[q][0] + job.N_Dist_Restraints[q],
                                               job.Restraint_First[q][1] + job.N_Angle_Restraints[q],
                                               job.Restraint_First[q][2] + job.N_Torsion_Restraints[q]};
    }
    // The codes: one pattern and phase read the whole file; else block by block.
    // A refused instruction line ends the job: the reading stops at a bad
    // fix or vary line, and a fit of what was read before it is not the
    // fit the file asks for.
    std::string code_error;
    auto refused = [&] {
        if (RC::ERR_Codes && code_error.empty()) code_error = std::string(LTCX_Text::Trimmed(RC::ERR_Codes_Mess));
    };
    auto read_atoms = [&](int p, int first, int last) {
        RC::Clear_RefCodes_Objects(&job.Asym_Atoms[std::size_t(p)]);
        RC::Read_RefCodes_NonAtomic(instructions, first, last, job.NA_Params, Crystal_Text(job.SpGs[std::size_t(p)]),
                                    job.N_Patterns == 1 && job.N_Phases == 1 ? 0 : p + 1);
        refused();
        RC::Read_RefCodes_Atoms(instructions, first, last, job.Asym_Atoms[std::size_t(p)], job.SpGs[std::size_t(p)]);
        refused();
        if (job.Phases[std::size_t(p)].Has_Restraints && std::size_t(p) < job.Restr_Lines.size()) {
            const auto& R = job.Restr_Lines[std::size_t(p)];
            RC::Read_RefCodes_Atoms(R, 1, R.nlines, job.Asym_Atoms[std::size_t(p)], job.SpGs[std::size_t(p)]);
            refused();
        }
    };
    if (job.N_Patterns == 1 && job.N_Phases == 1) {
        read_atoms(0, 1, instructions.nlines);
    } else {
        std::vector<int> ps, hs;
        Block_Starts(L, ps, hs);
        for (int k = 0; k < job.N_Patterns && k < int(ps.size()); ++k) {
            const int last = k + 1 < int(ps.size()) ? ps[std::size_t(k + 1)] : (hs.empty() ? L.nlines : hs[0]);
            RC::Read_RefCodes_NonAtomic(instructions, ps[std::size_t(k)], last, job.NA_Params,
                                        Crystal_Text(job.SpGs.empty() ? Space_Group_Type{} : job.SpGs[0]), k + 1);
            refused();
        }
        for (int p = 0; p < job.N_Phases && p < int(hs.size()); ++p)
            read_atoms(p, hs[std::size_t(p)], p + 1 < int(hs.size()) ? hs[std::size_t(p + 1)] : L.nlines);
    }
    if (!code_error.empty()) {
        message = code_error;
        return false;
    }
    // Every symmetry code of a restraint names an operator of its phase's
    // group: another number would be taken silently for some operator.
    for (int p = 0; p < job.N_Phases; ++p) {
        if (!job.Phases[std::size_t(p)].Has_Restraints) continue;
        const int n_ops = int(job.SpGs[std::size_t(p)].SymOp.size());
        const auto first = job.Restraint_First[std::size_t(p)];
        std::string bad;
        auto look = [&](const auto& list, int from, int count) {
            for (int i = from; i < from + count && i < int(list.size()) && bad.empty(); ++i)
                for (const std::string& code : list[std::size_t(i)].Sym_Codes) {
                    if (code.find_first_not_of(' ') == std::string::npos) continue;
                    int n = 0;
                    LTCX_Math::Vec3<float> t{};
                    LTCX_Crystallographic_Symmetry::Read_SymTrans_Code(code, n, t);
                    if (LTCX_Crystallographic_Symmetry::ERR_Symm || n < 1 || n > n_ops) bad = code;
                }
        };
        look(RC::Restraints.DFIX_Restraints, first[0], job.N_Dist_Restraints[std::size_t(p)]);
        look(RC::Restraints.AFIX_Restraints, first[1], job.N_Angle_Restraints[std::size_t(p)]);
        look(RC::Restraints.TFIX_Restraints, first[2], job.N_Torsion_Restraints[std::size_t(p)]);
        if (!bad.empty()) {
            // The line of the restraint file that holds the code.
            const auto& R = job.Restr_Lines[std::size_t(p)];
            std::string where = job.Phases[std::size_t(p)].Restr_File;
            const std::string written = bad.substr(0, bad.find_last_not_of(' ') + 1);
            for (int i = 0; i < R.nlines && i < int(R.line.size()); ++i)
                if (R.line[std::size_t(i)].find(written) != std::string::npos) {
                    where += ", line " + std::to_string(i + 1);
                    break;
                }
            message = "The symmetry code " + written + " of a restraint names none of the " + std::to_string(n_ops) +
                      " operators of phase " + std::to_string(p + 1) + " (" + where + ")";
            return false;
        }
    }
    Set_Occupancy_Parameters(job);
    c.nfree = RC::Vectors.Num_Refined;
    // The user's count of cycles, kept; without one the fit's own bound on
    // its calculations of G(r), 100 (n + 1) for n free parameters.
    c.max_cycles = maxcyc;
    c.maxfun = maxcyc >= 0 ? 0 : 100 * (c.nfree + 1);
    Count_Refined(job);
    if (out) {
        std::ostream& o = *out;
        o << "\n => CONDITIONS of refinement:\n"
          << "      Number of free parameters:" << Fmt_I(c.nfree, 4) << "\n"
          << "      Output correlations higher than " << Fmt_I(c.corrmax, 4) << "%\n"
          << "      Tolerance for convergence: " << Fmt_G(c.tol, 12, 5) << "\n"
          << "      Number of cycles/function evaluations: " << Fmt_I(maxcyc >= 0 ? maxcyc : c.maxfun, 6) << "\n"
          << (maxcyc >= 0 ? "      (cycles: each the derivatives at the best point and the steps tried from them)\n"
                          : "      (calculations of G(r): no MAXCYC given)\n");
        if (c.constr)
            o << "      Box constraints applied for a percentage +/-" << Fmt_F(c.boxp, 6, 1) << " of the initial values\n";
        else
            o << "      NO Box constraints applied \n";
        o << "\n => GVARY instructions read (Non-atomic parameters): " << Fmt_I(int(gvary.size()), 3) << "\n";
        for (const auto& g : gvary) o << "       " << g << "\n";
        if (!gvary.empty()) RC::Write_NonAtomic_Params(job.NA_Params, out);
        o << "\n => VARY instructions read (Atomic parameters): " << Fmt_I(int(vary.size()), 3) << "\n";
        for (const auto& v : vary) o << "       " << v << "\n";
        if (!vary.empty())
            for (int p = 0; p < job.N_Phases; ++p)
                RC::Write_Refinable_Params(job.Asym_Atoms[std::size_t(p)], job.SpGs[std::size_t(p)], out);
    }
    Write_Model_Parameters(job, out);
    return conditions || !gvary.empty();
}

void Write_Model_Parameters(Job& job, std::ostream* out) {
    // Free: refined, and no earlier parameter of its group holds the code.
    auto mark = [](std::vector<char>& flags, const std::vector<int>& codes) {
        flags.assign(codes.size(), 1);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == 0) flags[i] = 0;
            else if (flags[i])
                for (std::size_t j = i + 1; j < codes.size(); ++j)
                    if (codes[j] == codes[i]) flags[j] = 0;
        }
    };
    std::vector<int> codes;
    for (const auto& q : job.NA_Params.Par) codes.push_back(q.Code);
    mark(job.NA_Free, codes);
    job.Atom_Free.assign(std::size_t(job.N_Phases), {});
    for (int p = 0; p < job.N_Phases; ++p) {
        const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
        const std::size_t n = atoms.size();
        auto& af = job.Atom_Free[std::size_t(p)];
        af.assign(n, std::array<char, 11>{});
        // Groups: occupancies, Biso, coordinates (x, y, z atom by atom), U.
        std::vector<int> occ, bis, xyz, u;
        for (const auto& a : atoms) {
            occ.push_back(a.Occ_Code);
            bis.push_back(a.Biso_Code);
            for (int c : a.X_Code) xyz.push_back(c);
            for (int c : a.Aniso_Code) u.push_back(c);
        }
        std::vector<char> fo, fb, fx, fu;
        mark(fo, occ), mark(fb, bis), mark(fx, xyz), mark(fu, u);
        // Stored in the order occupancy, Biso, x, y, z, U11 .. U23.
        for (std::size_t i = 0; i < n; ++i) {
            af[i][0] = fo[i], af[i][1] = fb[i];
            for (int c = 0; c < 3; ++c) af[i][std::size_t(2 + c)] = fx[3 * i + std::size_t(c)];
            for (int c = 0; c < 6; ++c) af[i][std::size_t(5 + c)] = fu[6 * i + std::size_t(c)];
        }
    }
    if (!out) return;
    std::ostream& o = *out;
    const std::string rule(71, '-');
    o << "\n " << rule << "\n LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS\n " << rule << "\n\n"
      << "    N   Parameter Name          Value      L-code Multiplier   Free\n";
    for (std::size_t k = 0; k < job.NA_Params.Par.size(); ++k) {
        const auto& q = job.NA_Params.Par[k];
        std::string name = q.Name;
        name.resize(20, ' ');
        o << Fmt_I(int(k + 1), 5) << "   " << name << Fmt_G(q.Value, 14, 5) << Fmt_I(q.Code, 5) << Fmt_F(q.Multiplier, 10, 4)
          << std::string(6, ' ') << (job.NA_Free[k] ? 'T' : 'F') << "\n";
    }
    static const char* dist_text[4] = {"", "Restr_Dist", "Intra_Dist", "All_Dist"};
    for (int p = 0; p < job.N_Phases; ++p) {
        const auto& ph = job.Phases[std::size_t(p)];
        o << "\n => Model and type of Sharpening: " << ph.Sharp_Model << "  "
          << (ph.Dist_Mode >= 1 && ph.Dist_Mode <= 3 ? dist_text[ph.Dist_Mode] : "") << "\n\n";
    }
    for (int p = 0; p < job.N_Phases; ++p) {
        o << "\n => PHASE #" << Fmt_I(p + 1, 3, 3) << "  " << job.Phases[std::size_t(p)].Title << "\n\n"
          << "       Label        ScattFact          X           Y           Z         Biso         Occ         U(11)       U(22)"
             "       U(33)       U(12)       U(13)       U(23)\n";
        const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const auto& a = atoms[i];
            std::string label = a.Label, sf = a.Scatt_Symbol.empty() ? a.Chem_Symbol : a.Scatt_Symbol;
            label.resize(20, ' '), sf.resize(4, ' ');
            o << Fmt_I(int(i + 1), 5) << "  " << label << sf;
            for (float x : a.X) o << Fmt_F(x, 12, 6);
            o << Fmt_F(a.Biso, 12, 6) << Fmt_F(a.Occ, 12, 5);
            for (float x : a.Aniso) o << Fmt_F(x, 12, 5);
            o << "\n" << std::string(30, ' ');
            for (int c : a.X_Code) o << Fmt_I(c, 12);
            o << Fmt_I(a.Biso_Code, 12) << Fmt_I(a.Occ_Code, 12);
            for (int c : a.Aniso_Code) o << Fmt_I(c, 12);
            const auto& f = job.Atom_Free[std::size_t(p)][i];
            o << "\n" << std::string(30, ' ');
            for (int c : {2, 3, 4, 1, 0, 5, 6, 7, 8, 9, 10}) o << std::string(11, ' ') << (f[std::size_t(c)] ? 'T' : 'F');
            o << "\n";
        }
    }
}

}  // namespace Pairwell
