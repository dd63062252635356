# Warnings are errors for our own targets; third-party headers come in as
# system includes through their imported targets and stay out of it.
# -Wnull-dereference is left out: at -O2 GCC 12 reports it inside the
# standard library's own containers.
function(vmq_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
endfunction()
