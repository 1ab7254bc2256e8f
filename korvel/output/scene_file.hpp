// The scene file of the 3D viewer (.kvw) for one phase: space group, cell and
// display box, view and background, atoms with their display texts, bonds,
// and the symmetry lines of a crystal-and-magnetic phase.
//
// mode 0: the crystal structure; -1: a magnetic phase alone; -10: crystal and
// magnetic structure; any other value: the magnetic block alone, appended to
// the file of the phase the caller chose. `offset` is the number of atoms of
// the phases before n. The caller opens and closes the stream.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;

void GEN_KVW_FILE(Job_State& job, int n, int offset, std::ostream& out, int mode);

// The 19 named colours with their red, green, blue values.
struct Scene_Colour {
    const char* name;
    float r, g, b;
};
extern const std::array<Scene_Colour, 19> Scene_Colours;

// r, g, b and 1.0 as 4F5.2.
std::string Colour_Text(const Scene_Colour& c);
// The last row of the table whose name, as a 9-character field, occurs in
// `text` (blank-padded to `width`): its row from 1 and position from 0; row
// 0 when none does.
int Find_Colour(std::string_view text, std::size_t width, std::size_t& position);

// The view and background texts of a title (132 characters each, blank when absent).
void Scene_View_Texts(std::string_view title, std::string& view, std::string& background);
// The cell line's tail and the box line of a cell-information text.
void Scene_Cell_Tail_Box(std::string_view cell_info, std::string& tail, std::string& box);
// The bond, connection and polyhedron lines of the atoms offset+1 ..
// offset+nat: each comment from its keyword on.
void Scene_Keyword_Lines(const Job_State& job, int offset, int nat, std::ostream& out);
// The display text of an atom's comment, colour name replaced; it ends
// before BOND, CONN or (when `poly` ends it too) POLY.
// With colour_row, the row of the colour found (0 none).
std::string Scene_Display_Text(std::string_view comment, bool poly = true, int* colour_row = nullptr);

}  // namespace Korvel
