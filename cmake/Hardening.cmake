# Debian's hardening flags, as dpkg-buildflags gives them to a package build
# with every hardening feature on: the stack protector, _FORTIFY_SOURCE,
# format-string checks, read-only relocations and immediate binding
# (RELRO, BIND_NOW), with the stack clash protection and the control-flow
# protection newer dpkg releases add to them where the compiler and the
# processor have them. The optimisation and debug levels stay the build
# type's. The file-prefix map takes the source folder's path out of what the
# compiler writes, so two builds of one commit in different folders give the
# same binaries. The sanitizer and fuzzer builds keep their own
# instrumentation and go without (_FORTIFY_SOURCE hides calls from
# AddressSanitizer).
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(vmq_hardening_default OFF)
if(DPKG_BUILDFLAGS AND NOT VMQ_SANITIZE AND NOT VMQ_FUZZ)
  set(vmq_hardening_default ON)
endif()
option(VMQ_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ${vmq_hardening_default})

if(VMQ_HARDENING)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "VMQ_HARDENING needs dpkg-buildflags (package dpkg-dev)")
  endif()
  function(vmq_buildflags variable name)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?)$")
    set(${variable} ${flags} PARENT_SCOPE)
  endfunction()
  vmq_buildflags(vmq_cppflags CPPFLAGS)
  vmq_buildflags(vmq_cxxflags CXXFLAGS)
  vmq_buildflags(vmq_ldflags LDFLAGS)
  # _FORTIFY_SOURCE needs the optimiser: a Debug build (-O0) goes without,
  # rather than stop on glibc's warning under -Werror. The few C sources
  # take the C++ flags (dpkg gives both the same).
  set(vmq_fortify ${vmq_cppflags})
  list(FILTER vmq_fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
  list(FILTER vmq_cppflags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  add_compile_options(${vmq_cppflags} "$<$<NOT:$<CONFIG:Debug>>:${vmq_fortify}>" ${vmq_cxxflags})
  add_link_options(${vmq_ldflags})
  include(CheckCXXCompilerFlag)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "VMQ_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag} AND NOT flag IN_LIST vmq_cxxflags)
      list(APPEND vmq_cxxflags ${flag})
      add_compile_options(${flag})
    endif()
  endforeach()
  message(STATUS "Hardening flags: ${vmq_cppflags} ${vmq_cxxflags} ${vmq_ldflags}")
endif()
