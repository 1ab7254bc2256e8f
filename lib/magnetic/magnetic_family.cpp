/*
 * Turns a typed answer into a family number, lists the database groups of that family, and writes
 * the axes and origin text of type-4 groups. Group numbers count from 1, as the database accessors
 * expect, and searches run in ascending order. The group count is 0 when no tables are loaded, so
 * symbol searches then find nothing while a plain integer still reads.
 */
#include "magnetic/magnetic_family.hpp"

#include <charconv>

#include "magnetic/magnetic_database.hpp"
#include "symmetry/operator_text.hpp"
#include "math/number_words.hpp"

namespace LTCX_Magnetic_Database {

namespace {
std::string_view Trim_Right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
int Group_Count() {
    const MagDB_Store* t = MagDB_Tables();
    return t ? static_cast<int>(t->Groups.size()) : 0;
}
}  // namespace

std::optional<int> Read_Free_Integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '/' && text[j] != '\t') ++j;
    // A text such as "/3" stops at once and gives nothing, while "12, 5" gives 12.
    if (j == i) return std::nullopt;
    int v = 0;
    if (!LTCX_Number_Words::Read_Integer(text.substr(i, j - i), v)) return std::nullopt;
    return v;
}

std::optional<int> Family_Number(std::string_view answer, Family_Side symbols) {
    if (auto v = Read_Free_Integer(answer)) return v;
    const std::string_view key = Trim_Right(answer);
    const int n = Group_Count();
    const bool og = symbols == Family_Side::OG;
    for (int g = 1; g <= n; ++g)
        if (Trim_Right(og ? MagDB_OG_Symbol(g) : MagDB_BNS_Symbol(g)) == key)
            return og ? MagDB_OG_Number_Parts(1, g) : MagDB_BNS_Number_Parts(1, g);
    return std::nullopt;
}

std::vector<int> Family_Groups(int v, Family_Side side) {
    std::vector<int> groups;
    const int n = Group_Count();
    for (int g = 1; g <= n; ++g) {
        const int part = side == Family_Side::BNS ? MagDB_BNS_Number_Parts(1, g) : MagDB_OG_Number_Parts(1, g);
        if (part == v) groups.push_back(g);
    }
    return groups;
}

std::string OG_BNS_Transformation_Text(int g) {
    if (MagDB_Group_Type(g) != 4) return {};
    LTCX_Math::Mat3<int> m{};
    LTCX_Math::Vec3<float> o{};
    const int den = MagDB_BNS_OG_Origin_Den(g);
    // The database holds the matrix with the BNS axes as its columns (in
    // the OG basis); the setting text lists one axis a row.
    for (int i = 1; i <= 3; ++i) {
        // Accessor indices count from 1 and the array's from 0; element (3, 1) of the database
        // matrix lands in m[0][2].
        for (int j = 1; j <= 3; ++j) m[j - 1][i - 1] = MagDB_BNS_OG_Rot(i, j, g);
        // A numerator of 1 over a denominator of 4 gives 0.25; a zero denominator gives a zero
        // origin instead of a division.
        o[i - 1] = den != 0 ? static_cast<float>(MagDB_BNS_OG_Origin(i, g)) / static_cast<float>(den) : 0.0f;
    }
    return std::string(Trim_Right(LTCX_Crystallographic_Symmetry::Get_Trasfm_Symbol(m, o)));
}

}  // namespace LTCX_Magnetic_Database
