#include "symmetry/symmetry_tables.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "symmetry/symmetry_tables_data.hpp"

namespace LTCX_Symmetry_Tables {

namespace {

using LTCX_Text::Fixed_Text;

static_assert(Data::Spgr_Row_Count == Num_Spgr_Info);
static_assert(Data::System_Equiv_Count == Num_System_Equiv);

// The records are made once from the compiled-in rows and never changed, so
// building a present table is free and readers need no lock.
const std::vector<Spgr_Info_Type>& Spgr_Rows() {
    static const std::vector<Spgr_Info_Type> rows = [] {
        std::vector<Spgr_Info_Type> v;
        v.reserve(Data::Spgr_Row_Count);
        for (const Data::Spgr_Row& r : Data::Spgr_Rows) {
            Spgr_Info_Type s;
            s.IT_Number = r.it_number;
            s.HM_Symbol = Fixed_Text(r.hm_symbol, HM_Symbol_Length);
            s.Hall_Symbol = Fixed_Text(r.hall_symbol, Hall_Symbol_Length);
            s.Laue_Index = r.laue_index;
            s.PG_Index = r.pg_index;
            for (int k = 0; k < 6; ++k) s.Asu_Box[k] = r.asu_box[k];
            s.Setting_Code = Fixed_Text(r.setting_code, Setting_Code_Length);
            v.push_back(std::move(s));
        }
        return v;
    }();
    return rows;
}

const std::vector<System_Equiv_Type>& Equiv_Rows() {
    static const std::vector<System_Equiv_Type> rows = [] {
        std::vector<System_Equiv_Type> v;
        v.reserve(Data::System_Equiv_Count);
        for (const Data::Equiv_Row& r : Data::Equiv_Rows)
            v.push_back({Fixed_Text(r.sc, 6), Fixed_Text(r.ml, 17), Fixed_Text(r.ko, 18),
                         Fixed_Text(r.bc, 32), Fixed_Text(r.za, 18)});
        return v;
    }();
    return rows;
}

// The 230 generator texts, each blank-padded to 120 characters, and their
// symbols (columns 1 to 10) in capitals without trailing blanks, ready for
// comparison.
struct Generator_Table {
    std::vector<std::string> text;
    std::vector<std::string> key;
};

std::once_flag gen_once;
Generator_Table gen_table;

// The first item of Spg read as a free-format integer: leading blanks
// skipped, the item ending at a blank, a comma or the end, an optional sign
// and decimal digits that fit 32 bits. Anything else is not a number.
bool Read_Number(std::string_view spg, int& n) {
    std::size_t i = 0;
    while (i < spg.size() && spg[i] == ' ') ++i;
    std::size_t j = i;
    while (j < spg.size() && spg[j] != ' ' && spg[j] != ',') ++j;
    std::int32_t value = 0;
    if (!LTCX_Number_Words::Read_Integer(spg.substr(i, j - i), value)) return false;
    n = value;
    return true;
}

}  // namespace

void Set_Spgr_Info() {
    if (Spgr_Info.empty()) Spgr_Info = Spgr_Rows();
}

void Remove_Spgr_Info() { Spgr_Info = {}; }

void Set_System_Equiv() {
    if (System_Equiv.empty()) System_Equiv = Equiv_Rows();
}

void Remove_System_Equiv() { System_Equiv = {}; }

void Set_IT_Gen() {
    std::call_once(gen_once, [] {
        gen_table.text.reserve(Data::IT_Generator_Count);
        gen_table.key.reserve(Data::IT_Generator_Count);
        for (const char* t : Data::IT_Generator_Texts) {
            gen_table.text.push_back(Fixed_Text(t, Generator_Text_Length));
            const std::string symbol = LTCX_String_Utilities::U_Case(gen_table.text.back().substr(0, 10));
            gen_table.key.emplace_back(LTCX_Text::Trimmed(symbol));
        }
    });
}

namespace {

// The e symbols of the 2002 tables and the older symbol of the same group in
// the same setting: each names the glide by one of its two translations, the
// table's choice for groups 67 and 68 is the first setting of the pair.
struct E_Symbol {
    std::string_view e, table;
};
constexpr std::array<E_Symbol, 30> E_Symbols{{
    {"A E M 2", "A B M 2"}, {"B M E 2", "B M A 2"}, {"B 2 E M", "B 2 C M"},
    {"C 2 M E", "C 2 M B"}, {"C M 2 E", "C M 2 A"}, {"A E 2 M", "A C 2 M"},
    {"A E A 2", "A B A 2"}, {"B B E 2", "B B A 2"}, {"B 2 E B", "B 2 C B"},
    {"C 2 C E", "C 2 C B"}, {"C C 2 E", "C C 2 A"}, {"A E 2 A", "A C 2 A"},
    {"C M C E", "C M C A"}, {"C C M E", "C C M B"}, {"A E M A", "A B M A"},
    {"A E A M", "A C A M"}, {"B B E M", "B B C M"}, {"B M E B", "B M A B"},
    {"C M M E", "C M M A"}, {"A E M M", "A B M M"}, {"B M E M", "B M C M"},
    {"C C C E", "C C C A"}, {"A E A A", "A B A A"}, {"B B E B", "B B C B"},
    {"C C C E:1", "C C C A:1"}, {"A E A A:1", "A B A A:1"}, {"B B E B:1", "B B C B:1"},
    {"C C C E:2", "C C C A"}, {"A E A A:2", "A B A A"}, {"B B E B:2", "B B C B"},
}};

}  // namespace

std::string_view Table_HM_Symbol(std::string_view hm_upper) {
    for (const E_Symbol& s : E_Symbols)
        if (s.e == hm_upper) return s.table;
    return hm_upper;
}

void Get_Generators(std::string_view Spg, std::string& Gen) {
    // A success must not leave the message of an earlier failure behind.
    Init_Err_SymTables();
    Set_IT_Gen();

    int entry = 0;  // IT number found, 0 for none
    int n = 0;
    if (Read_Number(Spg, n)) {
        if (n >= 1 && n <= static_cast<int>(Data::IT_Generator_Count)) entry = n;
    } else {
        // Whole symbols only: "C 2 2 2" is group 21, never a prefix of "C 2 2 21".
        const std::string wanted = LTCX_String_Utilities::U_Case(Spg);
        const std::string_view key = Table_HM_Symbol(LTCX_Text::Trimmed(wanted));
        if (!key.empty()) {
            for (std::size_t k = 0; k < gen_table.key.size(); ++k) {
                if (gen_table.key[k] == key) {
                    entry = static_cast<int>(k) + 1;
                    break;
                }
            }
        }
    }
    if (entry == 0) {
        LTCX_Error::Set_Error(ERR_SymTables, ERR_SymTables_Mess,
                              " Error in the symbol or number of the space group");
        return;
    }
    const std::string_view list = std::string_view(gen_table.text[entry - 1]).substr(11);
    if (Gen.empty())
        Gen.assign(list);
    else
        LTCX_Text::Store_Text(Gen, list);
}

}  // namespace LTCX_Symmetry_Tables
