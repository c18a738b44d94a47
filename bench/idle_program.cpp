// The least a program with the same C++ runtime costs: the benchmark measures it beside
// halvoren and dialog. It takes the locale as halvoren does, allocates through the C++ runtime,
// says it is ready and waits for one byte of input.
#include <unistd.h>

#include <clocale>
#include <memory>

int main() {
  std::setlocale(LC_ALL, "");
  auto byte = std::make_unique<char>('\0');
  if (write(STDOUT_FILENO, "ready\r\n", 7) != 7) return 1;
  return read(STDIN_FILENO, byte.get(), 1) == 1 ? 0 : 1;
}
