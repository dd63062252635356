# What `cmake --install` puts under the prefix (the places are set in
# cmake/InstallDirs.cmake):
#   bin/vmq35000
#   lib/<multiarch>/vmq35000/   the module, the host framework's libraries and
#                               the parts loaded when used (the desktop
#                               front-end, printing on a printer, the paged
#                               outputs)
#   share/vmq35000/             the bundled definitions and the sample database
#   share/applications, share/metainfo, share/icons/hicolor (under the
#                               program's reverse-DNS id), share/man/man1 and
#                               man5, share/bash-completion, share/doc/vmq35000
set(VMQ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vmq35000)
set(VMQ_APP_ID example.hospital.vmq35000)

install(TARGETS vmq35000 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded, never run: no execute bit, as for any shared library.
set(vmq_private_libraries host_vcl host_db host_audit host_fw host_report_engine host_report_pages host_report Pkg_VMQ35000 vmq35000_printer)
if(TARGET vmq35000_desktop)
  list(APPEND vmq_private_libraries vmq35000_desktop)
endif()
install(TARGETS ${vmq_private_libraries}
        LIBRARY DESTINATION ${VMQ_INSTALL_PRIVATE_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/reports/ DESTINATION ${VMQ_INSTALL_DATADIR}/reports
        FILES_MATCHING PATTERN "*.json")
install(FILES ${VMQ_SAMPLE_DB} DESTINATION ${VMQ_INSTALL_DATADIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${VMQ_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${VMQ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vmq35000.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VMQ_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vmq35000.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vmq35000)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vmq35000.ini DESTINATION ${VMQ_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vmq35000.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vmq35000)

set(vmq_packaging_dir ${CMAKE_BINARY_DIR}/packaging)
set(vmq_packaging_outputs "")

# The raster sizes menus and docks ask for, drawn from the SVG once per
# build (rsvg-convert writes no time or path into a PNG).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${vmq_packaging_dir}/icons/${size}x${size}/${VMQ_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vmq_packaging_dir}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${PROJECT_SOURCE_DIR}/packaging/vmq35000.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/vmq35000.svg
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND vmq_packaging_outputs ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages, changelog, news, README and the guides compressed as Debian
# wants them (gzip -9n: no name or time stamp inside, so the same sources
# give the same bytes).
foreach(source vmq35000.1 vmq35000.ini.5 vmq35000-definitions.5 changelog NEWS.Debian README.md NEWS
               guia-do-usuario.md administration.md design.md)
  if(source STREQUAL README.md OR source STREQUAL NEWS)
    set(input ${PROJECT_SOURCE_DIR}/${source})
  elseif(source MATCHES "[.]md$")
    set(input ${PROJECT_SOURCE_DIR}/docs/${source})
  else()
    set(input ${PROJECT_SOURCE_DIR}/packaging/${source})
  endif()
  add_custom_command(
    OUTPUT ${vmq_packaging_dir}/${source}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vmq_packaging_dir}
    COMMAND gzip -9n -c ${input} > ${vmq_packaging_dir}/${source}.gz
    DEPENDS ${input}
    COMMENT "Compressing ${source}"
    VERBATIM)
  list(APPEND vmq_packaging_outputs ${vmq_packaging_dir}/${source}.gz)
endforeach()
add_custom_target(vmq_packaging_files ALL DEPENDS ${vmq_packaging_outputs})
install(FILES ${vmq_packaging_dir}/vmq35000.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${vmq_packaging_dir}/vmq35000.ini.5.gz ${vmq_packaging_dir}/vmq35000-definitions.5.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${vmq_packaging_dir}/README.md.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_SOURCE_DIR}/packaging/postgresql-row-security.sql
              ${PROJECT_SOURCE_DIR}/packaging/firebird-read-only-login.sql ${PROJECT_SOURCE_DIR}/data/schema.sql
              ${vmq_packaging_dir}/changelog.gz ${vmq_packaging_dir}/NEWS.Debian.gz ${vmq_packaging_dir}/NEWS.gz
              ${vmq_packaging_dir}/guia-do-usuario.md.gz ${vmq_packaging_dir}/administration.md.gz
              ${vmq_packaging_dir}/design.md.gz
        DESTINATION ${VMQ_INSTALL_DOCDIR})
# The pictures the guides show, next to them (the desktop's F1 finds them there).
file(GLOB vmq_doc_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${vmq_doc_pictures} DESTINATION ${VMQ_INSTALL_DOCDIR})

# Scheduled reports: vmq35000-report@NAME.timer starts
# vmq35000-report@NAME.service daily, which runs the job
# /etc/vmq35000/jobs/NAME.ini; vmq35000-web.service runs the web host. The
# services name the installed program, so they are written when
# installing, with the prefix of that install (a package's may differ from
# the one configured); the configured copies serve the tests.
foreach(vmq_unit vmq35000-report@.service vmq35000-web.service)
  set(vmq_unit_template ${PROJECT_SOURCE_DIR}/packaging/systemd/${vmq_unit}.in)
  configure_file(${vmq_unit_template} ${vmq_packaging_dir}/systemd/${vmq_unit} @ONLY)
  install(CODE "
    file(READ \"${vmq_unit_template}\" unit)
    string(REPLACE \"@CMAKE_INSTALL_FULL_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
    file(WRITE \"${vmq_packaging_dir}/systemd/installed/${vmq_unit}\" \"\${unit}\")")
endforeach()
install(FILES ${vmq_packaging_dir}/systemd/installed/vmq35000-report@.service
              ${vmq_packaging_dir}/systemd/installed/vmq35000-web.service
              ${PROJECT_SOURCE_DIR}/packaging/systemd/vmq35000-report@.timer
        DESTINATION lib/systemd/system)

# The jobs' folder with an example job (not a job itself: only NAME.ini
# runs). In /etc for the package's /usr, under the prefix for any other, as
# GNUInstallDirs places the configuration; decided when installing, since
# the prefix may be given then.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(vmq_jobs_dir \"/etc/vmq35000/jobs\")
  else()
    set(vmq_jobs_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/vmq35000/jobs\")
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/jobs/etiquetas.ini.example\"
       DESTINATION \"\${vmq_jobs_dir}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)")
