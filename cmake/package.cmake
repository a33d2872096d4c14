# The Debian package, made by CPack's DEB generator from the install rules (`cmake --workflow --preset
# package`). Its version is the project's; its run-time dependencies on linked libraries are computed by
# dpkg-shlibdeps.
set(PRANKS_MAINTAINER "The dos-pranks developers <dos-pranks@example.org>")
# The package's own revision of one upstream version.
set(PRANKS_DEBIAN_RELEASE 1)

if(PRANKS_DEBIAN_DOCS)
  set(debian_docs ${CMAKE_BINARY_DIR}/debian_docs)
  execute_process(COMMAND date -u -R -d "${PRANKS_RELEASE_DATE} 00:00:00" OUTPUT_VARIABLE PRANKS_RELEASE_DATE_RFC2822
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  configure_file(cmake/debian/changelog.Debian.in ${debian_docs}/changelog.Debian @ONLY)
  # The licence's terms as a DEP-5 paragraph: each line indented by a space, an empty one as " .".
  file(READ LICENSE licence)
  string(REGEX REPLACE "^.*\n\n(Permission )" "\\1" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " PRANKS_LICENCE_TEXT " ${licence}")
  configure_file(cmake/debian/copyright.in ${debian_docs}/copyright @ONLY)
  configure_file(CHANGELOG.md ${debian_docs}/changelog COPYONLY)
  # Debian's gzip -9n: no name and no time in the header, so the same input always gives the same file.
  add_custom_command(
    OUTPUT ${debian_docs}/changelog.gz ${debian_docs}/changelog.Debian.gz
    COMMAND gzip -9nkf ${debian_docs}/changelog ${debian_docs}/changelog.Debian
    DEPENDS ${debian_docs}/changelog ${debian_docs}/changelog.Debian
    COMMENT "Compressing the changelogs")
  add_custom_target(debian_docs ALL DEPENDS ${debian_docs}/changelog.gz ${debian_docs}/changelog.Debian.gz)
  install(FILES ${debian_docs}/copyright ${debian_docs}/changelog.gz ${debian_docs}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${PRANKS_PACKAGE_NAME})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PRANKS_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The dos-pranks developers")
set(CPACK_PACKAGE_CONTACT ${PRANKS_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prank programs of the DOS era on a virtual PC")
# Lines of at most 79 characters, as CPack indents each by one; those of two spaces show as they are.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Three prank programs of the DOS era, rebuilt for Linux on a small virtual PC
so that they run in a terminal with the texts, colours, timing and speaker
sound that a PC gave:
 fakeide - a fake IDE whose pull-down menus run jokes instead of commands;
 roaches - cockroaches that crawl over the terminal while its shell goes on;
 picshow - a self-displaying picture of a broken screen.
With them comes sdpic, a tool that makes, inspects, unpacks and shows such
self-displaying pictures, which are also real DOS programs.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PRANKS_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What dpkg-shlibdeps cannot see: the console font read at run time, and the libraries opened with dlopen
# (libimagequant by `sdpic make`; ALSA, else SDL2, for sound, which the programs do without). libpng,
# which sdpic opens too, the other programs link, so that it is seen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux, libimagequant0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-2.0-0")
include(CPack)
