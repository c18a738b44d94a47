/*
 * Drives the real program through an emulated terminal and turns chosen screens into SVG pictures.
 * A Tour owns one run of the program; its steps alternate between waiting for a recognised screen
 * and typing the keys that lead to the next. The small predicates below decide which screen has
 * arrived, by row text and, for the two entry steps, by the cursor. TakeTour uses two runs, one
 * for the title and time screens and one for the error screen.
 */
#include "tools/screens/screen_tour.hpp"

#include <stdexcept>
#include <string_view>

#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/halvoren_launch.hpp"
#include "tests/e2e/vterm_session.hpp"
#include "tools/screens/screen_svg.hpp"

namespace halvoren::screens {
namespace {

using e2e::VtermSession;

// 12-22-2026 10:30:00 UTC: far from the next minute, so the time field always reads 10:30.
const std::time_t kClockStart = e2e::UtcEpoch(2026, 12, 22, 10, 30, 0);
constexpr std::string_view kCtrlY = "\x19";

bool RowHas(const VtermSession& s, int row, std::string_view text) {
  return s.RowText(row).find(text) != std::string::npos;
}

class Tour {
 public:
  // Launch hands out log_, so log_ must be declared before session_: members are built in
  // declaration order and destroyed in reverse.
  explicit Tour(const TourSetup& setup) : session_(Launch(setup)) {}

  // Waits for the screen that `shown` recognises and for the program to wait for a key on it.
  void Await(const std::string& what, bool (*shown)(const VtermSession&)) {
    if (!session_.WaitFor([&] { return shown(session_); })) {
      throw std::runtime_error(what + " did not come");
    }
    // Matching text alone is not enough: the program may still be drawing, and a picture taken or
    // a key sent then would depend on timing.
    if (!session_.WaitUntilIdle()) {
      throw std::runtime_error("the program did not wait for a key on " + what);
    }
    session_.Pump();
  }

  Picture Take(const std::string& fileName, const std::string& what,
               bool (*shown)(const VtermSession&)) {
    Await(what, shown);
    return {fileName, ScreenSvg(session_.Screen(), "Halvoren: " + what)};
  }

  void Type(std::string_view keys) { session_.SendKeys(keys); }

 private:
  VtermSession::Options Launch(const TourSetup& setup) const {
    e2e::HalvorenLaunch launch;
    launch.program = setup.program;
    launch.fakeClock = setup.fakeClock;
    launch.clockStart = kClockStart;
    launch.term = "xterm-256color";
    launch.size = {25, 80};
    return e2e::Options(launch, log_);
  }

  e2e::FakeClockLog log_;  // outlives the program, which writes to it
  VtermSession session_;
};

bool DateStep(const VtermSession& s) {
  // The cursor's row is what marks the step as active, because the date stays on screen once the
  // time step has begun.
  return RowHas(s, 6, "Date:") && s.Cursor().visible && s.Cursor().row == 6;
}
bool TimeStep(const VtermSession& s) {
  return RowHas(s, 11, "Time:") && s.Cursor().visible && s.Cursor().row == 11;
}
bool TimeRefused(const VtermSession& s) {
  return RowHas(s, 15, "(Y/N)");
}
bool ErrorScreen(const VtermSession& s) {
  return RowHas(s, 10, "Program Error!");
}

}  // namespace

std::vector<Picture> TakeTour(const TourSetup& setup) {
  std::vector<Picture> pictures;
  {
    Tour tour(setup);
    pictures.push_back(tour.Take("title.svg", "the title and the date step", DateStep));
    tour.Type("\r");
    pictures.push_back(tour.Take("time.svg", "the time step", TimeStep));
    tour.Type(std::string(kCtrlY) + "24:15\r");
    pictures.push_back(
        tour.Take("time-refused.svg", "a refused time and its question", TimeRefused));
    tour.Type("n");
  }
  {
    // A date that passes the step's own checks and that the clock refuses.
    Tour tour(setup);
    // Only waits here, since the first run has already pictured this screen.
    tour.Await("the date step", DateStep);
    tour.Type(std::string(kCtrlY) + "02-30-2026\r");
    pictures.push_back(tour.Take("error.svg", "the error screen", ErrorScreen));
  }
  return pictures;
}

}  // namespace halvoren::screens
