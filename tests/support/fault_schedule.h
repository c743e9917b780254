// What a file layer that fails on demand keeps, the same on every host: the
// call of an operation that is to fail (and, if asked, every later one), the
// error it fails with and the calls of each operation so far. Each host's
// FaultInjectingCalls (fault_injection.h) reports the error as its calls do.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>

namespace testing_support {

template <class Call, class Error>
class FaultSchedule {
 public:
  // Makes call number nth (from 1) of operation fail with error; with
  // persistent, every later call of it too.
  void failCall(Call operation, int nth, Error error, bool persistent = false) {
    faults_[operation] = Fault{nth, error, persistent};
  }
  void clearFaults() { faults_.clear(); }
  // Calls of operation so far, failed ones included.
  int count(Call operation) const {
    auto found = counts_.find(operation);
    return found == counts_.end() ? 0 : found->second;
  }
  void resetCounts() { counts_.clear(); }
  // Lets each read and write move at most bytes bytes, as a pipe (or on
  // POSIX a signal) can make them do.
  void limitTransfer(std::size_t bytes) { transferLimit_ = bytes; }
  // Runs before each read that is not made to fail.
  std::function<void()> onRead;
  // Runs before each call that puts a file in its place (a rename, a move).
  std::function<void()> onReplace;

 protected:
  // Counts the call; the error it is to fail with, if it is to fail.
  std::optional<Error> failure(Call operation) {
    int number = ++counts_[operation];
    auto found = faults_.find(operation);
    if (found == faults_.end()) return std::nullopt;
    const Fault& fault = found->second;
    if (number == fault.nth || (fault.persistent && number > fault.nth)) return fault.error;
    return std::nullopt;
  }
  // count, or less where the transfers are limited.
  template <class Count>
  Count limited(Count count) const {
    return transferLimit_ != 0 && count > transferLimit_ ? static_cast<Count>(transferLimit_)
                                                         : count;
  }

 private:
  struct Fault {
    int nth;
    Error error;
    bool persistent;
  };

  std::map<Call, Fault> faults_;
  std::map<Call, int> counts_;
  std::size_t transferLimit_ = 0;
};

}  // namespace testing_support
