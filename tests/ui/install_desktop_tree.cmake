# Installs the desktop component of the build at BUILD into a fresh TREE as a package would,
# with DESTDIR, so that the install leaves the caches to the checks.
# Usage: cmake -DTREE=DIR -DBUILD=DIR -P install_desktop_tree.cmake
file(REMOVE_RECURSE ${TREE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${TREE}
          ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr --component desktop
  COMMAND_ERROR_IS_FATAL ANY)
