#pragma once
// The directory of the running executable: schemes and settings files live there.

#include <QString>

// The directory with a trailing '/'. Computed on first use from /proc/self/exe.
const QString& ProgramDir();

// Points ProgramDir elsewhere (tests keep their scheme files in a temporary folder).
// A trailing '/' is added when missing.
void SetProgramDir(const QString& dir);
