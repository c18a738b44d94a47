# The Debian package: `cpack -G DEB` in the build directory (or the `package` target).
set(HALVOREN_PACKAGE_MAINTAINER "Halvoren maintainers <maintainers@halvoren.example>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvoren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HALVOREN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HALVOREN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "confirm the system date and time on the console at boot")
# The summary is the Description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Halvoren is a full-screen form on which the operator confirms, and where need
be corrects, the system date and then the time; the clock is set from what was
confirmed. It is meant for machines without a battery-backed clock: its systemd
unit (shipped, not enabled) runs it on the first virtual console at boot,
before the time-set target and the login prompt.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The architecture comes from `dpkg --print-architecture`, CPack's own default.

find_program(HALVOREN_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(HALVOREN_DPKG_SHLIBDEPS)
if(HALVOREN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What a C++20 program built by the compilers of Debian 12 needs at the least.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()

# No maintainer scripts: installing the package must not enable or start the unit.
include(CPack)
