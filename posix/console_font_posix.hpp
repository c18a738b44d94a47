#pragma once

#include <linux/kd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console_font.hpp"

namespace halvoren {

// The console's font and Unicode map ioctls (KDFONTOP, GIO_UNIMAP, PIO_UNIMAPCLR, PIO_UNIMAP),
// each giving 0 or the errno, so that the tests can play the kernel.
class ConsoleFontIoctls {
 public:
  virtual ~ConsoleFontIoctls() = default;
  virtual int FontOp(console_font_op& op) = 0;
  virtual int GetUnimap(unimapdesc& map) = 0;
  virtual int ClearUnimap(const unimapinit& init) = 0;
  virtual int PutUnimap(const unimapdesc& map) = 0;
};

// The ioctls on a terminal's descriptor.
class DeviceFontIoctls : public ConsoleFontIoctls {
 public:
  explicit DeviceFontIoctls(int fd) : fd_(fd) {}
  int FontOp(console_font_op& op) override;
  int GetUnimap(unimapdesc& map) override;
  int ClearUnimap(const unimapinit& init) override;
  int PutUnimap(const unimapdesc& map) override;

 private:
  int fd_;
};

// The console's font and map, or the errno of the ioctl that failed: ENOTTY (or EINVAL) where
// the terminal is no virtual console, ENOSPC for a font larger than the plain operations take.
struct FontReading {
  std::optional<ConsoleFontImage> font;
  int error = 0;
};
// The size alone, without the glyphs and the map.
FontReading ReadConsoleFontSize(ConsoleFontIoctls& ioctls);
FontReading ReadConsoleFont(ConsoleFontIoctls& ioctls);

// Loads a font and its map; 0 or the errno.
int LoadConsoleFont(ConsoleFontIoctls& ioctls, const ConsoleFontImage& font);
// Loads the kernel's own font, or where the console has none (VGA text mode) the code page 437
// font composed from `own`, with the code page 437 map; 0 or the errno.
int LoadCp437Font(ConsoleFontIoctls& ioctls, const ConsoleFontImage& own);

// What a signal handler needs to give the font back with ioctls alone: the calls prepared, on
// memory that stays put while the handler may run.
struct FontRestoreCalls {
  console_font_op font{};
  unimapdesc map{};
};
// Async-signal-safe: three ioctls.
void RestoreConsoleFontSafely(int fd, const FontRestoreCalls& calls);

// The font of a virtual console while the form is up: where the operator's font cannot show
// the form, it is kept in a file and in memory, one that can is loaded, and Restore gives the
// operator's back. A file left by a run that was killed is given back first.
class ConsoleFontSwap {
 public:
  enum class Outcome {
    NotAConsole,  // nothing done
    Kept,         // the operator's font shows the form, or is kept for `reason`
    Swapped,      // the form's font is loaded
    Failed,       // the operator's font stays: `error` says why nothing was changed
  };
  ConsoleFontSwap(ConsoleFontIoctls& ioctls, bool vgaTextMode, std::string savePath);
  // The swap on the terminal's virtual console, its file under kFontFileDirectory; none for a
  // terminal that is no virtual console.
  static std::unique_ptr<ConsoleFontSwap> ForTerminal(int fd);
  ConsoleFontSwap(const ConsoleFontSwap&) = delete;
  ConsoleFontSwap& operator=(const ConsoleFontSwap&) = delete;
  ~ConsoleFontSwap();

  Outcome GetOutcome() const { return outcome_; }
  FontReason Reason() const { return reason_; }
  int Error() const { return error_; }
  // Loads the form's font again where it was swapped (after the terminal was handed back for a
  // stop, say).
  void Retake();
  // Gives the operator's font back and removes the file; safe to call more than once. The file
  // stays where the console refused the font, for the unit's restore to try again.
  void Restore();
  // Where the font is swapped, the calls that give it back; none otherwise.
  const FontRestoreCalls* EmergencyCalls() const;

 private:
  ConsoleFontSwap(std::unique_ptr<ConsoleFontIoctls> owned, bool vgaTextMode, std::string savePath);

  std::unique_ptr<ConsoleFontIoctls> owned_;  // the device's, for ForTerminal
  ConsoleFontIoctls& ioctls_;
  std::string savePath_;
  Outcome outcome_ = Outcome::NotAConsole;
  FontReason reason_ = FontReason::ShowsTheForm;
  int error_ = 0;
  bool swapped_ = false;
  ConsoleFontImage saved_;
  std::vector<unipair> savedMap_;  // the kernel's layout of saved_.map, for the handler
  FontRestoreCalls calls_;
};

// Where the operator's fonts are kept while the form's is loaded.
inline constexpr std::string_view kFontFileDirectory = "/run/halvoren";

// The unit's restore after a kill: gives the font in the file back to the console and removes
// the file. 0 where done or there was nothing to give back, else the errno.
int RestoreConsoleFontFromFile(ConsoleFontIoctls& ioctls, const std::string& path);
// The number of a virtual console named "ttyN" or "/dev/ttyN", N from 1 to 63.
std::optional<int> ConsoleNumberOfName(std::string_view name);
// The same for the virtual console of that number, its file under kFontFileDirectory.
int RestoreConsoleFontOf(int console);

// Opens a virtual console's font operations by its number; null with errno set where it cannot.
using ConsoleFontOpener = std::function<std::unique_ptr<ConsoleFontIoctls>(int console)>;
// The same for every virtual console whose font a run kept in the directory (several forms
// may each have swapped their own): 0 where all are back, else the first errno.
int RestoreEveryConsoleFont(const std::string& directory, const ConsoleFontOpener& open);
int RestoreEveryConsoleFont();

// Whether a virtual console is in VGA text mode: one of the kernel's bound text consoles is
// the VGA one (/sys/class/vtconsole/vtconN/name and bind).
bool VgaTextMode(const std::string& vtconsoleDirectory = "/sys/class/vtconsole");

}  // namespace halvoren
