// The recording of contours, polygons and image files.
#include <map>
#include <string>

#include "math/error_state.hpp"
#include "math/files.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {
std::string Colour_Text(Colour c) {
    return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
}
}  // namespace

// Levels add up over the calls in contour_levels, and Save_Image writes their total. An empty span
// leaves no line in the record.
void Recording_Kit::Plot_Contours(std::span<const Contour_Level> levels) {
    for (const Contour_Level& level : levels) {
        Record("Plot_Contour_Level(" + Record_Number(level.value) + ", colour " + Colour_Text(level.colour) +
               ", width " + std::to_string(level.style.width) +
               (level.style.pattern == Line_Pattern::Dashed ? ", dashed, " : ", solid, ") +
               std::to_string(level.segments.size()) + " segments)");
        contour_levels.push_back(level);
    }
}

// Batches are joined end to end in the three arrays. The points of a second batch therefore start
// behind those of the first, and a position within a batch is not its position in polygons.
void Recording_Kit::Plot_Polygons(const Polygon_Batch& batch) {
    Record("Plot_Polygons(" + std::to_string(batch.counts.size()) + " polygons)");
    polygons.points.insert(polygons.points.end(), batch.points.begin(), batch.points.end());
    polygons.counts.insert(polygons.counts.end(), batch.counts.begin(), batch.counts.end());
    polygons.colours.insert(polygons.colours.end(), batch.colours.begin(), batch.colours.end());
}

// Writes a line of text in place of pixels. The image must exist and the name must give a kind;
// when both fail, the error names the missing image.
bool Recording_Kit::Save_Image(Image_Id image, const std::string& path) {
    const auto it = images_.find(image);
    const std::string kind = Image_File_Kind(path);
    if (it == images_.end() || kind.empty()) {
        Set_Error(ERR_UI, ERR_UI_Mess,
                  it == images_.end() ? "Save_Image: no image " + std::to_string(image)
                                      : "Save_Image: not a PNG or BMP name: " + path);
        Record("Save_Image(" + std::to_string(image) + ", " + Record_Text(path) + ") -> false");
        return false;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) {
        // The size belongs to this image, but the contour and polygon counts are totals of the
        // whole kit, whichever image they were drawn on.
        out.Stream() << "recorded " << kind << " image " << it->second.width << " x " << it->second.height << ", "
                     << contour_levels.size() << " contour levels, " << polygons.counts.size() << " polygons\n";
    }
    // Commit is tried only when the file was opened, and both failures end in the same error. The
    // record line comes last because it carries the result.
    const bool ok = out && out.Commit();
    if (!ok) Set_Error(ERR_UI, ERR_UI_Mess, "Save_Image: cannot write " + out.Path_And_Reason());
    Record("Save_Image(" + std::to_string(image) + ", " + Record_Text(path) + ") -> " + (ok ? "true" : "false"));
    return ok;
}

// ok is used in two stages: first for the arguments, then for the writing. Both stages meet at the
// one record line at the end, so a refused call is recorded in the same form as a failed write.
bool Recording_Kit::Save_Hard_Copy(Image_Id image, const std::string& path) {
    const auto it = images_.find(image);
    const std::string kind = Hard_Copy_Kind(path);
    bool ok = it != images_.end() && !kind.empty();
    if (!ok) {
        Set_Error(ERR_UI, ERR_UI_Mess,
                  it == images_.end() ? "Save_Hard_Copy: no image " + std::to_string(image)
                                      : "Save_Hard_Copy: not a PDF, SVG or PostScript name: " + path);
    } else {
        LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
        if (out) out.Stream() << "recorded " << kind << " page of image " << it->second.width << " x " << it->second.height << "\n";
        ok = out && out.Commit();
        if (!ok) Set_Error(ERR_UI, ERR_UI_Mess, "Save_Hard_Copy: cannot write " + out.Path_And_Reason());
    }
    Record("Save_Hard_Copy(" + std::to_string(image) + ", " + Record_Text(path) + ") -> " + (ok ? "true" : "false"));
    return ok;
}

namespace {
// Counts the entries without items of their own that have a nonzero id, at any depth. A popup
// counts for its contents, not for itself: a popup holding ids 5, 0 and 6 beside a plain entry
// with id 9 gives 2 + 1 = 3.
int Count_Items(const Menu& menu) {
    int n = 0;
    for (const Menu_Item& item : menu) n += item.items.empty() ? (item.id != 0) : Count_Items(item.items);
    return n;
}
// Takes the check mark from the menu and enables each command. Only ids found in this menu are
// written, so entries for other ids stay in the maps; when an id occurs twice, the later check
// mark wins.
void Reset_Items(const Menu& menu, std::map<int, bool>& checks, std::map<int, bool>& enabled) {
    for (const Menu_Item& item : menu) {
        if (!item.items.empty()) {
            Reset_Items(item.items, checks, enabled);
        } else if (item.id != 0) {
            checks[item.id] = item.checked;
            enabled[item.id] = true;
        }
    }
}
}  // namespace

void Recording_Kit::Replace_Menu(const Menu& menu) {
    Reset_Items(menu, checks_, enabled_);
    Collect_Frame(menu);  // ---- its popups known, and enabled, as its items are
    Record("Replace_Menu(" + std::to_string(menu.size()) + " entries, " + std::to_string(Count_Items(menu)) +
           " commands)");
}

void Recording_Kit::Set_Title(std::string_view t) {
    title = std::string(t);
    Record("Set_Title(" + Record_Text(t) + ")");
}

}  // namespace LTCX_UI
