# The program itself: a wrong command line is exit 2; the model file runs
# through every reader and the engine to its simulated powder pattern.
add_test(NAME strativ.UnknownOptionIsMisuse COMMAND ${LATTICORE_TEST_LAUNCHER} sh -c "\"$0\" --bogus </dev/null; test $? -eq 2" $<TARGET_FILE:strativ>)
add_test(NAME strativ.ModelFileRunsToThePowderPattern
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh -c "d=$(mktemp -d) && cp \"$1\" \"$d/clay.stvx\" && out=$(KORVEL=\"$2\" \"$0\" --no-wait \"$d/clay.stvx\" </dev/null); r=$?; test -s \"$d/clay_1.out\"; l=$?; test -s \"$d/clay_1.dat\"; p=$?; rm -rf \"$d\"; echo \"$out\" | grep -q 'STRATIV ended normally' && test $r -eq 0 && test $l -eq 0 && test $p -eq 0"
         $<TARGET_FILE:strativ> "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/clay.stvx" "${CMAKE_SOURCE_DIR}/data")
# The amplitude solvers against numpy.
add_executable(strativ_amplitude_probe "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/amplitude_probe.cpp")
target_link_libraries(strativ_amplitude_probe PRIVATE strativ_core)
latticore_warnings(strativ_amplitude_probe)
latticore_add_python_test(strativ.AmplitudesAgainstNumpy "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/amplitudes_numpy.py"
                          ARGS $<TARGET_FILE:strativ_amplitude_probe>)
# ABC stacking against cctbx's fcc structure factors.
add_executable(strativ_fcc_probe "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/fcc_probe.cpp")
target_link_libraries(strativ_fcc_probe PRIVATE strativ_core)
latticore_warnings(strativ_fcc_probe)
latticore_add_python_test(strativ.FccPatternAgainstCctbx "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/fcc_cctbx.py"
                          ARGS $<TARGET_FILE:strativ_fcc_probe>)
# The .sadp image by numpy and the stacked crystal's CIF file by gemmi.
latticore_add_python_test(strativ.StackedFilesAgainstNumpyAndGemmi "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/stacked_files.py"
                          ARGS $<TARGET_FILE:strativ> "${CMAKE_SOURCE_DIR}/data" "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/clay.stvx")
# The scene file of a stacked crystal read by the structure viewer's reader:
# five layers of two atoms and their images in a P 1 cell 5.75 c tall.
add_executable(strativ_scene_check "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/scene_check.cpp")
target_link_libraries(strativ_scene_check PRIVATE vistaro_core)
latticore_warnings(strativ_scene_check)
add_test(NAME strativ.SceneFileReadByTheViewer
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh -c "d=$(mktemp -d) && sed 's/^NLAYERS 2$/NLAYERS 2\\nKVW_CMD SEQ 5 1 1 2 2 1/' \"$1\" > \"$d/scene.stvx\" && KORVEL=\"$2\" \"$0\" --no-wait \"$d/scene.stvx\" </dev/null >/dev/null; out=$(\"$3\" \"$d/scene_1.kvw\" | head -1); rm -rf \"$d\"; test \"$out\" = '20 2.460 38.525 120.000 90.00 group'"
         $<TARGET_FILE:strativ> "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/clay.stvx" "${CMAKE_SOURCE_DIR}/data" $<TARGET_FILE:strativ_scene_check>)
