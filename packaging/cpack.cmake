# Two Debian packages from one build, `cpack -G DEB` in a Release build:
# binx-deadtime-cli_<version>_<arch>.deb, the command line with its page, completion and
# examples, which needs only the C and C++ runtimes; and binx-deadtime_<version>_<arch>.deb,
# the window with its page and desktop files, which needs Qt and the first package. A server
# then gets the command line without Qt and a graphics stack.
set(BINX_PACKAGE_MAINTAINER "binx-deadtime developers <binx-deadtime@users.noreply.github.com>")
set(BINX_HOMEPAGE "https://github.com/binx-deadtime/binx-deadtime")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BINX_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
# Every packaged folder 0755, whatever the umask of whoever runs cpack.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged_permissions.cmake)

# The install components: cli, and the window's gui and desktop, which go into one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(BINX_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui desktop)
endif()
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_GUI_GROUP window)
set(CPACK_COMPONENT_DESKTOP_GROUP window)

# README's first paragraph, wrapped for the control file, then what each package holds.
set(binx_description
"A small desktop utility for luminescence laboratories. It opens a BINX data
file (format versions 6, 7 and 8), tells whether the detector dead-time
correction is the same throughout the file, and writes a copy in which every
record of a correctable measurement type has its counts returned to
uncorrected counts and then, if you ask for it, corrected again with a new
dead time. The arithmetic is exact 80-bit extended IEEE floating point, so
the results are reproducible to the bit.
")
set(CPACK_DEBIAN_CLI_DESCRIPTION
"check and change the dead-time correction of BINX files (command line)
${binx_description}
This package holds the command line, binx-deadtime-cli, for scripts and
batch work, its manual page, its completion for bash and two example files.
It needs no graphical libraries.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
"check and change the dead-time correction of BINX files (Qt window)
${binx_description}
This package holds the Qt window, binx-deadtime, its manual page and what a
desktop needs to offer it for .binx files. The command line comes with it,
from binx-deadtime-cli.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME binx-deadtime-cli)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME binx-deadtime)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BINX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BINX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the library scan cannot see: whoever installs the window gets the command line of the
# same release with it, Qt loads the SVG plugin for the icon at run time, and the windows are
# laid out in Tahoma's metrics, which fonts-wine ships.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "binx-deadtime-cli (= ${PROJECT_VERSION}), libqt6svg6, fonts-wine")
# Only the file manager's knowledge of .binx files needs it; the window runs without.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
