// Makes the pictures of the program's screens for the documentation:
//   halvoren_screens OUTPUT_DIRECTORY
// The program and the fake clock it runs on are the ones this tool was built with.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "tools/screens/screen_tour.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: halvoren_screens OUTPUT_DIRECTORY\n");
    return 2;
  }
  try {
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    const auto pictures =
        halvoren::screens::TakeTour({HALVOREN_EXECUTABLE, HALVOREN_FAKE_CLOCK_LIBRARY});
    for (const auto& picture : pictures) {
      const auto path = directory / picture.fileName;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << picture.svg;
      if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
      std::printf("%s\n", path.c_str());
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "halvoren_screens: %s\n", failure.what());
    return 1;
  }
  return 0;
}
