# Where an install puts things (GNUInstallDirs), and the same places seen
# from bin/, which the executable uses to find its module and data wherever
# the prefix is.
include(GNUInstallDirs)

# The module and the host framework's libraries are ours alone: a private
# folder under lib/<multiarch>, as Debian has it, whatever the prefix (so
# the RUNPATH baked in at build time holds for any `--prefix`).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(vmq_private_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE}/vmq35000)
else()
  set(vmq_private_libdir ${CMAKE_INSTALL_LIBDIR}/vmq35000)
endif()
set(VMQ_INSTALL_PRIVATE_LIBDIR ${vmq_private_libdir} CACHE PATH "The module and the host libraries, under the prefix")
set(VMQ_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vmq35000)

foreach(dir CMAKE_INSTALL_BINDIR VMQ_INSTALL_PRIVATE_LIBDIR VMQ_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, so the executable finds its files relative to "
                        "itself; got ${${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH VMQ_INSTALL_MODULE_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VMQ_INSTALL_PRIVATE_LIBDIR})
file(RELATIVE_PATH VMQ_INSTALL_DATA_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VMQ_INSTALL_DATADIR})
