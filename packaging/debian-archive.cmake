# Run by CPack after it has written the package: the members of the .deb archive again, in the
# same order, with the fixed owner, mode and time stamp of ar's deterministic mode. CPack gives
# them the mode of files it made under the umask of the build, so that two builds with
# different umasks would differ in these bytes alone.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(members "${package}.members")
  file(REMOVE_RECURSE "${members}")
  file(MAKE_DIRECTORY "${members}")
  execute_process(COMMAND "${CPACK_HALVOREN_AR}" t "${package}"
    OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE listed)
  execute_process(COMMAND "${CPACK_HALVOREN_AR}" x "${package}"
    WORKING_DIRECTORY "${members}" RESULT_VARIABLE extracted)
  string(REPLACE "\n" ";" names "${names}")
  file(REMOVE "${package}")
  execute_process(COMMAND "${CPACK_HALVOREN_AR}" rcD "${package}" ${names}
    WORKING_DIRECTORY "${members}" RESULT_VARIABLE written)
  file(REMOVE_RECURSE "${members}")
  if(NOT listed EQUAL 0 OR NOT extracted EQUAL 0 OR NOT written EQUAL 0 OR NOT names)
    message(FATAL_ERROR "could not write the members of ${package} again with ${CPACK_HALVOREN_AR}")
  endif()
endforeach()
