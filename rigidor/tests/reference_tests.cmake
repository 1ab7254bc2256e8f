# Rigidor against numpy and scipy: frames, Euler matrices and the distances
# of the four descriptions of each molecule.
if(KORVEL_BUILD_TESTS)
  add_executable(rigidor_dump "${CMAKE_CURRENT_LIST_DIR}/rigidor_dump.cpp")
  target_link_libraries(rigidor_dump PRIVATE rigidor_core)
  latticore_warnings(rigidor_dump)
  latticore_add_python_test(rigidor_reference "${CMAKE_CURRENT_LIST_DIR}/rigidor_reference.py"
                            ARGS $<TARGET_FILE:rigidor_dump> "${CMAKE_CURRENT_LIST_DIR}/data/molecules.lcf")
endif()
# Rigidor's Z-matrices (signs of the torsions included) against OpenBabel's.
if(KORVEL_BUILD_TESTS)
  latticore_add_python_test(rigidor_openbabel_reference "${CMAKE_CURRENT_LIST_DIR}/openbabel_reference.py"
                            ARGS $<TARGET_FILE:rigidor>)
endif()
