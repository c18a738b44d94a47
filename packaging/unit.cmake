# The unit is made at install time, not at configure time, so that its commands name the
# binary and the status-output script where this install puts them: `cmake --install --prefix`
# and CPack both change the prefix after configuring.
set(halvoren_unit_template "${CMAKE_CURRENT_SOURCE_DIR}/halvoren.service.in")
set(halvoren_unit_stage "${CMAKE_CURRENT_BINARY_DIR}/unit")

# The unit's own helper, run by it alone: in the package's directory for such programs.
install(PROGRAMS status-output DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/halvoren)

install(CODE "
  set(sbin_dir [[${CMAKE_INSTALL_SBINDIR}]])
  set(libexec_dir [[${CMAKE_INSTALL_LIBEXECDIR}]])
  set(unit_dir [[${HALVOREN_SYSTEMD_UNIT_DIR}]])
  foreach(dir sbin_dir libexec_dir unit_dir)
    if(NOT IS_ABSOLUTE \"\${\${dir}}\")
      set(\${dir} \"\${CMAKE_INSTALL_PREFIX}/\${\${dir}}\")
    endif()
  endforeach()
  set(HALVOREN_EXEC_PATH \"\${sbin_dir}/halvoren\")
  set(HALVOREN_STATUS_OUTPUT_PATH \"\${libexec_dir}/halvoren/status-output\")
  # One staging place per destination, so that installs running side by side (the tests)
  # never write the same file.
  string(MD5 destination \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
  set(stage [[${halvoren_unit_stage}]])
  set(staged \"\${stage}/\${destination}/halvoren.service\")
  configure_file([[${halvoren_unit_template}]] \"\${staged}\" @ONLY)
  file(INSTALL DESTINATION \"\${unit_dir}\" TYPE FILE FILES \"\${staged}\")
  file(REMOVE_RECURSE \"\${stage}/\${destination}\")
")
