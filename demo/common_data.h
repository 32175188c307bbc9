// The demo remembers the player across runs: its settings and the pages read are kept in the
// common data, and a returning player is greeted with the number of the run.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "qsb_assembler.h"

// In the first run only, persistent int `index` = `value` for each pair; then counts this run in
// persistent int `runCount`.
void SettingsOfTheFirstRunAndRunCount(qsb::Assembler& a, int32_t runCount,
                                      std::initializer_list<std::pair<int32_t, int32_t>> settings);

// From the second run on, a page of its own that greets the player with the run's
// number; `readMark` is its own read mark, so that Ctrl stops at it while it is new.
void GreetingFromTheSecondRun(qsb::Assembler& a, int32_t runCount, int32_t readMark);
