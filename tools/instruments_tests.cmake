# The numor fixtures of lib/instruments rebuilt by their generator and
# compared with the committed files, the .Z copies checked with gzip -dc
# (skipped without python3-scipy).
latticore_add_python_test(gen_numor_fixtures_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_numor_fixtures.py" ARGS --check)
