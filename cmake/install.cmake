# What `cmake --install` puts where (DESTDIR is honoured by CMake itself). Nothing installed names the
# build or source tree: the programs find the font at its system path, and sdpic finds sdpic-show beside
# its own file, so the installed tree runs from wherever it is.
install(TARGETS fakeide roaches_program picshow_program RUNTIME DESTINATION ${PRANKS_INSTALL_GAMESDIR})
install(TARGETS sdpic sdpic_show RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A Debian package has the licence as its copyright file and the changelogs compressed (cmake/package.cmake).
if(NOT PRANKS_DEBIAN_DOCS)
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
