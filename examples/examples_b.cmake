# The examples of the converters and calculators (examples/<program>/):
# example.<program>.inputs runs the generator's --check (the committed
# inputs are what it makes from its independent references), and
# example.<program>.run runs the example in a fresh copy under
# build/examples/<program> and checks the results against the values the
# input was made with. Both are skipped without the reference modules,
# except in CI. The programs are given as targets; an example whose program
# is not built (a desktop program without Qt) is left out.
function(examples_b_add name)
  set(programs)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      return()
    endif()
    list(APPEND programs $<TARGET_FILE:${target}>)
  endforeach()
  set(generator "${CMAKE_SOURCE_DIR}/tools/make_example_${name}.py")
  latticore_add_python_test(example.${name}.inputs "${generator}" ARGS --check)
  latticore_add_python_test(example.${name}.run "${generator}"
                            ARGS --run "${CMAKE_BINARY_DIR}/examples/${name}" ${programs})
endfunction()

# The desktop calculators run their sessions through their own main
# routines on the recording kit (a person would type them in the window).
if(KORVEL_BUILD_TESTS AND TARGET glyptor_core AND TARGET ferrisk_core AND TARGET sievra_core
   AND TARGET supercell_core)
  add_executable(example_kit_session "${CMAKE_CURRENT_LIST_DIR}/kit_session.cpp")
  target_link_libraries(example_kit_session PRIVATE glyptor_core ferrisk_core sievra_core supercell_core ui)
  latticore_warnings(example_kit_session)
endif()

examples_b_add(phaseport phaseport kv2k)
examples_b_add(magport magport kv2k)
examples_b_add(rigidor rigidor)
examples_b_add(vectrix vectrix)
examples_b_add(quillane quillane)
examples_b_add(numfetch numfetch)
examples_b_add(magsgi magsgi)
examples_b_add(glyptor example_kit_session)
examples_b_add(ferrisk example_kit_session)
examples_b_add(sievra example_kit_session)
examples_b_add(supercell example_kit_session)
