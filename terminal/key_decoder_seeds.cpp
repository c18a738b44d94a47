// Writes the key decoder's table of cases into a directory as the fuzz target's first corpus:
// one file per case, in the target's layout (options byte, cut seed, then the bytes).
#include <cstdio>
#include <fstream>
#include <string>

#include "terminal/key_decoder_cases.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: key_decoder_seeds DIRECTORY\n");
    return 2;
  }
  int written = 0;
  for (const auto& c : halvoren::testing::DecoderCases()) {
    const char options =
        static_cast<char>((c.options.eraseByte == 0x08 ? 1 : 0) | (c.options.utf8 ? 0 : 2) |
                          (c.options.linuxConsole ? 4 : 0));
    std::ofstream out(std::string(argv[1]) + "/case-" + std::to_string(written++),
                      std::ios::binary);
    out << options << static_cast<char>(written) << c.bytes;
    if (!out) {
      std::perror(argv[1]);
      return 1;
    }
  }
  std::printf("%d cases written to %s\n", written, argv[1]);
  return 0;
}
