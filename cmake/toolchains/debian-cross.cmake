# What the cross toolchains of Debian 12 share. The file that includes this one sets
# halvoren_cross_triplet (the GNU triplet), halvoren_cross_processor (CMake's name for the
# processor), halvoren_cross_qemu (the qemu-user emulator's name) and HALVOREN_DEB_ARCHITECTURE.
#
# The compilers are the cross compilers (g++-<triplet>); the target's libraries, the tests'
# GoogleTest and libvterm among them, are Debian's own packages of the target's architecture,
# installed beside the build machine's (multiarch: dpkg --add-architecture).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${halvoren_cross_processor})
set(CMAKE_C_COMPILER ${halvoren_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${halvoren_cross_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${halvoren_cross_triplet})
set(CMAKE_STRIP ${halvoren_cross_triplet}-strip CACHE FILEPATH "The target's strip")
set(CMAKE_AR ${halvoren_cross_triplet}-ar CACHE FILEPATH "The target's ar")

# The target's programs, the tests among them, run under qemu-user. The emulator finds the
# target's dynamic loader and libraries where multiarch puts them (/lib/<triplet>).
find_program(HALVOREN_QEMU ${halvoren_cross_qemu})
if(HALVOREN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HALVOREN_QEMU})
endif()

# pkg-config answers for the target: its .pc files alone, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${halvoren_cross_triplet}/pkgconfig:/usr/share/pkgconfig)

# dpkg-buildflags and dpkg-shlibdeps answer for the target's architecture.
set(ENV{DEB_HOST_ARCH} ${HALVOREN_DEB_ARCHITECTURE})
