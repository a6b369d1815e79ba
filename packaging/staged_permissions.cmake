# Run by CPack between staging and packing. The install step makes the folders it needs with
# the umask of whoever runs cpack, and CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS cannot widen
# that: a umask of 077 would ship /usr/share as 0700. Every packaged folder is 0755.
file(GLOB_RECURSE binx_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS binx_staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
