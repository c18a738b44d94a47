# Debian's arm64 (64-bit ARM), built with g++-aarch64-linux-gnu.
set(halvoren_cross_triplet aarch64-linux-gnu)
set(halvoren_cross_processor aarch64)
set(halvoren_cross_qemu qemu-aarch64)
set(HALVOREN_DEB_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
