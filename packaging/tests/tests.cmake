# Tests of what gets installed. Each script exits 77 (skipped) when a tool it needs is absent.
set(halvoren_packaging_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests")

add_test(NAME packaging.install
  COMMAND "${halvoren_packaging_tests}/install-test" "${CMAKE_BINARY_DIR}"
    "${CMAKE_INSTALL_SBINDIR}" "${CMAKE_INSTALL_LIBEXECDIR}" "${CMAKE_INSTALL_MANDIR}"
    "${HALVOREN_SYSTEMD_UNIT_DIR}" "${PROJECT_VERSION}")
add_test(NAME packaging.unit_verify
  COMMAND "${halvoren_packaging_tests}/unit-verify-test" "${CMAKE_BINARY_DIR}"
    "${CMAKE_INSTALL_SBINDIR}" "${CMAKE_INSTALL_MANDIR}" "${HALVOREN_SYSTEMD_UNIT_DIR}")
add_test(NAME packaging.status_output
  COMMAND "${halvoren_packaging_tests}/status-output-test"
    "${CMAKE_CURRENT_SOURCE_DIR}/status-output")
add_test(NAME packaging.boot_checks_table
  COMMAND python3 "${halvoren_packaging_tests}/boot/checks_test.py")
add_test(NAME packaging.boot_keyboard
  COMMAND python3 "${halvoren_packaging_tests}/boot/keyboard_test.py")
add_test(NAME packaging.man_page
  COMMAND "${halvoren_packaging_tests}/man-page-test" "${CMAKE_CURRENT_SOURCE_DIR}/halvoren.8"
    "$<TARGET_FILE:halvoren>")
add_test(NAME packaging.licence
  COMMAND "${halvoren_packaging_tests}/licence-test" "${PROJECT_SOURCE_DIR}"
    "$<TARGET_FILE:halvoren>")
add_test(NAME packaging.changelog
  COMMAND "${halvoren_packaging_tests}/changelog-test" "${CMAKE_CURRENT_SOURCE_DIR}/changelog"
    "${PROJECT_VERSION}")
set_tests_properties(packaging.install packaging.unit_verify packaging.status_output
  packaging.boot_checks_table packaging.boot_keyboard packaging.man_page packaging.licence packaging.changelog
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# Those that run the program run a cross build's under its emulator.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " halvoren_emulator)
  set_tests_properties(packaging.install packaging.man_page packaging.licence
    PROPERTIES ENVIRONMENT "HALVOREN_TEST_EMULATOR=${halvoren_emulator}")
endif()
