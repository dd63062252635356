#pragma once
// The audit record of one output of the report screen: who asked for it,
// what the screen's filters selected, where it went and how it ended.
#include <cstdint>
#include <string>
#include <vector>

#include "host/audit/audit_log.h"
#include "host/report/frm_dados_ger_rel.h"

namespace host::report {

class ReportJob;

// `action`: print, preview, save or design; `outputs` what the run wrote
// (files, "printer:NAME", "preview" for a window).
audit::Record output_record(const ReportJob& job, const ReportRunRecord* run, const std::string& action,
                            const std::vector<std::string>& outputs, std::int64_t rows);

// print, preview, save or design, by the screen's routine.
std::string output_action(const std::string& routine);

// The outputs of the routine itself: a print or a save made from inside a
// preview, or anything the designer shows or prints, is an output of its
// own, recorded when it is made.
bool is_own_output(const std::string& routine, const std::string& output);
std::vector<std::string> own_outputs(const ReportRunRecord& run);
// The action an output recorded on its own stands for.
std::string action_of(const std::string& output);

// Removes the files among `outputs` (an output whose record could not be
// written must not stay); printers and windows are past recall.
void remove_outputs(const std::vector<std::string>& outputs);

}  // namespace host::report
