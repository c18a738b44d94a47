# The unit is made at install time, not at configure time, so that its ExecStart names the
# binary where this install puts it: `cmake --install --prefix` and CPack both change the
# prefix after configuring.
set(halvoren_unit_template "${CMAKE_CURRENT_SOURCE_DIR}/halvoren.service.in")
set(halvoren_unit_staged "${CMAKE_CURRENT_BINARY_DIR}/unit/halvoren.service")

install(CODE "
  set(sbin_dir [[${CMAKE_INSTALL_SBINDIR}]])
  set(unit_dir [[${HALVOREN_SYSTEMD_UNIT_DIR}]])
  foreach(dir sbin_dir unit_dir)
    if(NOT IS_ABSOLUTE \"\${\${dir}}\")
      set(\${dir} \"\${CMAKE_INSTALL_PREFIX}/\${\${dir}}\")
    endif()
  endforeach()
  set(HALVOREN_EXEC_PATH \"\${sbin_dir}/halvoren\")
  configure_file([[${halvoren_unit_template}]] [[${halvoren_unit_staged}]] @ONLY)
  file(INSTALL DESTINATION \"\${unit_dir}\" TYPE FILE FILES [[${halvoren_unit_staged}]])
")
