# The window programs on their main roads (tools/window_roads.py): each
# program of the build's bin folder on the Qt kit offscreen, in a fresh copy
# of its example under build/window_roads, a script playing the user; what
# it wrote checked against the examples' references. Part of every build's
# CTest run, the sanitizer build's among them.
if(NOT KORVEL_BUILD_TESTS OR NOT TARGET ui_qt)
  return()
endif()
foreach(road dunmoor dunmoor_second_file dunmoor_hall_settings gvaldris gquillane gquillane_lines_not_read gquillane_own_layout jorren tkr
             tabrell wkv2k long_control_line spectrel spectrel2006 no_one_at_the_screen glyptor ferrisk sievra
             supercell vistaro orvane orvane_title_naming_a_cell wkv2k_edit_kvc
             tabrell_fix_and_refine_all esc_cancels_forms editor_asks_before_overwriting
             comma_locales turkish_locales home_unset home_read_only tabrell_job_folder gquillane_asks_before_leaving
             enter_presses_default command_file_refusal_ends_at_once vistaro_moments_unsaved
             saves_ask_first numbers_refused_naming_the_field main_windows_fit_the_screen)
  latticore_add_python_test(window_road.${road} "${CMAKE_CURRENT_LIST_DIR}/window_roads.py"
                            ARGS ${road} "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/window_roads")
  if(TEST window_road.${road})
    set_tests_properties(window_road.${road} PROPERTIES TIMEOUT 600)
  endif()
endforeach()
