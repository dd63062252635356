# Writes OUT with the project VERSION, the package version worked out from
# the checkout SOURCE_DIR (cmake/PackageVersion.cmake; GIVEN stands in
# outside a checkout) and the revision; OUT is rewritten only when that
# changed, so a build with nothing new recompiles nothing. The package is
# made with the version this header holds, so the program and its package
# never tell two versions.
include(${CMAKE_CURRENT_LIST_DIR}/PackageVersion.cmake)
vmq_package_version(VERSION ${VERSION} SOURCE_DIR ${SOURCE_DIR} GIVEN "${GIVEN}")
if(vmq_git_dirty)
  set(dirty 1)
else()
  set(dirty 0)
endif()
string(CONCAT content "// Written by cmake/WriteVersion.cmake on every build.\n#pragma once\n"
            "#define VMQ_VERSION \"${VERSION}\"\n"
            "#define VMQ_PACKAGE_VERSION \"${vmq_package_version}\"\n"
            "#define VMQ_VERSION_ORIGIN \"${vmq_version_origin}\"\n"
            "#define VMQ_GIT_REVISION \"${vmq_git_revision}\"\n"
            "#define VMQ_GIT_DIRTY ${dirty}\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUT} "${content}")
endif()
