# Ionwise against pymatgen's bond-valence analyser.
latticore_add_python_test(ionwise.charges_reference "${CMAKE_CURRENT_LIST_DIR}/charges_reference.py"
                          ARGS $<TARGET_FILE:ionwise> "${CMAKE_CURRENT_LIST_DIR}/data")
# A list made by Ionwise, run by Valdris.
if(TARGET valdris)
  add_test(NAME ionwise.list_for_valdris
           COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${CMAKE_CURRENT_LIST_DIR}/ionwise_to_valdris.sh" $<TARGET_FILE:ionwise> $<TARGET_FILE:valdris>
                   "${CMAKE_CURRENT_LIST_DIR}/data" "${CMAKE_SOURCE_DIR}/valdris/tests/data")
endif()
