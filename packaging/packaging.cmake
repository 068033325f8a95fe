# What `cmake --install` puts where (GNUInstallDirs), and the Debian package that CPack makes of
# it. Included by the top CMakeLists for Linux builds.
set(VELM_PACKAGE_MAINTAINER "velmtool developers <velmtool@example.org>")
set(velm_packaging ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(velm_staged ${CMAKE_BINARY_DIR}/packaging)
# Installing builds only what it installs (scripts/build-package names those targets), not the
# tests and benchmarks as well.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Manual page and changelog go in gzipped, as Debian keeps them; -n keeps the bytes reproducible.
configure_file(${velm_packaging}/changelog.in ${velm_staged}/changelog @ONLY)
configure_file(${velm_packaging}/org.velmtool.velmtool.metainfo.xml.in
               ${velm_staged}/org.velmtool.velmtool.metainfo.xml @ONLY)
set(velm_gzipped)
foreach(source ${CMAKE_CURRENT_SOURCE_DIR}/doc/velmtool.1 ${velm_staged}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${velm_staged}/${name}.gz
    COMMAND gzip -9n -c ${source} > ${velm_staged}/${name}.gz
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  list(APPEND velm_gzipped ${velm_staged}/${name}.gz)
endforeach()

# The menu's icon in every size a desktop asks for, drawn from icon 128.
set(velm_icon_sides 16 32 48 256)
set(velm_icons)
foreach(side ${velm_icon_sides})
  set(png ${velm_staged}/icons/${side}x${side}/velmtool.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${velm_staged}/icons/${side}x${side}
    COMMAND icon-png ${CMAKE_CURRENT_SOURCE_DIR}/resources/velmtool.ico ${side} ${png}
    DEPENDS icon-png ${CMAKE_CURRENT_SOURCE_DIR}/resources/velmtool.ico
    COMMENT "Drawing the ${side}x${side} icon")
  list(APPEND velm_icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
add_custom_target(velm_packaging_files ALL DEPENDS ${velm_gzipped} ${velm_icons})

install(TARGETS velmtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET velmtool-qt)
  # A module that is loaded, not run: no execute bit.
  install(TARGETS velmtool-qt LIBRARY DESTINATION ${VELM_INSTALL_MODULEDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES ${velm_packaging}/velmtool.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${velm_staged}/org.velmtool.velmtool.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${velm_staged}/velmtool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/README.TXT ${CMAKE_CURRENT_SOURCE_DIR}/doc/README_JA.TXT
              ${velm_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# velmtool is its own upstream, so its package is native: Debian names the changelog changelog.gz.
install(FILES ${velm_staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmtool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELM_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware update tool for the Halvern MRX-270 DVD-RW drive")
set(CPACK_PACKAGE_DESCRIPTION
    "velmtool rewrites the firmware of the Halvern MRX-270 DVD-RW drive and of
the editions that other vendors sell under their own names. It refuses a drive
with a disc in it, a forbidden downgrade and a file made for other hardware or
another edition, writes the image in 32 KB pieces, restarts the drive and shows
its new revision, in English or Japanese.
.
It opens a Qt window where a display can be reached and draws the same dialog
in the terminal elsewhere. A simulated drive lets anyone rehearse an update
without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the program and the window module link, Qt among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fonts-ipafont-gothic)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
