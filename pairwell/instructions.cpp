// The refinement instructions of the job file: LSQ_CONDITIONS, GVARY for the
// non-atomic parameters, VARY and the restraint lines for the atoms, read by
// the library's readers into its vectors; the conditions report.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>

#include "math/fixed_format.hpp"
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
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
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
    int maxcyc = 0;
    std::vector<std::string> gvary, vary;
    for (int i = 0; i < L.nlines; ++i) {
        const std::string l = Lower_Left(L.line[std::size_t(i)]);
        if (l.rfind("lsq_conditions", 0) == 0) {
            conditions = true;
            for (int k = i + 1; k <= i + 6 && k < L.nlines; ++k) {
                std::string t = L.line[std::size_t(k)];
                std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
                if (t.rfind("end", 0) == 0) break;
                for (const char* key : {"boxp", "corrmax", "maxfun", "maxcyc", "tol"}) {
                    const auto p = t.find(key);
                    if (p == std::string::npos) continue;
                    char* end = nullptr;
                    const std::string rest = t.substr(p + std::string(key).size());
                    const double v = std::strtod(rest.c_str(), &end);
                    if (end == rest.c_str() || !std::isfinite(v)) {
                        message = "Unreadable value after " + std::string(key) + " (" + L.name + ", line " +
                                  std::to_string(k + 1) + ")";
                        return false;
                    }
                    const std::string kk = key;
                    if (kk == "boxp") c.boxp = float(v), c.constr = v > 0.0 && v < 300.0;
                    else if (kk == "corrmax") c.corrmax = int(v);
                    else if (kk == "tol") c.tol = float(v);
                    else maxcyc = int(v);
                    break;
                }
            }
        } else if (l.rfind("gvary", 0) == 0) {
            if (gvary.size() == 50) {
                message = "ERROR! Too many (>50) GVARY lines! ";
                return false;
            }
            gvary.push_back(l);
        } else if (l.rfind("vary", 0) == 0) {
            vary.push_back(l);
        }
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
    // The codes: one pattern and phase read the whole file; else block by block.
    auto read_atoms = [&](int p, int first, int last) {
        RC::Clear_RefCodes_Objects(&job.Asym_Atoms[std::size_t(p)]);
        RC::Read_RefCodes_NonAtomic(L, first, last, job.NA_Params, Crystal_Text(job.SpGs[std::size_t(p)]),
                                    job.N_Patterns == 1 && job.N_Phases == 1 ? 0 : p + 1);
        if (RC::ERR_Codes && job.Console) *job.Console << " => " << RC::ERR_Codes_Mess << "\n";
        RC::Read_RefCodes_Atoms(L, first, last, job.Asym_Atoms[std::size_t(p)], job.SpGs[std::size_t(p)]);
        if (RC::ERR_Codes && job.Console) *job.Console << " => " << RC::ERR_Codes_Mess << "\n";
        if (job.Phases[std::size_t(p)].Has_Restraints && std::size_t(p) < job.Restr_Lines.size()) {
            const auto& R = job.Restr_Lines[std::size_t(p)];
            RC::Read_RefCodes_Atoms(R, 1, R.nlines, job.Asym_Atoms[std::size_t(p)], job.SpGs[std::size_t(p)]);
            if (RC::ERR_Codes && job.Console) *job.Console << " => " << RC::ERR_Codes_Mess << "\n";
        }
    };
    if (job.N_Patterns == 1 && job.N_Phases == 1) {
        read_atoms(0, 1, L.nlines);
    } else {
        std::vector<int> ps, hs;
        Block_Starts(L, ps, hs);
        for (int k = 0; k < job.N_Patterns && k < int(ps.size()); ++k) {
            const int last = k + 1 < int(ps.size()) ? ps[std::size_t(k + 1)] : (hs.empty() ? L.nlines : hs[0]);
            RC::Read_RefCodes_NonAtomic(L, ps[std::size_t(k)], last, job.NA_Params,
                                        Crystal_Text(job.SpGs.empty() ? Space_Group_Type{} : job.SpGs[0]), k + 1);
        }
        for (int p = 0; p < job.N_Phases && p < int(hs.size()); ++p)
            read_atoms(p, hs[std::size_t(p)], p + 1 < int(hs.size()) ? hs[std::size_t(p + 1)] : L.nlines);
    }
    c.nfree = RC::Vectors.Num_Refined;
    c.maxfun = std::max(maxcyc, 5);
    Count_Refined(job);
    if (out) {
        std::ostream& o = *out;
        o << "\n => CONDITIONS of refinement:\n"
          << "      Number of free parameters:" << Fmt_I(c.nfree, 4) << "\n"
          << "      Output correlations higher than " << Fmt_I(c.corrmax, 4) << "%\n"
          << "      Tolerance for convergence: " << Fmt_G(c.tol, 12, 5) << "\n"
          << "      Number of cycles/function evaluations: " << Fmt_I(c.maxfun, 6) << "\n";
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
    return conditions || !gvary.empty();
}

}  // namespace Pairwell
