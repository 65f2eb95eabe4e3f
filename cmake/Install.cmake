# Install rules, desktop integration and the Debian package.
#
# Included once from the top-level CMakeLists.txt. Installs to any prefix with
# `cmake --install`; scripts/package builds the .deb with prefix /usr.

include(GNUInstallDirs)

set(LOADRIX_APP_ID "com.torvane.Loadrix")
set(LOADRIX_RELEASE_DATE "2026-12-17" CACHE STRING "Release date of this version (YYYY-MM-DD)")
set(LOADRIX_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/TORVANE/Loadrix)
# Debian keeps a package's documents under its package name.
set(LOADRIX_DOC_DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/loadrix)
set(pkgsrc ${CMAKE_SOURCE_DIR}/packaging)
set(pkgbin ${CMAKE_BINARY_DIR}/packaging)

# ---- programs and shipped data ----
install(TARGETS loadrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Languages DESTINATION ${LOADRIX_DATA_DESTINATION})
if(EXISTS ${CMAKE_SOURCE_DIR}/license.txt)
    install(FILES ${CMAKE_SOURCE_DIR}/license.txt DESTINATION ${LOADRIX_DATA_DESTINATION})
endif()

# ---- man pages, changelog, copyright: gzipped without time stamps ----
function(loadrix_gzip input output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${input} ${output}
        DEPENDS ${input} VERBATIM)
endfunction()

configure_file(${pkgsrc}/man/loadrix.1.in ${pkgbin}/loadrix.1 @ONLY)
configure_file(${pkgsrc}/man/loadrix-plan.1.in ${pkgbin}/loadrix-plan.1 @ONLY)
configure_file(${pkgsrc}/changelog.in ${pkgbin}/changelog @ONLY)
loadrix_gzip(${pkgbin}/loadrix.1 ${pkgbin}/loadrix.1.gz)
loadrix_gzip(${pkgbin}/loadrix-plan.1 ${pkgbin}/loadrix-plan.1.gz)
loadrix_gzip(${pkgbin}/changelog ${pkgbin}/changelog.gz)

install(FILES ${pkgbin}/loadrix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkgbin}/changelog.gz ${pkgsrc}/copyright DESTINATION ${LOADRIX_DOC_DESTINATION})

# ---- desktop entry and AppStream metadata ----
configure_file(${pkgsrc}/${LOADRIX_APP_ID}.metainfo.xml.in ${pkgbin}/metainfo.xml.in @ONLY)
# The command-line planner is listed only when it is built.
file(GENERATE OUTPUT ${pkgbin}/${LOADRIX_APP_ID}.metainfo.xml INPUT ${pkgbin}/metainfo.xml.in)
install(FILES ${pkgsrc}/${LOADRIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkgbin}/${LOADRIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# ---- icons: the SVG as it is, PNGs rendered from it at build time ----
add_executable(loadrix-render-icon ${pkgsrc}/render-icon.cpp)
target_link_libraries(loadrix-render-icon PRIVATE Qt6::Gui Qt6::Svg)
set(LOADRIX_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/icons/loadrix.svg)
set(LOADRIX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_pngs)
foreach(size ${LOADRIX_ICON_SIZES})
    set(png ${pkgbin}/icons/${size}x${size}/${LOADRIX_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${pkgbin}/icons/${size}x${size}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                $<TARGET_FILE:loadrix-render-icon> ${LOADRIX_ICON_SVG} ${size} ${png}
        DEPENDS loadrix-render-icon ${LOADRIX_ICON_SVG} VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${LOADRIX_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${LOADRIX_APP_ID}.svg)

add_custom_target(loadrix-install-files ALL DEPENDS
    ${icon_pngs} ${pkgbin}/loadrix.1.gz ${pkgbin}/loadrix-plan.1.gz ${pkgbin}/changelog.gz)

# ---- the command-line planner, wherever in the tree it gets defined ----
function(loadrix_install_planner)
    if(TARGET loadrix-plan)
        install(TARGETS loadrix-plan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${CMAKE_BINARY_DIR}/packaging/loadrix-plan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL loadrix_install_planner)

# ---- Debian package (scripts/package) ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loadrix)
set(CPACK_PACKAGE_VENDOR TORVANE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TORVANE <loadrix@torvane.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop planner that distributes loads over containers")
# CPack puts the summary before this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Loadrix plans how a set of loads (boxes with a name and three dimensions)
is distributed over a set of shipping containers, each with a volume limit
and a limit on the number of loads it may take.
.
Loads and containers are typed into two tables, pasted, opened from CSV
files or filled with a built-in example. A search on a worker thread then
looks for an assignment of every load that respects both limits of every
container; the result is a sortable list that can be saved as a CSV file.
.
The user interface is available in English, German, French, Spanish and
Turkish.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${LOADRIX_WEB_SITE}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The language window shows the flags of this package.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "famfamfam-flag-png")
# xdg-open opens the licence, web pages and help.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
