// The steps of logtally@.service, each started by systemd in the board's
// directory (the unit's working directory) as the unit's first argument:
//   begin    before the run: takes the board's request and the old markers
//   run      the run: logtally itself
//   publish  after a complete run: the outputs that the unit names (publish.h)
//   end      after every run, complete or failed: the metrics, where the
//            unit names their file, and the markers that answer the board,
//            unless a newer request waits for its own run
// Each step first becomes the account that serves the board (account.h),
// and only then opens the directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service {

enum class Step { Begin, Run, Publish, End };

std::optional<Step> stepNamed(std::string_view name);

// Runs step for the service unit (its name, for messages) with the package's
// programs in programs; the exit status. The run step replaces the process
// with logtally.
int runStep(Step step, const std::string& unit, const std::string& programs);

}  // namespace service
