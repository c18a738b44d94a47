/*
 * Wraps the machine for one console's form and keeps its output back until it is settled who has
 * the run. A successful claim comes in through the callback given to the backend and lets the held
 * lines out; Finish settles what is still held when the form ends. The synchronization watch
 * claims through that same backend, so it can claim only once the terminal is open.
 */
#include "app/console_platform.hpp"

#include "text/outside_text.hpp"

namespace halvoren {

void ConsolePlatform::HeldLog::Record(LogPriority priority, std::string_view line) {
  if (released_) {
    real_.Record(priority, line);
  } else {
    held_.emplace_back(priority, line);
  }
}

void ConsolePlatform::HeldLog::Release() {
  released_ = true;
  for (const auto& [priority, line] : held_) real_.Record(priority, line);
  held_.clear();
}

ConsolePlatform::ConsolePlatform(Platform& real, RunClaim& claim, std::string console)
    : real_(real), claim_(claim), console_(std::move(console)), log_(real.Log()) {}

ConsoleBackend& ConsolePlatform::OpenTerminal() {
  backend_.emplace(real_.OpenTerminal(), claim_, [this] { Won(); });
  return *backend_;
}

SynchronizationSource* ConsolePlatform::WatchSynchronization() {
  SynchronizationSource* real = real_.WatchSynchronization();
  if (real == nullptr) return nullptr;
  synchronization_.emplace(*real, *this);
  return &*synchronization_;
}

std::optional<Synchronization> ConsolePlatform::ClaimingSynchronization::Look() {
  std::optional<Synchronization> seen = real_.Look();
  if (!seen || !platform_.backend_) return seen;
  // Set before the claim, since Won may run inside it and reads this flag to leave out the
  // "answered on" line.
  platform_.steppingAside_ = true;
  // Where the run is another's, the claim gives way and ends this form.
  return platform_.backend_->ClaimWithoutKey() ? seen : std::nullopt;
}

void ConsolePlatform::SayOnStandardError(std::string_view line) {
  if (speaking_) {
    real_.SayOnStandardError(line);
  } else {
    heldStandardError_.emplace_back(line);
  }
}

void ConsolePlatform::Won() {
  // The held lines go first, so the log keeps its order: "started on" comes before "answered on".
  log_.Release();
  // A step aside names its console in its own line.
  if (!steppingAside_) log_.Record(LogPriority::Info, "answered on " + Visible(console_));
  ReleaseStandardError();
}

void ConsolePlatform::ReleaseStandardError() {
  speaking_ = true;
  for (const std::string& line : heldStandardError_) real_.SayOnStandardError(line);
  heldStandardError_.clear();
}

void ConsolePlatform::Finish() {
  if (backend_ && backend_->GaveWay()) {
    log_.Drop();
    heldStandardError_.clear();
    return;
  }
  // After a win both lists are already empty, so nothing is said twice.
  log_.Release();
  ReleaseStandardError();
}

}  // namespace halvoren
