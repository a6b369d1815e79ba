# The Debian package: `cpack -G DEB` in a Release build makes
# binx-deadtime_<version>_<arch>.deb from what `cmake --install` puts under /usr.
set(BINX_PACKAGE_MAINTAINER "binx-deadtime developers <binx-deadtime@users.noreply.github.com>")
set(BINX_HOMEPAGE "https://github.com/binx-deadtime/binx-deadtime")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BINX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check and change the dead-time correction of BINX files")
# README's first paragraph, wrapped for the control file.
set(CPACK_PACKAGE_DESCRIPTION
"A small desktop utility for luminescence laboratories. It opens a BINX data
file (format versions 6, 7 and 8), tells whether the detector dead-time
correction is the same throughout the file, and writes a copy in which every
record of a correctable measurement type has its counts returned to
uncorrected counts and then, if you ask for it, corrected again with a new
dead time. The arithmetic is exact 80-bit extended IEEE floating point, so
the results are reproducible to the bit.

The package holds the Qt window, binx-deadtime, and the command line,
binx-deadtime-cli, for scripts and batch work.")
set(CPACK_STRIP_FILES ON)
# Every packaged folder 0755, whatever the umask of whoever runs cpack.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged_permissions.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BINX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BINX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the library scan cannot see: Qt loads the SVG plugin for the icon at run time, and the
# windows are laid out in Tahoma's metrics, which fonts-wine ships.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-wine")
# Only the file manager's knowledge of .binx files needs it; both programs run without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
