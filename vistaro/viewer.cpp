/*
 * Runs the viewer from the command line to exit, with Program_State as the one record its
 * functions share. Start_Viewer opens the windows, reads the named scene and draws the first
 * frame; Run_Loop then waits for a message, lets a handler change the state, and redraws while the
 * program still runs. Scene reads go through Read_Into_Scene and saves through Write_To, and both
 * record the file stamp that the continuous read compares with the file on disk. Exports draw the
 * same scene into an image by lending the view another size for a while.
 */
#include "vistaro/viewer.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/line_ends.hpp"
#include "math/ascii.hpp"

namespace Vistaro {

using namespace LTCX_UI;

namespace {
std::string Upper(std::string_view s) {
    std::string u(s);
    LTCX_Ascii::To_Upper(u);
    return u;
}
bool Ends_With_Kvw(std::string_view name) {
    const std::string u = Upper(Trim(name));
    // The length is tested first because u.size() - 4 is unsigned: for a shorter name it would
    // wrap to a huge position and compare would throw.
    return u.size() >= 4 && u.compare(u.size() - 4, 4, ".KVW") == 0;
}
}  // namespace

// ---------------------------------------------------------------- names and files

std::string Scene_Name_From_Argument(std::string_view argument) {
    std::string name(argument);
    // The quotes are turned into blanks, not erased, so that the Trim below takes them away
    // together with the blanks around the name.
    if (!name.empty() && name.front() == '"') name.front() = ' ';
    const auto last = name.find_last_not_of(' ');
    if (last != std::string::npos && name[last] == '"') name[last] = ' ';
    name = Trim(name);
    const std::string u = Upper(name);
    // The extension is looked for anywhere in the name: quartz becomes quartz.kvw, while a.lcf.old
    // stays as it is. An empty name stays empty, which the callers take as no file.
    if (!name.empty() && u.find(".KVW") == std::string::npos && u.find(".LCF") == std::string::npos) name += ".kvw";
    return name;
}

bool Is_Lcf_Name(std::string_view name) {
    const std::string u = Upper(Trim(name));
    return u.size() >= 4 && u.compare(u.size() - 4, 4, ".LCF") == 0;
}

File_Stamp Stamp_Of(const std::string& path) { return LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path)); }

void Set_Status(Program_State& p, std::string_view text) {
    // The panel's form may have failed to load, and then there is no field to write to, so the
    // text is dropped.
    if (!p.panel_shown) return;
    // The field calls name a field but no form, so the panel has to be selected before them.
    p.kit->Form_Select(Panel_Dialog);
    p.kit->Form_Put_Text(Field_Status, text);
}

void Panel_Message(Program_State& p, const Form_Message& m) {
    Kit& k = *p.kit;
    // A field changed, or Enter, takes the mode and the check box as they stand.
    const bool apply = (m.kind == Form_Message_Kind::Field_Changed && m.value1 == m.value2) ||
                       (m.kind == Form_Message_Kind::Push_Button && m.value1 == 1);
    if (m.kind == Form_Message_Kind::Push_Button && m.value1 == Field_Recentre) {
        // Only the pan goes back to zero; rotation and zoom stay as they are.
        p.view.view.pan_offset = {0, 0};
    } else if (m.kind == Form_Message_Kind::Push_Button && m.value1 == 9) {
        Show_Help(p);
    } else if (apply) {
        k.Form_Select(Panel_Dialog);
        const int mode = k.Form_Get_Radio(Field_Rotate);
        // The radio button's field number becomes the mode Mouse_Move tests: 1003 gives 2 (zoom),
        // 1004 gives 3 (translate), and 1002 or any other value gives 1 (rotate).
        p.mouse_mode = mode == Field_Zoom ? 2 : mode == Field_Translate ? 3 : 1;
        k.Form_Select(Panel_Dialog);
        p.continuous_read = k.Form_Get_Check(Field_Continuous);
        Set_Status(p, p.continuous_read ? "READ CONTINUOUS" : p.scene_file_name);
    }
    // The panel is part of the main window: its frame's close is not honoured.
}

namespace {
void Error_Box(Program_State& p, const std::string& text) {
    p.kit->Show_Message_Box({text, "Error Message", Buttons::Ok, Icon::Exclamation, 1});
}

void Redraw(Program_State& p) { Redraw_Scene(p.scene, p.view); }

void Store_Size(Program_State& p, int w, int h) {
    // The drawing size feeds the trackball, the mouse conversion and the viewport, so it must
    // match the target that is drawn into next.
    p.view.view.draw_width = w, p.view.view.draw_height = h;
}

void Select_View(Program_State& p) {
    // Redraw_Scene draws into whatever target is selected. This makes the main window the target
    // again and reads its size afresh, which is needed after an image was drawn.
    p.kit->Select_Window(Main_Window);
    const Pixel_Size s = p.kit->Window_Size(Main_Window);
    Store_Size(p, s.width, s.height);
}

// Colours of the colour chooser scaled by 1/256, as the stored scenes expect.
Colour Chosen(const LTCX_UI::Colour& c) {
    // 0.00390625 is exactly 1/256, so a full channel of 255 is kept as 0.99609375, not 1.
    return {float(c.red) * 0.00390625f, float(c.green) * 0.00390625f, float(c.blue) * 0.00390625f, 1.0f};
}
LTCX_UI::Colour Offered(const Colour& c) {
    // The reverse of Chosen: 0.99609375 * 256 gives 255 again without loss. A stored 1.0 gives
    // 256, which the clamp brings down to 255; without it the cast to a byte would wrap to 0.
    auto b = [](float v) { return (unsigned char)std::clamp(int(v * 256), 0, 255); };
    return {b(c.red), b(c.green), b(c.blue)};
}

// Everything the scene holds goes; the name, cell and view stay.
void Empty_Scene(Program_State& p) {
    Viewer_State& s = p.scene;
    Reset_Box(s);
    Reset_Scene_Group(s);
    Clear_Atoms(s);
    Clear_Bond_Rules(s);
    Clear_Mag_Atoms(s);
    Clear_Poly_Rules(s);
    p.editor_open = false;
    // An emptied scene counts as unchanged, so Exit_Viewer does not ask to save it.
    p.changed = false;
}

// The notes of a file read, at most ten of them, under their heading.
std::string Notes_Text(const std::vector<std::string>& notes) {
    std::string text = "Lines of the file not read as written:";
    for (std::size_t k = 0; k < notes.size() && k < 10; ++k) text += "\n" + notes[k];
    // Twelve notes give ten lines and then "... and 2 more"; exactly ten give no such line.
    if (notes.size() > 10) text += "\n... and " + std::to_string(notes.size() - 10) + " more";
    return text;
}

// Whether two names given for files are one file (the same text, or two
// paths to one file that is there).
bool Same_File(const std::string& a, const std::string& b) {
    // An empty name stands for no file, so two empty names are not one file either.
    if (Trim(a).empty() || Trim(b).empty()) return false;
    if (Trim(a) == Trim(b)) return true;
    // The error_code form of equivalent does not throw for a path that is missing or cannot be
    // looked at; such a pair counts as two files.
    std::error_code e;
    return std::filesystem::equivalent(LTCX_Files::To_Path(Trim(a)), LTCX_Files::To_Path(Trim(b)), e) && !e;
}

// Save_Scene and Save_Scene_As both end here. The questions come before the file is touched, and a
// refusal returns false with the scene and its changed flag as they were. Only a successful write
// clears the flag.
bool Write_To(Program_State& p, const std::string& name) {
    // The user's cell or box did not read: what is written in its place is said.
    const std::string& cell = p.scene.cell_stand_in;
    const std::string& box = p.scene.box_stand_in;
    if (!cell.empty() || !box.empty()) {
        // With only the cell replaced, the question ends in "Save the scene with the cell 10 10 10
        // 90 90 90?"; with both replaced, the two notes take a line each and the two endings are
        // joined by "and".
        const std::string text = cell + (cell.empty() || box.empty() ? "" : "\n") + box + "\nSave the scene with " +
                                 (cell.empty() ? "" : "the cell 10 10 10 90 90 90") +
                                 (cell.empty() || box.empty() ? "" : " and ") + (box.empty() ? "" : "the default box") +
                                 "?";
        if (p.kit->Show_Message_Box({text, "Save", Buttons::Yes_No, Icon::Question, 1}) != Answer::Yes) return false;
    }
    // Lines of the file read that the scene left out: writing over that file
    // loses them, so the user is asked first.
    std::vector<std::string>& left_out = p.scene.lines_left_out;
    // Under another name nothing is lost, since the file that was read keeps those lines; the
    // question is put only when that very file is the target.
    if (!left_out.empty() && Same_File(name, p.read_name)) {
        const std::string text = Notes_Text(left_out) + "\nWrite over " + Trim(name) + " without them?";
        if (p.kit->Show_Message_Box({text, "Save", Buttons::Yes_No, Icon::Question, 1}) != Answer::Yes) return false;
    }
    // A file the user made read-only is not written (another name is
    // offered); the file read, changed on disk since, only on the user's word.
    switch (LTCX_UI::Before_Writing_Over(*p.kit, LTCX_Files::To_Path(Trim(name)),
                                         Same_File(name, p.read_name) ? std::optional(p.read_stamp) : std::nullopt,
                                         "Save")) {
        case LTCX_UI::Save_Road::Cancel: return false;
        case LTCX_UI::Save_Road::Save_As: return Save_Scene_As(p);
        case LTCX_UI::Save_Road::Write: break;
    }
    std::string message;
    if (!Write_Scene_File(p.scene, name, p.scene.view_quaternion, message, p.editor_open)) {
        Error_Box(p, message);
        return false;
    }
    p.changed = false;
    // Taken after the write, so that Continuous_Read does not see the program's own save as a
    // change and read it back in.
    p.read_stamp = Stamp_Of(name);
    // The file written over no longer holds the lines, so there is nothing left to warn about.
    // After a save elsewhere the list stays, because the file that was read still has them.
    if (Same_File(name, p.read_name)) left_out.clear();
    return true;
}

// The save question of Close and of Exit: Cancel keeps everything, and so
// does a Yes whose save failed or whose Save as was cancelled (the scene
// would be lost otherwise).
bool Ask_Save(Program_State& p) {
    const Answer a = p.kit->Show_Message_Box(
        {"Do you want to save the changes ?", "Save", Buttons::Yes_No_Cancel, Icon::Question, 1});
    if (a == Answer::Cancel) return false;
    if (a == Answer::Yes) return Save_Scene(p);
    return true;
}
}  // namespace

// ---------------------------------------------------------------- files

bool Read_Into_Scene(Program_State& p, const std::string& name, bool orientation, bool tell) {
    // The orientation flag separates two uses: Open_Scene and Start_Viewer pass true and take the
    // view from the file, while Reload_Scene and Continuous_Read pass false and keep the model
    // turned as the user left it.
    Viewer_State& s = p.scene;
    // A folder, a device, a file of nothing or of UTF-16 would read as an
    // empty scene (or, a device, never end): named, the scene kept.
    if (const std::string why = LTCX_Text_Files::Refusal(name); !why.empty()) {
        Error_Box(p, why);
        return false;
    }
    // The identity rotation is the starting value that the reader may replace, so the turn of the
    // scene shown before does not carry over into a newly opened one.
    if (orientation) s.view_quaternion = {1, 0, 0, 0};
    if (!Read_Scene_File(s, name, orientation ? &s.view_quaternion : nullptr, !orientation)) return false;
    // The matrix is the quaternion in another form and the two must agree: Mouse_Move multiplies
    // the quaternion and then rebuilds the matrix from it.
    if (orientation) p.view.view.rotation_matrix = Quat_To_Matrix(s.view_quaternion);
    // Stamp, name and flag move on only after a good read; a refused or failed one returns earlier
    // and leaves them describing the scene read before.
    p.read_stamp = Stamp_Of(name);
    p.read_name = name;
    p.changed = false;
    ++p.reads;
    // The lines the scene leaves out, or takes as defaults, are told (at
    // most ten of them); a file read again and again as it is rewritten
    // tells them once.
    if (tell && !s.read_notes.empty()) {
        p.kit->Show_Message_Box({Notes_Text(s.read_notes), "Warning Message", Buttons::Ok, Icon::Exclamation, 1});
    }
    return true;
}

void Open_Scene(Program_State& p) {
    const File_Choice c =
        p.kit->Select_Open_File({"Open Vistaro files", "Vistaro Input File (*.kvw or *.lcf)|*.kvw;*.lcf|",
                                 p.scene_file_name, ""});
    if (!c.confirmed) return;
    p.scene_file_name = c.path;
    Read_Into_Scene(p, p.scene_file_name, true);
    Refresh_Dialogs(p);
}

void Reload_Scene(Program_State& p) {
    if (Trim(p.scene_file_name).empty()) return;
    Read_Into_Scene(p, p.scene_file_name, false);
    Refresh_Dialogs(p);
}

bool Save_Scene(Program_State& p) {
    // A structure file is never overwritten with the scene layout.
    if (Trim(p.scene_file_name).empty() || Is_Lcf_Name(p.scene_file_name)) return Save_Scene_As(p);
    return Write_To(p, p.scene_file_name);
}

bool Save_Scene_As(Program_State& p) {
    std::string initial = p.scene_file_name;
    // The name is trimmed before it is cut, so that the last four characters really are the
    // extension: "NaCl.lcf " is offered as NaCl.kvw.
    if (Is_Lcf_Name(initial)) initial = Trim(initial).substr(0, Trim(initial).size() - 4) + ".kvw";
    const File_Choice c = p.kit->Select_Save_File({"Save Vistaro files", "Vistaro Input File|*.kvw|", initial, ""});
    if (!c.confirmed) return false;
    std::string name = Trim(c.path);
    // The name chosen is forced to the scene extension: x.lcf and x both become x.kvw, x.KVW
    // stays, and x.txt becomes x.txt.kvw. A structure file is therefore not the target here
    // either.
    if (Is_Lcf_Name(name)) name.resize(name.size() - 4);
    if (!Ends_With_Kvw(name)) name += ".kvw";
    if (!Write_To(p, name)) return false;
    // The new name is taken over only once the file is written; a cancelled or failed save leaves
    // the scene under its old one.
    p.scene_file_name = name;
    Set_Status(p, name);
    return true;
}

bool Close_Scene(Program_State& p) {
    if (Trim(p.scene_file_name).empty()) return true;
    // The question is put whether or not the scene changed, whereas Exit_Viewer looks at the
    // changed flag first.
    if (!Ask_Save(p)) return false;
    Empty_Scene(p);
    return true;
}

bool Exit_Viewer(Program_State& p) {
    if (p.changed && !Ask_Save(p)) return false;
    p.kit->Close();
    // Run_Loop tests this as soon as the handler returns: it skips the redraw, for which the kit
    // is already closed, and ends.
    p.running = false;
    return true;
}

bool Continuous_Read(Program_State& p) {
    if (!p.continuous_read || Trim(p.scene_file_name).empty()) return false;
    const File_Stamp now = Stamp_Of(p.scene_file_name);
    // A file that is gone for the moment, as while another program replaces it, is passed over and
    // looked at again at the next time-out.
    if (!now.exists || now == p.read_stamp) return false;
    // What is no scene file now is passed over until it is one again: a
    // box at every look would never let the user stop the reading.
    if (!LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(p.scene_file_name)).empty()) return false;
    // A box the user set survives the new read.
    const auto box = p.scene.box;
    // Read before the scene is, because the new read may replace the notes. If the last read left
    // notes, those of this one are not shown, so a file rewritten over and over with the same bad
    // line brings up one box, not one for each read.
    const bool told = !p.scene.read_notes.empty();
    if (!Read_Into_Scene(p, p.scene_file_name, false, !told)) return false;
    if (box) {
        const auto& b = *box;
        Set_Box_Limits(p.scene, b[0], b[1], b[2], b[3], b[4], b[5]);
    }
    Set_Status(p, "READ CONTINUOUS");
    return true;
}

// ---------------------------------------------------------------- export, help, listing

void Export_Graphics(Program_State& p) {
    // Two exports follow one another: a bitmap of fixed size, then a format picked in a dialog.
    // Cancelling the first still leads to the second.
    Kit& k = *p.kit;
    const File_Choice bmp = k.Select_Save_File({"Save as Bitmap", "Bitmap file|*.bmp|", p.bitmap_file_name, ""});
    if (bmp.confirmed) {
        p.bitmap_file_name = bmp.path;
        // Store_Size overwrites the window's drawing size with that of the image; this copy brings
        // it back afterwards, whether or not the image could be made.
        const View_Transform kept = p.view.view;
        const Image_Id image = k.Create_Image({600, 480});
        if (image != 0) {
            k.Select_Image(image);
            // The size is set before the redraw because the viewport is worked out from it; with
            // the window's size the model would be placed wrongly in the image.
            Store_Size(p, 600, 480);
            Redraw(p);
            if (!k.Save_Image(image, p.bitmap_file_name)) Error_Box(p, "Cannot write " + p.bitmap_file_name);
            k.Destroy_Image(image);
        }
        p.view.view = kept;
    }
    k.Dialog_Load(Export_Template());
    k.Dialog_Show();
    const int pressed = k.Dialog_Wait();
    k.Dialog_Unload();
    // Each of the four buttons stands for one format. Any other answer leaves the pointer null and
    // no second file is written.
    const char* extension = pressed == 1021 ? ".ps" : pressed == 1022 ? ".svg" : pressed == 1023 ? ".png"
                          : pressed == 1024 ? ".pdf" : nullptr;
    if (extension != nullptr) {
        p.export_file_name = std::string("My_filename") + extension;
        const File_Choice c = k.Select_Save_File({"Exporting Graphics", "Saving Graphics", p.export_file_name, ""});
        if (c.confirmed) {
            p.export_file_name = c.path;
            if (Trim(p.export_file_name).empty()) {
                Error_Box(p, "Incorrect Filename ");
            } else {
                const Pixel_Size size = k.Window_Size(Main_Window);
                const View_Transform kept = p.view.view;
                // The image has the window's size, so the picture matches the view. The lower
                // limit of 1 keeps a window of no width or height from asking for an empty image.
                const Image_Id image = k.Create_Image({std::max(size.width, 1), std::max(size.height, 1)});
                if (image != 0) {
                    k.Select_Image(image);
                    Store_Size(p, std::max(size.width, 1), std::max(size.height, 1));
                    Redraw(p);
                    // PNG is saved from the image's pixels by the same call as the bitmap; the
                    // .ps, .svg and .pdf formats go through the hard-copy call instead.
                    const bool ok = pressed == 1023 ? k.Save_Image(image, p.export_file_name)
                                                    : k.Save_Hard_Copy(image, p.export_file_name);
                    if (!ok) Error_Box(p, "Cannot write " + p.export_file_name);
                    k.Destroy_Image(image);
                }
                p.view.view = kept;
            }
        }
    }
    // Runs on every way out, since the image selected for drawing has been destroyed and the next
    // redraw needs the main window as its target.
    Select_View(p);
}

void Show_Help(Program_State& p) {
    if (Trim(p.suite_folder).empty()) return;
    const std::string sep(1, p.path_separator);
    // With the folder /opt/korvel, Linux gives /opt/korvel/Html/vistaro.html; on Windows the file
    // is vistaro.chm in the Help folder, joined with backslashes.
    const std::string path = p.os_tag == "WIND" ? Trim(p.suite_folder) + sep + "Help" + sep + "vistaro.chm"
                                                : Trim(p.suite_folder) + sep + "Html" + sep + "vistaro.html";
    p.kit->Show_Document(path);
}

void Show_Magnetic_List(Program_State& p) {
    // temp.dat of the working folder, replaced whole by the new listing.
    p.moment_list_file = "temp.dat";
    std::ostringstream text;
    // The listing is built in memory first, so the file and the window show the same text and the
    // window does not depend on the file.
    Write_Magnetic_List(p.scene, text);
    LTCX_Files::Output_File out(p.moment_list_file);
    if (out) out.Stream() << text.str();
    // A folder that takes no file (read-only) costs the file, not the list:
    // the list is shown all the same, headed by what could not be written.
    const bool written = out && out.Commit();
    const Window_Id w = p.kit->Open_Child_Window({"Vistaro Magnetic list", 760, 500});
    if (w == No_Window) return;
    // Handle_Message compares a close request with this number to know that the list, and not the
    // main window, is to be closed.
    p.child_window = w;
    p.kit->Open_Text_Pane(w);
    if (!written) p.kit->Append_Line(w, " => This list is not saved: cannot write " + out.Path_And_Reason());
    std::istringstream lines(text.str());
    for (std::string line; LTCX_Lines::Get_Line(lines, line);) p.kit->Append_Line(w, line);
}

// ---------------------------------------------------------------- mouse

void Mouse_Pixels(const Program_State& p, const Message& m, double& x, double& y) {
    // The conversion relies on the stored drawing size being that of the main window, which is why
    // the exports put it back before messages are handled again.
    const Point px = p.kit->State().Graphics_To_Pixel({m.x, m.y}, {p.view.view.draw_width, p.view.view.draw_height});
    x = px.x, y = px.y;
}

void Mouse_Down(Program_State& p, double x, double y) {
    // Every move of a drag is followed by a redraw, so the model is drawn coarsely until Mouse_Up
    // asks for fine quality again.
    Set_Coarse_Quality(p.scene);
    View_Transform& v = p.view.view;
    // The starting point for rotation is set in every mouse mode, as are the last pixels used by
    // zoom and pan, so Mouse_Move finds a fresh start whichever mode is on.
    v.previous_point = Trackball_Point(x, y, v.draw_width, v.draw_height);
    p.last_x = int(std::lround(x)), p.last_y = int(std::lround(y));
    p.button_held = true;
}

void Mouse_Up(Program_State& p) {
    p.button_held = false;
    Set_Fine_Quality(p.scene);
}

void Mouse_Move(Program_State& p, double x, double y) {
    // Moves are reported without a button too; they must not turn the model.
    if (!p.button_held) return;
    View_Transform& v = p.view.view;
    const int nx = int(std::lround(x)), ny = int(std::lround(y));
    if (p.mouse_mode == 1) {
        const Vec3<double> point = Trackball_Point(x, y, v.draw_width, v.draw_height);
        const Quaternion q = Trackball_Rotation(v.previous_point, point);
        // The small turn of this move is multiplied onto the rotation so far. The order of the
        // factors matters, because quaternion products do not commute: swapped, the model would
        // turn about other axes than the mouse suggests.
        p.scene.view_quaternion = Quat_Product(q, p.scene.view_quaternion);
        v.rotation_matrix = Quat_To_Matrix(p.scene.view_quaternion);
        // The present point becomes the start of the next step; otherwise the earlier part of the
        // drag would be counted again with every move.
        v.previous_point = point;
    } else if (p.mouse_mode == 2) {
        // The factor is the half-width of the view volume, so dragging down (a larger y) widens it
        // and the model looks smaller. The step follows the direction and not the distance: from
        // 1, two moves down give 1.05 and then 1.1025.
        v.zoom_factor *= ny > p.last_y ? 1.05 : 0.95;
        p.last_y = ny;
    } else {
        Pan_View(v, p.last_x, p.last_y, nx, ny);
        p.last_x = nx, p.last_y = ny;
    }
}

// ---------------------------------------------------------------- commands

void Handle_Command(Program_State& p, Window_Id from, int command) {
    Viewer_State& s = p.scene;
    // Commands that reach the loop through a form are passed on by Run_Loop as coming from the
    // main window, so they get past this test.
    if (from != Main_Window) return;
    auto cell_command = [&](bool nodisplay, bool multiple) {
        if (!s.cell) return;
        s.cell->nodisplay = nodisplay;
        // Hiding the cell leaves the single or multiple setting alone; the two show commands each
        // set it anew.
        if (!nodisplay) s.cell->multiple = multiple;
        p.changed = true;
    };
    auto axes_command = [&](bool nodisplay) {
        if (!s.axes) return;
        s.axes->nodisplay = nodisplay;
        p.changed = true;
    };
    switch (command) {
        case Cmd_Open:
        case Tb_Open: Open_Scene(p); break;
        case Tb_Reload: Reload_Scene(p); break;
        case Cmd_Save:
        case Tb_Save: Save_Scene(p); break;
        case Cmd_Save_As:
        case Tb_Save_As: Save_Scene_As(p); break;
        case Cmd_Close: Close_Scene(p); break;
        case Cmd_Exit: Exit_Viewer(p); break;
        case Cmd_Export: Export_Graphics(p); break;
        case Cmd_List_Moments: Show_Magnetic_List(p); break;
        case Cmd_Manual: Show_Help(p); break;
        case Cmd_Symmetry: Show_Edit_Dialog(p, 102); break;
        case Cmd_Lattice: Show_Edit_Dialog(p, 105); break;
        case Cmd_Atoms: Show_Edit_Dialog(p, 107); break;
        case Cmd_Bonds: Show_Edit_Dialog(p, 112); break;
        case Cmd_K_Vectors: Show_Edit_Dialog(p, 110); break;
        case Cmd_Lamp: Show_Edit_Dialog(p, 118); break;
        case Cmd_Box_Limits: Show_Edit_Dialog(p, 103); break;
        case Cmd_Axes: Show_Edit_Dialog(p, 106); break;
        case Cmd_Mag_Operators: Show_Edit_Dialog(p, 111); break;
        case Cmd_Graphics: Show_Edit_Dialog(p, 117); break;
        case Cmd_Moment_Options: Show_Edit_Dialog(p, 120); break;
        case Cmd_About: {  // dialog 108, modal
            Dialog_Template t;
            t.id = 108, t.caption = "About...", t.width = 220, t.height = 84;
            t.controls = {{1054, Control_Kind::Label, Viewer_Title, 12, 10, 196, 12},
                          {1055, Control_Kind::Label, "The structure viewer of the Korvel suite", 12, 26, 196, 12},
                          {1, Control_Kind::Default_Push_Button, "OK", 85, 58, 50, 14}};
            t.cancel_id = 1;
            if (p.kit->Dialog_Load(t)) {
                p.kit->Dialog_Show();
                p.kit->Dialog_Wait();
                p.kit->Dialog_Unload();
            }
            break;
        }
        case Tb_Edit:
            // The flag is true only while Edit_File runs. It keeps a second editor from being
            // started, and Write_To hands it on to the scene writer.
            if (!Trim(p.scene_file_name).empty() && !p.editor_open) {
                p.editor_open = true;
                p.kit->Edit_File({"Edition of file: " + Trim(p.scene_file_name)}, Trim(p.scene_file_name));
                p.editor_open = false;
            }
            break;
        case Tb_Background: {
            const Colour_Choice c = p.kit->Choose_Colour(Offered(s.background_colour));
            if (c.confirmed) s.background_colour = Chosen(c.colour), p.changed = true;
            break;
        }
        case Tb_Cell_Colour: {
            if (!s.cell) break;
            const Colour_Choice c = p.kit->Choose_Colour(Offered(s.cell->cell_colour));
            // The cell is tested again after the chooser returns, because the assignment goes
            // through it.
            if (c.confirmed && s.cell) s.cell->cell_colour = Chosen(c.colour), p.changed = true;
            break;
        }
        case Tb_Hide_Cell: cell_command(true, false); break;
        case Tb_Single_Cell: cell_command(false, false); break;
        case Tb_Multiple_Cells: cell_command(false, true); break;
        case Tb_Hide_Axes: axes_command(true); break;
        case Tb_Show_Axes: axes_command(false); break;
        // The switch changes the atoms of the scene behind the back of the atoms dialog, so its
        // pages are refreshed in the same step; the hydrogen and bond switches below do likewise.
        case Tb_Hide_Atoms: Set_Atoms_Hidden(s, true), p.changed = true, Refresh_Atom_Pages(p); break;
        case Tb_Show_Atoms: Set_Atoms_Hidden(s, false), p.changed = true, Refresh_Atom_Pages(p); break;
        case Tb_Hide_H: Set_Hydrogens_Hidden(s, true), p.changed = true, Refresh_Atom_Pages(p); break;
        case Tb_Show_H: Set_Hydrogens_Hidden(s, false), p.changed = true, Refresh_Atom_Pages(p); break;
        case Tb_Hide_Bonds: Set_Bond_Rules_Hidden(s, true), p.changed = true, Refresh_Bond_Pages(p); break;
        case Tb_Show_Bonds: Set_Bond_Rules_Hidden(s, false), p.changed = true, Refresh_Bond_Pages(p); break;
        case Tb_Hide_Moments: Set_Mag_Atoms_Hidden(s, true), p.changed = true; break;
        case Tb_Show_Moments: Set_Mag_Atoms_Hidden(s, false), p.changed = true; break;
        default: break;  // New, Polyhedra, Magnetic atoms: no action
    }
}

void Handle_Message(Program_State& p, const Message& m) {
    switch (m.type) {
        case Message_Type::Menu_Command: Handle_Command(p, m.window, m.command); break;
        case Message_Type::Mouse_Down:
        case Message_Type::Mouse_Move:
        case Message_Type::Mouse_Up: {
            if (m.window != Main_Window) break;
            double x, y;
            Mouse_Pixels(p, m, x, y);
            if (m.type == Message_Type::Mouse_Down) Mouse_Down(p, x, y);
            else if (m.type == Message_Type::Mouse_Move) Mouse_Move(p, x, y);
            else Mouse_Up(p);
            break;
        }
        case Message_Type::Resize:
            // Other windows may be resized too, but only the main window's size belongs to the
            // view.
            if (m.window == Main_Window) p.kit->Select_Window(Main_Window), Store_Size(p, m.width, m.height);
            break;
        case Message_Type::Expose:
            if (m.window == Main_Window) Select_View(p);
            break;
        case Message_Type::Close_Request:
            if (m.window == Main_Window) {
                // The answer is not needed here: when the user cancels, running stays true and the
                // loop simply goes on.
                Exit_Viewer(p);
            } else if (m.window == p.child_window) {
                p.kit->Close_Child_Window(m.window);
                // The number is forgotten so that no later message is matched with a window
                // already closed.
                p.child_window = No_Window;
            }
            break;
    }
}

// ---------------------------------------------------------------- start and loop

void Start_Viewer(Program_State& p, std::span<const std::string> args, bool splash) {
    Kit& k = *p.kit;
    p.editor_open = false;
    if (!args.empty()) p.scene_file_name = Scene_Name_From_Argument(args[0]);
    const Pixel_Size screen = k.Screen_Size();
    // Centred for a splash of 483 by 427 pixels and then moved 42 down: a screen of 1920 by 1080
    // gives 718 and 368.
    const int splash_x = (screen.width - 483) / 2, splash_y = (screen.height - 427) / 2 + 42;
#if defined(_WIN32)
    p.os_tag = "WIND", p.path_separator = '\\';
#elif defined(__linux__)
    p.os_tag = "LINU", p.path_separator = '/';
#else
    p.os_tag = "MACO", p.path_separator = '/';
#endif
    Main_Window_Spec spec;
    spec.title = Viewer_Title;
    spec.menu = Viewer_Menu();
    spec.screen_fraction = 0.7;
    k.Open_Main_Window(spec);
    k.Show_Toolbar(Toolbar_Place::Top, File_Toolbar());
    k.Show_Toolbar(Toolbar_Place::Bottom, Scene_Toolbar());
    if (splash) {
        Dialog_Template t;
        t.id = 119, t.width = 240, t.height = 60;
        t.controls = {{1, Control_Kind::Label, Viewer_Title, 20, 16, 200, 12},
                      {2, Control_Kind::Label, "The structure viewer of the Korvel suite", 20, 32, 200, 12}};
        const Window_Id w = k.Modeless_Load(t, splash_x, splash_y);
        // The splash stays for two seconds by a clock that does not jump when the system time is
        // set. Pending messages are handled meanwhile so that the windows get painted, and the
        // short sleep keeps the loop from using a whole processor.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            k.Process_Pending();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        k.Modeless_Unload(w);
    }
    if (k.Form_Load(Panel_Template())) {
        // The panel starts out agreeing with the defaults of Program_State: mouse mode 1 and no
        // continuous read.
        k.Form_Put_Radio(Field_Rotate);
        k.Form_Put_Check(Field_Continuous, false);
        k.Modeless_Form_Show(-1, -1);
        p.panel_shown = true;
    }
    k.Report_Mouse(true, true, true);
    // The view is set up before the scene file is read, so that the orientation taken from the
    // file is the one that stands.
    Init_View(p.scene, p.view);
    Load_Dialogs(p);
    Refresh_Dialogs(p);
    if (!Trim(p.scene_file_name).empty()) Read_Into_Scene(p, p.scene_file_name, true);
    Refresh_Dialogs(p);
    // The drawing size is still 0 by 0 unless a message has set it, so it is taken from the window
    // before the first frame. That frame is drawn here because Run_Loop draws only after a message
    // or a new read.
    Select_View(p);
    Redraw(p);
}

void Run_Loop(Program_State& p) {
    // One wait on the windows and the edit dialogs beside them; with the
    // continuous read it times out to look at the file.
    while (p.running) {
        // The wait is chosen anew in each round, so the panel's check box takes effect at once:
        // 500 ms between looks at the file when it is set, no time-out otherwise.
        const Any_Message m = p.kit->Wait_Any_Message(p.continuous_read ? Continuous_Wait_ms : Wait_Forever);
        if (m.source == Any_Source::None) {
            // A time-out with an unchanged file draws nothing, which keeps an idle viewer from
            // redrawing twice a second.
            if (p.continuous_read && Continuous_Read(p)) Redraw(p);
            continue;
        }
        // Menu commands are picked out before the form is looked at, so one that arrives through
        // the panel or an edit dialog acts like one from the main window.
        if (m.source == Any_Source::Form && m.form.kind == Form_Message_Kind::Menu_Command)
            Handle_Command(p, Main_Window, m.form.value1);
        else if (m.source == Any_Source::Form && m.form.form == Panel_Dialog)
            Panel_Message(p, m.form);
        else if (m.source == Any_Source::Form)
            Edit_Dialog_Message(p, m.form);
        else
            Handle_Message(p, m.window);
        // After an exit the windows are closed and there is nothing left to draw into.
        if (p.running) Redraw(p);
    }
}

int Vistaro_Main(Kit& kit, std::span<const std::string> args, const std::string& korvel_folder,
                 std::ostream* errors) {
    // The file the command line names is read before any window opens: one
    // that is not there, or does not read, is said and ends the program,
    // never an empty scene that looks like a structure without atoms.
    if (!args.empty()) {
        // Start_Viewer derives the name in the same way, so the file checked here is the one it
        // reads later.
        const std::string name = Scene_Name_From_Argument(args[0]);
        if (const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(name)); !why.empty()) {
            (errors ? *errors : std::cerr) << "vistaro: the file " << name << ' ' << why << '\n';
            return 1;
        }
    }
    Program_State p(kit);
    p.suite_folder = korvel_folder;
    Start_Viewer(p, args, true);
    Run_Loop(p);
    return 0;
}

}  // namespace Vistaro
