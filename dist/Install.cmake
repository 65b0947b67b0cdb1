# What `cmake --install` puts under the prefix, and the Debian package made
# from the same rules with CPack (scripts/package.sh). docs/install.md lists
# the layout and why it is so.
include(GNUInstallDirs)

set(KX_PACKAGE_NAME kestrom)
set(KX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${KX_PACKAGE_NAME})

# Programs on the PATH. The player's folder is also where the launcher looks.
install(TARGETS KXPlay5 kxpack kxreport kxconvert kxmigrate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/penwick-demo ${CMAKE_BINARY_DIR}/dist/penwick-demo @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/penwick-demo DESTINATION ${CMAKE_INSTALL_BINDIR})

# The plug-in on its own, for --use-plugin and for packing other publications;
# a KestromVarnel.lng beside it replaces its texts.
install(TARGETS KestromVarnel LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kestrom5/plugins)

# The statement application: the packaged launcher is a program, the database
# and the headless demo's batch are data that the starter copies per user.
if(DEFINED KX_STATEMENT_APP_DIR)
  install(PROGRAMS ${KX_STATEMENT_APP_DIR}/PenwickDemo
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/penwick-demo)
  install(FILES ${KX_STATEMENT_DATABASE} ${KX_STATEMENT_DEMO_BATCH}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/penwick-demo)
endif()

# Desktop integration: the menu entry, the player as the opener of
# publications, their MIME type and the icon in the theme's sizes.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/penwick-demo.desktop ${CMAKE_CURRENT_LIST_DIR}/kxplay5.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestrom-publication.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
set(icon_dir ${CMAKE_BINARY_DIR}/dist/icons)
add_custom_command(
  OUTPUT ${icon_dir}/256x256/apps/penwick-demo.png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:make_statement_images> --icons ${icon_dir} penwick-demo
  DEPENDS make_statement_images
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(kx_icons ALL DEPENDS ${icon_dir}/256x256/apps/penwick-demo.png)
install(DIRECTORY ${icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Manual pages, made from each program's --help and --version when help2man
# is installed (scripts/package.sh installs it).
find_program(KX_HELP2MAN help2man)
if(KX_HELP2MAN)
  set(man_dir ${CMAKE_BINARY_DIR}/dist/man)
  set(man_pages)
  foreach(entry IN ITEMS "KXPlay5|$<TARGET_FILE:KXPlay5>|run a publication"
                         "kxpack|$<TARGET_FILE:kxpack>|append a publication package to the launcher"
                         "kxreport|$<TARGET_FILE:kxreport>|compile and decompile report files"
                         "kxconvert|$<TARGET_FILE:kxconvert>|copy a genuine Access file into an embedded database file"
                         "kxmigrate|$<TARGET_FILE:kxmigrate>|copy an embedded database file's tables to a database server"
                         "penwick-demo|${CMAKE_BINARY_DIR}/dist/penwick-demo|start the Penwick bank statement application")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 program)
    list(GET entry 2 summary)
    set(page ${man_dir}/${name}.1.gz)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${KX_HELP2MAN} --no-info --name=${summary} --output=${man_dir}/${name}.1 ${program}
      COMMAND gzip -9nf ${man_dir}/${name}.1
      DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/penwick-demo
      COMMENT "Writing the manual page of ${name}"
      VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(kx_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages")
  add_custom_target(kx_man_pages)
endif()

# Documentation, the licence and the Debian changelog (compressed without a
# time stamp, as Debian wants it).
set(changelog ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND sh -c "gzip -9n < '${CMAKE_CURRENT_LIST_DIR}/changelog' > '${changelog}'"
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(kx_changelog ALL DEPENDS ${changelog})
install(FILES README.md ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}
        DESTINATION ${KX_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${KX_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrom developers <kestrom-dev@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publication player with database plug-in and statement application")
# CPack takes the summary as the synopsis line; this is the long description.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "KXPlay5 runs publications; KestromVarnel is its database plug-in (embedded\n"
       "SQLite and SQLCipher files, ODBC servers, data grid, exports and banded\n"
       "reports). Penwick, the bank statement application, is started with\n"
       "penwick-demo.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded at run time, so no library link names them: the platform plug-ins
# (offscreen and xcb), Qt's TIFF reader, the fonts the reports are laid out
# with, and the ODBC driver that reads genuine Access files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, fonts-liberation2, odbc-mdbtools")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, odbc-mariadb")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
