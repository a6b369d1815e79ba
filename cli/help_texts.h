#pragma once

// The texts of --help and of the usage shown with a usage error.
namespace binx::cli {

extern const char* const kUsage;
// After the help of the program and of each command.
extern const char* const kFooter;
extern const char* const kHelp;
// After the help of each command: the options every command of many FILEs takes.
extern const char* const kJobsHelp;
extern const char* const kSeveralHelp;
extern const char* const kSurveyHelp;
extern const char* const kRecordsHelp;
extern const char* const kImpactHelp;
extern const char* const kRewriteHelp;

}  // namespace binx::cli
