// The refined parameters of the model by kind, and the numbering of the
// codes that keeps the limits and linear restraints on their parameters.
#include <algorithm>
#include <cmath>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

namespace {

// Numbers no table can hold are not refined parameters.
constexpr int Largest_Number = 10000000;

int Number_Of(float code) {
    const int n = Korvel::Split_Code(code).n;
    return n > 0 && n <= Largest_Number ? n : 0;
}

}  // namespace

Param_Name_List Build_Name_Lists(Korvel::Job_State& job) {
    Param_Name_List l;
    const int nph = Korvel::Job_Phase_Count(job), npatt = Korvel::Job_Pattern_Count(job);
    int top = 0;
    // The names are made only for the codes that carry a number.
    auto add = [&](int category, float& code, auto&& name) {
        const int n = Number_Of(code);
        if (n == 0) return;
        l.names[std::size_t(category)].push_back(int(l.walk.size()));
        l.walk.push_back({name(), &code, category, n});
        top = std::max(top, n);
    };
    for (int pat = 1; pat <= npatt; ++pat) {
        for (int p = 1; p <= nph; ++p)
            for (int k = 1; k <= Korvel::MPAR; ++k)
                add(Phase_Params, job.phase_params.code[Korvel::Phase_Params::Index(p, k, pat)],
                    [&] { return Korvel::PHASE_PARAM_NAME(job, p, k, pat); });
        for (int k = 1; k <= Korvel::NGL; ++k)
            add(Global_Params, job.globals.code[Korvel::Pattern_Globals::Index(k, pat)],
                [&] { return Korvel::GLOBAL_PARAM_NAME(job, k, pat); });
    }
    int atom = 0;
    for (int p = 1; p <= nph; ++p) {
        const Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
        const int nat = std::clamp(ph.Nat, 0, Korvel::NATS - atom);
        for (int i = atom + 1; i <= atom + nat; ++i)
            for (int k = 1; k <= Korvel::NAT_P; ++k)
                add(Atom_Params, job.atoms.code[Korvel::Atom_Tables::Index(i, k)],
                    [&] { return Korvel::ATOM_PARAM_NAME(job, i, k, p); });
        atom += nat;
        auto& kc = job.codes.Kvec[std::size_t(p - 1)].code;
        const int nv = std::min(std::max(ph.Nvk, 0), int(kc.size()));
        for (int t = 1; t <= nv; ++t)
            for (int c = 1; c <= 3; ++c)
                add(Vector_Params, kc[std::size_t(t - 1)][std::size_t(c - 1)],
                    [&] { return Korvel::KVEC_PARAM_NAME(p, t, c); });
    }
    l.by_number.resize(std::size_t(top) + 1);
    for (std::size_t i = 0; i < l.walk.size(); ++i) l.by_number[std::size_t(l.walk[i].number)].push_back(int(i));
    return l;
}

Number_Anchors Take_Number_Anchors(const Korvel::Job_State& job, const Param_Name_List& names) {
    Number_Anchors a;
    auto anchor = [&](int n) {
        if (n <= 0 || n >= int(names.by_number.size()) || names.by_number[std::size_t(n)].empty()) return;
        if (std::any_of(a.of.begin(), a.of.end(), [&](const auto& x) { return x.first == n; })) return;
        a.of.emplace_back(n, names.walk[std::size_t(names.by_number[std::size_t(n)].front())].code);
    };
    for (const Korvel::Limit_Line& l : job.closing.limits) anchor(l.Number);
    for (const Korvel::Linear_Restraint& r : job.closing.restraints)
        for (int k = 0; k < std::clamp(r.N, 0, Korvel::Max_Restraint_Terms); ++k) anchor(r.Param[std::size_t(k)]);
    return a;
}

void Renumber_Codes(Korvel::Job_State& job, const Number_Anchors& anchors) {
    for (int p = 1; p <= Korvel::Job_Phase_Count(job); ++p) {
        Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
        if (ph.Nvk_Sign == "Y") ph.Nvk /= 2;
    }
    // The limits by number before the numbers move.
    auto& pa = Korvel::Param_Arrays_Of(job);
    auto held = [&](int n) { return n >= 1 && std::size_t(n) <= pa.VLIM1.size() && std::size_t(n) <= pa.VLIM2.size(); };
    std::vector<std::pair<float, float>> limits;
    for (Korvel::Limit_Line& l : job.closing.limits)
        limits.emplace_back(held(l.Number) ? pa.VLIM1(std::size_t(l.Number - 1)) : l.Low,
                            held(l.Number) ? pa.VLIM2(std::size_t(l.Number - 1)) : l.High);
    int work = 0;
    Korvel::SYMMETRY_CONSTRAINTS(job, work);
    // The numbers are closed up and an untied parameter gets one of its own
    // even in a file of given numbers: a number no quantity carries, or a
    // refined code without one, would leave the refinement a parameter too
    // many or too few.
    int& aut = Korvel::Job_Values_In(job).Aut;
    const int as_read = aut;
    aut = 1;
    Korvel::SET_PARAMETER_CODES(job);
    aut = as_read;
    Korvel::RESTORE_CODES(job);
    auto moved = [&](int n) {
        for (const auto& [old, code] : anchors.of)
            if (old == n) {
                const int now = Number_Of(*code);
                return now > 0 ? now : n;
            }
        return n;
    };
    // The user's cell limits are found by the numbers of their lines.
    for (Korvel::User_Cell_Limits& u : job.setup.user_cell_limits)
        for (int& n : u.Number)
            if (n > 0) n = moved(n);
    for (std::size_t i = 0; i < job.closing.limits.size(); ++i) {
        Korvel::Limit_Line& l = job.closing.limits[i];
        l.Number = moved(l.Number);
        l.Low = limits[i].first, l.High = limits[i].second;
        if (held(l.Number)) {
            pa.VLIM1(std::size_t(l.Number - 1)) = l.Low;
            pa.VLIM2(std::size_t(l.Number - 1)) = l.High;
            if (std::size_t(l.Number) <= pa.ILI.size()) pa.ILI(std::size_t(l.Number - 1)) = 1;
        }
    }
    for (Korvel::Linear_Restraint& r : job.closing.restraints)
        for (int k = 0; k < std::clamp(r.N, 0, Korvel::Max_Restraint_Terms); ++k)
            r.Param[std::size_t(k)] = moved(r.Param[std::size_t(k)]);
}

}  // namespace Tabrell
