// One handler per scenario command; each does what its line says or tells what went wrong.
#pragma once
#include "lines/session.h"
#include "script/outcome.h"
#include "script/scenario_script.h"

namespace ce::cesim {

namespace sc = ce::scenario;

// registry_lines.cpp
Outcome perform(Session& s, const sc::Reg& line);
Outcome perform(Session& s, const sc::RegDelete& line);
Outcome perform(Session& s, const sc::RegLoad& line);
Outcome perform(Session& s, const sc::ExpectReg& line);
// device_io_lines.cpp
Outcome perform(Session& s, const sc::UsbInstall& line);
Outcome perform(Session& s, const sc::Ioctl& line);
// controller_lines.cpp
Outcome perform(Session& s, const sc::Plug& line);
Outcome perform(Session& s, const sc::Unplug& line);
Outcome perform(Session& s, const sc::Panel& line);
Outcome perform(Session& s, const sc::ExpectParam& line);
// pen_lines.cpp
Outcome perform(Session& s, const sc::Touch& line);
Outcome perform(Session& s, const sc::Drag& line);
Outcome perform(Session& s, const sc::Press& line);
Outcome perform(Session& s, const sc::Move& line);
Outcome perform(Session& s, const sc::Release& line);
// calibrate_line.cpp
Outcome perform(Session& s, const sc::Calibrate& line);
// accuracy_lines.cpp
Outcome perform(Session& s, const sc::Accuracy& line);
Outcome perform(Session& s, const sc::ExpectAccuracyMax& line);
// report_lines.cpp
Outcome perform(Session& s, const sc::ExpectAccuracyRatio& line);
Outcome perform(Session& s, const sc::Report& line);
// input_lines.cpp
Outcome perform(Session& s, const sc::Key& line);
Outcome perform(Session& s, const sc::Click& line);
// window_lines.cpp
Outcome perform(Session& s, const sc::Run& line);
Outcome perform(Session& s, const sc::WaitFor& line);
Outcome perform(Session& s, const sc::ExpectWindow& line);
Outcome perform(Session& s, const sc::ExpectMsgbox& line);
// screen_lines.cpp
Outcome perform(Session& s, const sc::Shot& line);
Outcome perform(Session& s, const sc::ExpectPixel& line);
// time_and_trace_lines.cpp
Outcome perform(Session& s, const sc::Wait& line);
Outcome perform(Session& s, const sc::Print& line);
Outcome perform(Session& s, const sc::ExpectTrace& line);

}  // namespace ce::cesim
