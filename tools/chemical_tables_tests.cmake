# The chemical-table generators compared with their packages: each
# regenerates its *_data.cpp in memory and fails when the committed file
# differs (skipped when a package is not installed).
foreach(table element xray_form anomalous magnetic_form)
  latticore_add_python_test(gen_${table}_table_check
                            "${CMAKE_CURRENT_LIST_DIR}/gen_${table}_table.py" ARGS --check)
endforeach()
