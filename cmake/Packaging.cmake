# Installation and packages.
#
# The program lives in one program folder, <prefix>/lib/brovinta, with a link in <prefix>/bin and
# the desktop entry, icons and MIME type in the freedesktop places. Its test files and brovinta.ini
# lie in its data folder: the executable's folder for a plain installation and the portable
# archive, /var/lib/brovinta for the .deb (the program folder stays root's).
#
# Components:
#   program       help, link, desktop integration (always)
#   local_data    the executable that keeps its data beside itself and the shipped tests as plain
#                 files in the program folder: `cmake --install` and the portable .tar.gz
#   system_data   for the .deb: the executable built with the package's data folder, and pristine
#                 tests in <prefix>/share/brovinta/tests, which postinst copies into the data
#                 folder as group-writable files

# The package's contact, also in its changelog and copyright file; a school that builds its own
# package names itself here (the default is a placeholder of the documentation domain).
set(BROVINTA_MAINTAINER "Brovinta developers <dev@brovinta.example>" CACHE STRING "Maintainer of the package")
set(BROVINTA_PROGRAM_DIR lib/brovinta)

install(TARGETS brovinta RUNTIME DESTINATION ${BROVINTA_PROGRAM_DIR} COMPONENT local_data)
install(TARGETS brovinta_system RUNTIME DESTINATION ${BROVINTA_PROGRAM_DIR} COMPONENT system_data
        EXCLUDE_FROM_ALL)

set(link_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${link_dir}/bin)
file(CREATE_LINK ../${BROVINTA_PROGRAM_DIR}/brovinta ${link_dir}/bin/brovinta SYMBOLIC)
install(FILES ${link_dir}/bin/brovinta DESTINATION bin COMPONENT program)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help DESTINATION ${BROVINTA_PROGRAM_DIR}
        COMPONENT program)

install(FILES ${PROJECT_SOURCE_DIR}/resources/brovinta.desktop DESTINATION share/applications
        COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/brovinta-mime.xml DESTINATION share/mime/packages
        RENAME brovinta.xml COMPONENT program)
install(DIRECTORY ${BROVINTA_ICON_DIR}/ DESTINATION share/icons/hicolor COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/brovinta.svg DESTINATION share/icons/hicolor/scalable/apps
        COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/org.brovinta.Brovinta.metainfo.xml DESTINATION share/metainfo
        COMPONENT program)

# Manual pages and the changelog are installed compressed, as Debian's policy asks (-n: no name
# or time stamp, so the same sources give the same bytes).
set(doc_dir ${CMAKE_BINARY_DIR}/packaging/doc)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${doc_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright.in ${doc_dir}/copyright @ONLY)
set(compressed)
foreach(pair "man/brovinta.1|man1/brovinta.1.gz" "man/ru/brovinta.1|ru/man1/brovinta.1.gz"
        "${doc_dir}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  get_filename_component(target_dir ${doc_dir}/${target} DIRECTORY)
  if(NOT IS_ABSOLUTE ${source})
    set(source ${PROJECT_SOURCE_DIR}/resources/${source})
  endif()
  add_custom_command(OUTPUT ${doc_dir}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${target_dir}
    COMMAND gzip -9n -c ${source} > ${doc_dir}/${target}
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${doc_dir}/${target})
endforeach()
add_custom_target(brovinta_docs ALL DEPENDS ${compressed})
install(FILES ${doc_dir}/man1/brovinta.1.gz DESTINATION share/man/man1 COMPONENT program)
install(FILES ${doc_dir}/ru/man1/brovinta.1.gz DESTINATION share/man/ru/man1 COMPONENT program)
install(FILES ${doc_dir}/changelog.gz ${doc_dir}/copyright DESTINATION share/doc/brovinta COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME brovinta COMPONENT program)

# The shipped tests, picked up when CMake runs (a new Test_<n>.tr re-runs it).
file(GLOB shipped_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/tests/*.tr)
install(FILES ${shipped_tests} DESTINATION ${BROVINTA_PROGRAM_DIR} COMPONENT local_data)

install(FILES ${shipped_tests} DESTINATION share/brovinta/tests COMPONENT system_data EXCLUDE_FROM_ALL)

# Packages: `cpack -G DEB` and `cpack -G TGZ` in the build folder (scripts/setup.sh package).
set(CPACK_PACKAGE_NAME brovinta)
set(CPACK_PACKAGE_VENDOR "Brovinta")
set(CPACK_PACKAGE_CONTACT "${BROVINTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Teaching program for minimising Boolean functions (Russian)")
# Lines of at most 80 characters, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Guided lessons on Karnaugh maps, Quine and Quine-McCluskey minimisation and\n"
       "the Boole basis, a Karnaugh-map calculator for 1 to 8 variables with a\n"
       "minimisation trainer, formula tools and multiple-choice tests with a history\n"
       "log and a class results folder. The interface is Russian.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's Russian texts and the Tahoma font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-wine")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/resources/debian/postinst ${PROJECT_SOURCE_DIR}/resources/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackComponents.cmake)
include(CPack)
