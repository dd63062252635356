# VMQ_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer over all our
# code; any undefined behaviour ends the program (no recovery), so a test
# that meets one fails. -O1 keeps the build and the suite affordable on a
# small CI machine while the reports stay exact.
option(VMQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# GCC's flow analysis sees through the sanitizers' checks badly and reports
# "may be used uninitialized" inside the standard library's own <regex> and
# <functional>; the normal build keeps that warning.
if(VMQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1
                      $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()

# VMQ_FUZZ (clang): everything built with libFuzzer's coverage and the same
# sanitizers; the harnesses in fuzz/ link libFuzzer's own main. Warnings are
# the GCC builds' business: clang's own set stays warnings here, so a fuzz
# run is never stopped by a diagnostic the normal build does not make.
option(VMQ_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)
if(VMQ_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
  function(vmq_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endfunction()
endif()
