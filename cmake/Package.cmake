# A Debian package of the install (cmake/Install.cmake):
#   cmake --build build --target package   ->  build/vmq35000_<version>_<arch>.deb
# Its dependencies are computed from the binaries (dpkg-shlibdeps); what the
# binaries load by name at run time is declared here: the workbook writer,
# the fonts the layouts name and measure (DejaVu Sans), the SVG icon engine
# that draws the window icon, PostgreSQL's client library libpq (opened
# when a PostgreSQL server is first used; Qt's PostgreSQL driver is not
# used) and the Qt SQL drivers of Firebird and ODBC (SQLite, the default,
# is built in). The desktop's X11 platform plugin comes with libqt6gui6,
# which the binaries link.
#
# Reproducible: the archive's times are SOURCE_DATE_EPOCH, the time of the
# last commit unless the caller sets it (cmake/PackageTime.cmake, read by
# cpack), and the files' bytes depend on the sources only, so two packages
# of one commit are the same bytes.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vmq35000)
# The version is set when cpack runs, from what the build wrote
# (cmake/PackageTime.cmake): a commit made since configuring counts.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VMQ35000 developers")
set(CPACK_PACKAGE_CONTACT "VMQ35000 developers <vmq35000@hospital.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nutrition report screen: map of enteral and parenteral diets")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The report-filter screen Mapa de Enteral/Parenteral (screen VMQ35000, report\n"
    "VMQ350) of a hospital management application, for its nutrition staff, with\n"
    "the host it runs in. The screen collects branch, period, administration-time\n"
    "window, services and standard diets, checks them, and runs the report:\n"
    "print, preview, save as PDF, XLSX, CSV or HTML, and a report designer whose\n"
    "variants are kept per user.\n"
    "\n"
    "One program serves a desktop window (vmq35000 gui), a batch report run and a\n"
    "scripted driver. It reads an SQLite database of its own (a sample one is\n"
    "included) or, read-only, a PostgreSQL, Firebird or ODBC server.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries come with the package: dpkg-shlibdeps finds them where
# the build made them rather than asking which package provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# libxlsxwriter is opened when a workbook is first written, so the
# package scan of linked libraries does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxlsxwriter4, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpq5, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-ibase, libqt6sql6-odbc")
# Maintainer scripts: systemd told of the units' files, running instances
# stopped on removal, their state gone on purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/maintainer/postinst
    ${PROJECT_SOURCE_DIR}/packaging/maintainer/prerm ${PROJECT_SOURCE_DIR}/packaging/maintainer/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(vmq_version_header ${CMAKE_BINARY_DIR}/apps/generated/vmq_version.h)
# What the package puts in /etc (cmake/Install.cmake) is the site's to
# edit: an upgrade keeps its changes.
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
configure_file(${PROJECT_SOURCE_DIR}/cmake/PackageTime.cmake.in ${CMAKE_BINARY_DIR}/PackageTime.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageTime.cmake)
include(CPack)
