// The settings kept between runs, taken into the options where the command
// line gave none, and the output they name chosen.
#pragma once

#include "commandline.h"

#include <string>
#include <vector>

class SettingsFile;

/// Fills what the command line left unsaid in `options` from `settings`
/// (forgotten first after --reset-settings), chooses the output (the one
/// given, else the one kept, else device 0) and returns its name, empty
/// when there is no output at all.
std::string useKeptSettings(SettingsFile& settings, PlayOptions& options);

/// The device in `names` that the output kept as `kept` is now: the same
/// name, else the same name but for its numbers (a synth restarted has a
/// new client number and process id). -1 when none.
int findKeptOutput(const std::vector<std::string>& names, const std::string& kept);
