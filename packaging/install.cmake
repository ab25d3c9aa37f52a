# Installing 票安通 system-wide, and the Debian package made from that (scripts/package.sh). The installed program
# finds its delivered data at <prefix>/share/piaoantong/Data, next to <prefix>/bin, and makes each user's data
# folder from it on the first start (the job LayoutData does for a build folder).
include(GNUInstallDirs)

install(TARGETS piaoantong piaoantong-scramble RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Data.db is not delivered: each user's is made from the schema built into the program.
install(DIRECTORY Data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/piaoantong/Data
  PATTERN Data.db EXCLUDE PATTERN .keep EXCLUDE)
install(FILES packaging/piaoantong.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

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
add_custom_target(install_extras ALL DEPENDS ${icon_pngs} ${man_pages})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME piaoantong)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "票安通")
set(CPACK_PACKAGE_CONTACT "票安通 <piaoantong@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "payment receipts for a training school's office (票安通)")
set(CPACK_PACKAGE_DESCRIPTION "票安通 writes, stores and prints the payment receipts (收据) of a training
school: receipt editor with numbering and amounts in Chinese capitals, receipt layouts and their designer,
name lists, students, users, statistics with exports, backup and restore. Data lives in each user's own
folder (~/.local/share/piaoantong/Data) on an embedded SQLite database, or on a shared PostgreSQL server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION office)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executables link come from dpkg-shlibdeps; Qt's database driver and the Chinese font are
# loaded at run time and so are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, tdsodbc, postgresql-client")
include(CPack)
