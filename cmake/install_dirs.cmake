# The install folders under the prefix, from GNUInstallDirs, and the games folder it does not know: the
# programs are games, in /usr/games on Debian (or /usr/local/games under the default prefix).
set(CMAKE_INSTALL_DOCDIR "share/doc/${PRANKS_PACKAGE_NAME}" CACHE PATH "documentation (DATAROOTDIR/doc/PACKAGE)")
include(GNUInstallDirs)
set(PRANKS_INSTALL_GAMESDIR "games" CACHE PATH "the programs (games)")

# A Debian package's documentation holds its licence as the copyright file and its changelogs compressed;
# other installs get the files as the source tree has them.
option(PRANKS_DEBIAN_DOCS "Install the documentation as a Debian package has it" OFF)
