# Quillane against cctbx (merging and absences, the ShelX readers of iotbx)
# and against numpy, scipy and gemmi (the final matrices of the twin laws).
if(KORVEL_BUILD_TESTS)
  latticore_add_python_test(quillane_cctbx_reference "${CMAKE_CURRENT_LIST_DIR}/quillane_cctbx_reference.py"
                            ARGS $<TARGET_FILE:quillane>)
  add_executable(quillane_twin_dump "${CMAKE_CURRENT_LIST_DIR}/quillane_twin_dump.cpp")
  target_link_libraries(quillane_twin_dump PRIVATE quillane_core)
  latticore_warnings(quillane_twin_dump)
  latticore_add_python_test(quillane_twin_reference "${CMAKE_CURRENT_LIST_DIR}/quillane_twin_reference.py"
                            ARGS $<TARGET_FILE:quillane_twin_dump>)
endif()
