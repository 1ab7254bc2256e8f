# -DKORVEL_FUZZ=ON: every target of the build is compiled with AddressSanitizer
# and UndefinedBehaviorSanitizer (any undefined behaviour stops the run) and
# with libFuzzer's coverage instrumentation, so that the fuzz targets of
# fuzz/ see into the library. Clang only.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KORVEL_FUZZ needs Clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(KORVEL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# The instrumentation keeps the vectoriser from the loops marked for it;
# Clang's note about each of them says nothing about the code.
add_compile_options(${KORVEL_SANITIZE_FLAGS} -fsanitize=fuzzer-no-link -g -Wno-pass-failed)
add_link_options(-fsanitize=address,undefined)
