# Installation and the Debian package (cmake --build build --target package).
#
# The programs keep every path beside themselves, so their folder is their data folder as
# well: /opt/patchdesk holds the patch tool and its data, /opt/patchdesk/webpane the
# viewer and its files. The maintainer scripts (packaging/debian) make both folders
# root:patchdesk 1775: the system user "patchdesk" may create its data there, the sticky
# bit keeps it from removing or renaming anything root owns, and root-owned placeholders
# hold every name from which a program would load code, so that nobody but root can put
# a library there.
#
# Destinations are relative to the packaging prefix "/", so the package lays out
# /opt, /usr and /lib exactly as written here.

set(PATCHDESK_HOME /opt/patchdesk)
set(PATCHDESK_WEBPANE_HOME ${PATCHDESK_HOME}/webpane)
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)

# Names the programs, or the Qt libraries of the windowed ones, look up in their own
# folder to load code: the crash-dump libraries, Qt's configuration file and the folders
# of Qt's plugin kinds. The usage-statistics library lives under operation/.
set(PATCHDESK_PLACEHOLDER_FILES dump.so vdump.so qt.conf)
set(PATCHDESK_PLACEHOLDER_DIRS
    operation
    accessible accessiblebridge designer egldeviceintegrations generic geometryloaders iconengines
    imageformats multimedia networkinformation platforminputcontexts platforms platformthemes
    position printsupport qmltooling renderers sceneparsers sqldrivers styles texttospeech tls
    wayland-decoration-client wayland-graphics-integration-client wayland-inputdevice-integration
    wayland-shell-integration webview xcbglintegrations)

# The folders that are also data folders; each gets the placeholders.
set(PATCHDESK_DATA_FOLDERS ${PATCHDESK_HOME})

# --- programs --------------------------------------------------------------------------
foreach(program patchdesk patchdesk-cli patchlib skinview)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .${PATCHDESK_HOME})
  endif()
endforeach()
if(TARGET webpane)
  install(TARGETS webpane RUNTIME DESTINATION .${PATCHDESK_WEBPANE_HOME})
  list(APPEND PATCHDESK_DATA_FOLDERS ${PATCHDESK_WEBPANE_HOME})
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

# --- placeholders ----------------------------------------------------------------------
# Qt reads qt.conf from the program's folder, and once there is one it takes its paths
# from the file: a key the file lacks means the program's folder. So the placeholder names
# every path of the Qt the programs are built with, as that Qt reports them.
find_package(Qt6 REQUIRED COMPONENTS Core)
find_program(QTPATHS_PROGRAM NAMES qtpaths6 qtpaths HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin
             REQUIRED)
execute_process(COMMAND ${QTPATHS_PROGRAM} --query OUTPUT_VARIABLE qt_query COMMAND_ERROR_IS_FATAL ANY)
set(qt_conf "# Held by root, so that no other account can give the programs of this folder a Qt\n"
            "# configuration. The paths are those built into Qt.\n[Paths]\n")
foreach(pair Prefix:PREFIX ArchData:ARCHDATA Data:DATA Documentation:DOCS Headers:HEADERS Libraries:LIBS
             LibraryExecutables:LIBEXECS Binaries:BINS Plugins:PLUGINS QmlImports:QML Translations:TRANSLATIONS
             Examples:EXAMPLES Tests:TESTS)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 key)
  list(GET pair 1 query)
  if(NOT qt_query MATCHES "(^|\n)QT_INSTALL_${query}:([^\n]+)")
    message(FATAL_ERROR "${QTPATHS_PROGRAM} does not report QT_INSTALL_${query}")
  endif()
  string(APPEND qt_conf "${key}=${CMAKE_MATCH_2}\n")
endforeach()
# Qt's own default on Linux; qtpaths does not report it.
string(APPEND qt_conf "Settings=/etc/xdg\n")
file(WRITE ${pkg_out}/placeholder/qt.conf ${qt_conf})
file(TOUCH ${pkg_out}/placeholder/dump.so ${pkg_out}/placeholder/vdump.so)
file(MAKE_DIRECTORY ${pkg_out}/placeholder/empty)
foreach(folder ${PATCHDESK_DATA_FOLDERS})
  foreach(name ${PATCHDESK_PLACEHOLDER_FILES})
    install(FILES ${pkg_out}/placeholder/${name} DESTINATION .${folder} PERMISSIONS OWNER_READ OWNER_WRITE
            GROUP_READ WORLD_READ)
  endforeach()
  foreach(name ${PATCHDESK_PLACEHOLDER_DIRS})
    install(DIRECTORY ${pkg_out}/placeholder/empty/ DESTINATION .${folder}/${name})
  endforeach()
endforeach()
# The usage-statistics library's folder, where an administrator may put it.
install(DIRECTORY ${pkg_out}/placeholder/empty/ DESTINATION .${PATCHDESK_HOME}/operation/cas)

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
string(REPLACE ";" " " PLACEHOLDER_FILES "${PATCHDESK_PLACEHOLDER_FILES}")
string(REPLACE ";" " " PLACEHOLDER_DIRS "${PATCHDESK_PLACEHOLDER_DIRS}")
string(REPLACE ";" " " DATA_FOLDERS "${PATCHDESK_DATA_FOLDERS}")
set(reversed ${PATCHDESK_DATA_FOLDERS})
list(REVERSE reversed)
string(REPLACE ";" " " DATA_FOLDERS_REVERSED "${reversed}")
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
include(CPack)
