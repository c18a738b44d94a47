// The least a program with the same C++ runtime costs: the benchmark measures it beside
// halvoren and dialog. Like halvoren it tells the locale's character set from the locale's name
// without loading the locale, allocates through the C++ runtime, says it is ready and waits for
// one byte of input.
#include <unistd.h>

#include <memory>

int main() {
  auto byte = std::make_unique<char>('\0');
  if (write(STDOUT_FILENO, "ready\r\n", 7) != 7) return 1;
  return read(STDIN_FILENO, byte.get(), 1) == 1 ? 0 : 1;
}
