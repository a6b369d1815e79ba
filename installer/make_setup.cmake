# Makes the setup from what `cmake --install` puts in a fresh staging folder, so that the setup
# holds exactly the zip's files and its uninstaller deletes exactly those.
# Usage: cmake -DBUILD_DIR=DIR -DSTAGE=DIR -DNSI=FILE -DFILES=FILE -DUNFILES=FILE -DMAKENSIS=PROGRAM
#        -P make_setup.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(wanted bin/binx-deadtime.exe bin/binx-deadtime-cli.exe)
  if(NOT EXISTS ${STAGE}/${wanted})
    message(FATAL_ERROR "the setup needs ${wanted}, which the build does not install")
  endif()
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
list(SORT staged)
# The setup keeps each file's time; given SOURCE_DATE_EPOCH (as the zip takes it), that time,
# so that two builds of one commit make the same setup.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  foreach(relative IN LISTS staged)
    execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${STAGE}/${relative} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
set(install_lines "")
set(uninstall_lines "")
set(folders "")
set(current_folder "-")
foreach(relative IN LISTS staged)
  get_filename_component(folder "${relative}" DIRECTORY)
  if(NOT folder STREQUAL current_folder)
    string(REPLACE "/" "\\" windows_folder "${folder}")
    string(APPEND install_lines "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    set(current_folder "${folder}")
  endif()
  string(APPEND install_lines "File \"${STAGE}/${relative}\"\n")
  string(REPLACE "/" "\\" windows_relative "${relative}")
  string(APPEND uninstall_lines "Delete \"$INSTDIR\\${windows_relative}\"\n")
  while(folder)
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
string(APPEND install_lines "SetOutPath \"$INSTDIR\"\n")

# The deepest folders first, so that each is empty by the time it is reached, unless the user
# put something of theirs there.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()

file(WRITE ${FILES} "${install_lines}")
file(WRITE ${UNFILES} "${uninstall_lines}")
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD ${NSI} COMMAND_ERROR_IS_FATAL ANY)
