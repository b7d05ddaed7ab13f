# Installation and the Debian package (scripts/package; from a build whose data folder is
# the package's: -DPATCHDESK_DATA_DIR=/var/lib/patchdesk).
#
# Programs and data are apart: /opt/patchdesk holds the patch tool's programs and
# /opt/patchdesk/webpane the viewer, root's alone (0755, nothing in them writable by any
# other account, so nothing there can be planted for a root run to load); the programs keep
# their data in /var/lib/patchdesk (webpane's in its "webpane/"), patchdesk:patchdesk with
# the set-group-id bit (2770), shared with the administrators of the group "patchdesk". The
# maintainer scripts (packaging/debian) make the user, the group and the data folder, and
# move the data an earlier version kept beside the programs.
#
# Destinations are relative to the packaging prefix "/", so the package lays out
# /opt, /usr and /lib exactly as written here.

set(PATCHDESK_HOME /opt/patchdesk)
set(PATCHDESK_WEBPANE_HOME ${PATCHDESK_HOME}/webpane)
set(PATCHDESK_PACKAGE_DATA_DIR /var/lib/patchdesk)
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)

# --- programs --------------------------------------------------------------------------
foreach(program patchdesk patchdesk-cli patchlib skinview)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .${PATCHDESK_HOME})
  endif()
endforeach()
if(TARGET webpane)
  install(TARGETS webpane RUNTIME DESTINATION .${PATCHDESK_WEBPANE_HOME})
endif()

# /usr/bin links: the programs still find their folder through /proc/self/exe. The
# windowed programs are linked too, because their desktop entries start them by name.
foreach(link patchdesk-cli:${PATCHDESK_HOME} patchlib:${PATCHDESK_HOME} patchdesk:${PATCHDESK_HOME}
             webpane:${PATCHDESK_WEBPANE_HOME})
  string(REPLACE ":" ";" link "${link}")
  list(GET link 0 program)
  list(GET link 1 folder)
  if(TARGET ${program})
    file(MAKE_DIRECTORY ${pkg_out}/bin)
    file(CREATE_LINK ${folder}/${program} ${pkg_out}/bin/${program} SYMBOLIC)
    install(FILES ${pkg_out}/bin/${program} DESTINATION ./usr/bin)
  endif()
endforeach()

# --- scheduled work, manual pages, completion, desktop ---------------------------------
install(PROGRAMS ${pkg}/patchdesk-sync DESTINATION ./usr/lib/patchdesk)
install(FILES ${pkg}/systemd/patchdesk-sync.service ${pkg}/systemd/patchdesk-sync.timer
        DESTINATION ./lib/systemd/system)
install(FILES ${pkg}/bash-completion/patchdesk-cli DESTINATION ./usr/share/bash-completion/completions)
install(FILES ${pkg}/nginx/patchlib.conf DESTINATION ./usr/share/doc/patchdesk/examples)

find_program(GZIP_PROGRAM gzip REQUIRED)
set(manpages "")
foreach(page patchdesk-cli.1 patchlib.1)
  add_custom_command(OUTPUT ${pkg_out}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${pkg}/man/${page} > ${pkg_out}/man/${page}.gz
    DEPENDS ${pkg}/man/${page} VERBATIM)
  list(APPEND manpages ${pkg_out}/man/${page}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${manpages})
install(FILES ${manpages} DESTINATION ./usr/share/man/man1)

foreach(program patchdesk webpane)
  if(TARGET ${program})
    install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${program}.desktop DESTINATION ./usr/share/applications)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/desktop/icons/hicolor/ DESTINATION ./usr/share/icons/hicolor
            FILES_MATCHING PATTERN ${program}.png)
  endif()
endforeach()

# --- maintainer scripts ----------------------------------------------------------------
set(PATCHDESK_DATA_HOME ${PATCHDESK_PACKAGE_DATA_DIR})
foreach(script postinst postrm)
  configure_file(${pkg}/debian/${script}.in ${pkg_out}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endforeach()

# --- the package -----------------------------------------------------------------------
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE PATCHDESK_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(PATCHDESK_DEB_FILE patchdesk_${PROJECT_VERSION}_${PATCHDESK_DEB_ARCH}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME patchdesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Patchdesk maintainers <patchdesk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline patch tool of an endpoint-security management system")
set(CPACK_PACKAGE_DESCRIPTION "Patchdesk keeps a local catalogue of Windows and Office security patches, \
downloads them and copies them into the management center's patch store. patchdesk-cli is its \
headless front end, patchlib publishes and serves a patch library, Webpane is a small skinned \
page viewer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME ${PATCHDESK_DEB_FILE})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PATCHDESK_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser makes the system user; the rest comes from the programs' libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg_out}/debian/postinst ${pkg}/debian/prerm ${pkg_out}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the files above: the tests' and benchmarks' targets install nothing.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The programs must look for their data where the package puts it.
configure_file(${CMAKE_SOURCE_DIR}/cmake/PackageDataDirCheck.cmake.in ${pkg_out}/data_dir_check.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${pkg_out}/data_dir_check.cmake)
include(CPack)
