# Installing 票安通 system-wide, and the Debian package made from that (scripts/package.sh). The installed program
# finds its delivered data at <prefix>/share/piaoantong/Data, next to <prefix>/bin, and makes each user's data
# folder from it on the first start (the job LayoutData does for a build folder).
include(GNUInstallDirs)

install(TARGETS piaoantong piaoantong-scramble RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Data.db is not delivered: each user's is made from the schema built into the program.
install(DIRECTORY Data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/piaoantong/Data
  PATTERN Data.db EXCLUDE PATTERN .keep EXCLUDE)
install(FILES packaging/piaoantong.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The shared server's schema, for an administrator who lays it in with psql; the program carries the same file
# built in (piaoantong --init-server, or the offer at the first start on an empty server database).
install(FILES foundation/schema-postgresql.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/piaoantong)

set(icon_sizes 16 22 24 32 48 64 128 256)
add_executable(IconSizes tools/IconSizes.cpp)
target_link_libraries(IconSizes PRIVATE Qt6::Gui Qt6::Svg)
set(icon_pngs)
foreach(size ${icon_sizes})
  list(APPEND icon_pngs ${CMAKE_BINARY_DIR}/icons/${size}/piaoantong.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND IconSizes ${CMAKE_CURRENT_SOURCE_DIR}/desk/icons/app.svg ${CMAKE_BINARY_DIR}/icons ${icon_sizes}
  DEPENDS IconSizes ${CMAKE_CURRENT_SOURCE_DIR}/desk/icons/app.svg
  COMMENT "Rendering the program icon for the hicolor theme"
  VERBATIM)
foreach(size ${icon_sizes})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/piaoantong.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES desk/icons/app.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME piaoantong.svg)

# Man pages are installed compressed, as Debian's policy asks; -n keeps the bytes the same from build to build.
set(man_pages)
foreach(page piaoantong.1 piaoantong-scramble.1)
  # The page names the version it describes.
  configure_file(packaging/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# /usr/share/doc/piaoantong: the copyright, the changelog and the README with the administrator's recipes (one
# desk, a portable stick, an office on a PostgreSQL server). Compressed as Debian's policy asks of documents;
# the copyright file never is. The package is its own upstream (a native version), so the changelog is
# changelog.gz.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/piaoantong)
# The changelog's date is the last commit's, so that a rebuild of the same source makes the same file.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                  git log -1 "--date=format:%a, %d %b %Y %H:%M:%S %z" --format=%cd
                WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                OUTPUT_VARIABLE PIAOANTONG_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_result ERROR_QUIET)
if(NOT git_result EQUAL 0 OR PIAOANTONG_CHANGELOG_DATE STREQUAL "")
  string(TIMESTAMP PIAOANTONG_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(PIAOANTONG_MAINTAINER "票安通 developers <maintainers@users.noreply.c-seed-3346fb0a.example>")
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
set(doc_files)
foreach(doc ${CMAKE_BINARY_DIR}/doc/changelog ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
  get_filename_component(doc_name ${doc} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${doc_name}.gz
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${doc} ${CMAKE_BINARY_DIR}/doc/${doc_name}.gz
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND doc_files ${CMAKE_BINARY_DIR}/doc/${doc_name}.gz)
endforeach()
install(FILES ${doc_files} packaging/copyright DESTINATION ${doc_dir})
add_custom_target(install_extras ALL DEPENDS ${icon_pngs} ${man_pages} ${doc_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME piaoantong)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "票安通")
set(CPACK_PACKAGE_CONTACT "${PIAOANTONG_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "payment receipts for a training school's office (票安通)")
# Debian's control file wants description lines of at most 80 columns; CPack keeps the breaks written here.
set(CPACK_PACKAGE_DESCRIPTION "票安通 writes, stores and prints the payment receipts (收据) of a training
school: receipt editor with numbering and amounts in Chinese capitals,
receipt layouts and their designer, name lists, students, users,
statistics with exports, backup and restore.
Data lives in each user's own folder (~/.local/share/piaoantong/Data) on an
embedded SQLite database, or on a PostgreSQL server shared by the desks of
an office.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The menu entry files it under Office; Debian's archive has no such section.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executables link come from dpkg-shlibdeps; Qt's database driver and the Chinese font are
# loaded at run time and so are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
# xdg-utils opens the backup and layout folders and the help menu's web addresses. The fonts are the faces that
# the program's built-in table puts in place of the Windows fonts layouts name (Arial, 宋体, 楷体, Verdana …).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql, xdg-utils, fonts-liberation2, \
fonts-arphic-uming, fonts-arphic-ukai, fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, tdsodbc, postgresql-client")
include(CPack)
