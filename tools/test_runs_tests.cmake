# How tests start programs: tools/unattended.py (input closed, plotting off,
# a time limit) and, as every test runs, behind tools/no_terminal.sh.
latticore_add_python_test(tests_start_programs_unattended "${CMAKE_CURRENT_LIST_DIR}/unattended_check.py"
                          ARGS --behind-launcher)
