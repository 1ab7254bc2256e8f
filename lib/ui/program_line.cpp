#include "ui/program_line.hpp"

namespace LTCX_UI {

std::vector<std::string> Program_Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc && argv[k]; ++k) args.emplace_back(argv[k]);
    return args;
}

bool Answer_Help(const std::vector<std::string>& args, std::string_view usage, std::string_view version,
                 std::ostream& out) {
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            out << usage << '\n';
            return true;
        }
        if (a == "--version") {
            out << version << '\n';
            return true;
        }
    }
    return false;
}

bool Program_Files(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                   std::vector<std::string>& files, std::ostream& err) {
    files.clear();
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            err << program << ": unknown option " << a << '\n' << usage << '\n';
            files.clear();
            return false;
        } else {
            files.push_back(a);
        }
    }
    return true;
}

}  // namespace LTCX_UI
