# Debian's armhf (32-bit ARMv7 with hardware floating point), built with
# g++-arm-linux-gnueabihf.
set(halvoren_cross_triplet arm-linux-gnueabihf)
set(halvoren_cross_processor armv7l)
set(halvoren_cross_qemu qemu-arm)
set(HALVOREN_DEB_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
