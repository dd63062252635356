# What `cmake --install` puts under the prefix (the places are set in
# cmake/InstallDirs.cmake):
#   bin/vmq35000
#   lib/<multiarch>/vmq35000/   the module, the host framework's libraries and
#                               the parts loaded when used (the desktop
#                               front-end, printing on a printer, the paged
#                               outputs)
#   share/vmq35000/             the bundled definitions and the sample database
#   share/applications, share/icons/hicolor, share/man/man1, share/doc/vmq35000
set(VMQ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vmq35000)

install(TARGETS vmq35000 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded, never run: no execute bit, as for any shared library.
set(vmq_private_libraries host_vcl host_db host_fw host_report_engine host_report_pages host_report Pkg_VMQ35000 vmq35000_printer)
if(TARGET vmq35000_desktop)
  list(APPEND vmq_private_libraries vmq35000_desktop)
endif()
install(TARGETS ${vmq_private_libraries}
        LIBRARY DESTINATION ${VMQ_INSTALL_PRIVATE_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/reports/ DESTINATION ${VMQ_INSTALL_DATADIR}/reports
        FILES_MATCHING PATTERN "*.json")
install(FILES ${VMQ_SAMPLE_DB} DESTINATION ${VMQ_INSTALL_DATADIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/vmq35000.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vmq35000.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual page and changelog compressed as Debian wants them (gzip -9n:
# no name or time stamp inside, so the same sources give the same bytes).
set(vmq_packaging_dir ${CMAKE_BINARY_DIR}/packaging)
foreach(source vmq35000.1 changelog)
  add_custom_command(
    OUTPUT ${vmq_packaging_dir}/${source}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vmq_packaging_dir}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/${source} > ${vmq_packaging_dir}/${source}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endforeach()
add_custom_target(vmq_packaging_files ALL
  DEPENDS ${vmq_packaging_dir}/vmq35000.1.gz ${vmq_packaging_dir}/changelog.gz)
install(FILES ${vmq_packaging_dir}/vmq35000.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${vmq_packaging_dir}/changelog.gz
        DESTINATION ${VMQ_INSTALL_DOCDIR})

# Scheduled reports: vmq35000-report@NAME.timer starts
# vmq35000-report@NAME.service daily, which runs the job
# /etc/vmq35000/jobs/NAME.ini. The service names the installed program, so
# it is written when installing, with the prefix of that install (a
# package's may differ from the one configured); the configured copy serves
# the tests.
set(vmq_unit_template ${PROJECT_SOURCE_DIR}/packaging/systemd/vmq35000-report@.service.in)
configure_file(${vmq_unit_template} ${vmq_packaging_dir}/systemd/vmq35000-report@.service @ONLY)
install(CODE "
  file(READ \"${vmq_unit_template}\" unit)
  string(REPLACE \"@CMAKE_INSTALL_FULL_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  file(WRITE \"${vmq_packaging_dir}/systemd/installed/vmq35000-report@.service\" \"\${unit}\")")
install(FILES ${vmq_packaging_dir}/systemd/installed/vmq35000-report@.service
              ${PROJECT_SOURCE_DIR}/packaging/systemd/vmq35000-report@.timer
        DESTINATION lib/systemd/system)
