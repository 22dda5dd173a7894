#include "batch/BatchSettings.h"

#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>

TBatchSettings BatchSettings;

namespace {

constexpr char kSection[] = "QuillaneBatch";

// The policies the override list offers; any other stored value means "Ask", the
// one that never replaces a file unasked.
constexpr int kOverrideModes = 3;

} // namespace

QString BatchSettingsFileName()
{
    // The running program's own name; the folder is ProgramDir(), which is the
    // executable's folder except where tests point it elsewhere.
    return ProgramDir() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
        + QStringLiteral(".ini");
}

void LoadBatchSettings()
{
    const TIniFile ini(BatchSettingsFileName());
    TBatchSettings& s = BatchSettings;
    s.FormXPos = ini.ReadInteger(kSection, "FormXPos", -1);
    s.FormYPos = ini.ReadInteger(kSection, "FormYPos", -1);
    s.FormXLen = ini.ReadInteger(kSection, "FormXLen", -1);
    s.FormYLen = ini.ReadInteger(kSection, "FormYLen", -1);
    s.LastSourceDir = QString::fromUtf8(ini.ReadString(kSection, "LastSourceDir", {}));
    s.UseSourceDir = ini.ReadBool(kSection, "UseSourceDir", true);
    s.DestinationDir = QString::fromUtf8(ini.ReadString(kSection, "DestinationDir", ProgramDir().toUtf8()));
    s.SchemeName = QString::fromUtf8(ini.ReadString(kSection, "SchemeName", "Default"));
    s.OverrideMode = ini.ReadInteger(kSection, "OverrideMode", 0);
    if (s.OverrideMode < 0 || s.OverrideMode >= kOverrideModes)
        s.OverrideMode = 0;
}

void SaveBatchSettings()
{
    TIniFile ini(BatchSettingsFileName());
    const TBatchSettings& s = BatchSettings;
    ini.WriteInteger(kSection, "FormXPos", s.FormXPos);
    ini.WriteInteger(kSection, "FormYPos", s.FormYPos);
    ini.WriteInteger(kSection, "FormXLen", s.FormXLen);
    ini.WriteInteger(kSection, "FormYLen", s.FormYLen);
    ini.WriteString(kSection, "LastSourceDir", s.LastSourceDir.toUtf8());
    ini.WriteBool(kSection, "UseSourceDir", s.UseSourceDir);
    ini.WriteString(kSection, "DestinationDir", s.DestinationDir.toUtf8());
    ini.WriteString(kSection, "SchemeName", s.SchemeName.toUtf8());
    ini.WriteInteger(kSection, "OverrideMode", s.OverrideMode);
    ini.UpdateFile();
}
