# Quillane against cctbx: merging and absences, and the ShelX readers of iotbx.
if(KORVEL_BUILD_TESTS)
  latticore_add_python_test(quillane_cctbx_reference "${CMAKE_CURRENT_LIST_DIR}/quillane_cctbx_reference.py"
                            ARGS $<TARGET_FILE:quillane>)
endif()
