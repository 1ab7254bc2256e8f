# The floors of korvel/: state/ includes no other korvel folder, no task
# folder includes run/ or a shell, task folders include each other only as
# the pairs of tools/korvel_floors.txt, and no header declares a routine of
# a higher floor (tools/check_korvel_floors.py); the check itself, on a tree
# made to fail it.
latticore_add_python_test(korvel_floors "${CMAKE_CURRENT_LIST_DIR}/check_korvel_floors.py")
latticore_add_python_test(korvel_floors_self_test "${CMAKE_CURRENT_LIST_DIR}/check_korvel_floors.py" ARGS --self-test)
# The floors of lib/: each area includes only the areas before it in
# LATTICORE_AREAS, none includes the console messages or the GUI layer
# (tools/check_library_floors.py).
latticore_add_python_test(library_floors "${CMAKE_CURRENT_LIST_DIR}/check_library_floors.py")
# The map of the tree against the tree: its modules against the folders and
# the CMake files, the links against the targets, the floors of korvel/, the
# paths and names it quotes (tools/check_architecture_map.py).
latticore_add_python_test(architecture_map "${CMAKE_CURRENT_LIST_DIR}/check_architecture_map.py"
                          ARGS "${CMAKE_SOURCE_DIR}")
# The programs whose input is keyword lines: their tables, --keywords and pages.
latticore_add_python_test(architecture_map_keywords "${CMAKE_CURRENT_LIST_DIR}/check_architecture_map.py"
                          ARGS --keywords "${CMAKE_SOURCE_DIR}")
