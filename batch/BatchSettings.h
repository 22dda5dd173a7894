#pragma once
// The batch program's settings, kept for the whole process and stored between runs
// in the section QuillaneBatch of the settings file beside the executable.

#include <QString>

struct TBatchSettings {
    int FormXPos = 0;           // window left; applied when >= 0
    int FormYPos = 0;           // window top; applied when >= 0
    int FormXLen = 0;           // window width; applied when > 0
    int FormYLen = 0;           // window height; applied when > 0
    QString LastSourceDir;      // folder of the first file of the latest add
    bool UseSourceDir = false;  // Wolf files beside their books, else into DestinationDir
    QString DestinationDir;
    QString SchemeName;
    int OverrideMode = 0;       // 0 Ask, 1 Override, 2 Don't convert
};

// The values of the running program; 0, false or empty until LoadBatchSettings.
extern TBatchSettings BatchSettings;

// The settings file: the executable's name with the extension ".ini", in ProgramDir().
QString BatchSettingsFileName();

// Reads the nine values; a missing file, section or key, or a value that is no
// integer, gives the default. Nothing is created by reading.
void LoadBatchSettings();
// Writes the nine values (texts as UTF-8), creating the file when missing and
// keeping everything else it holds. The file is replaced in one step: a failure
// (EFileError "Unable to write to <file>") leaves it as it was.
void SaveBatchSettings();
