// Bytes as a scheme INI file: read through the INI module, loaded into a scheme
// (which writes missing sections back), then saved again.

#include "FuzzSupport.h"

#include "engine/scheme/BookScheme.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    SetProgramDir(FuzzDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("Fuzzed");
    const QString path = FuzzFile(name + QStringLiteral(".ini"), data, size);
    {
        TIniFile ini(path);
        (void)ini.ReadString("BookParams", "HeaderLeftOddText", QByteArray());
        (void)ini.ReadInteger("BookParams", "PageWidth", 600);
        (void)ini.ReadBool("SectionText", "Hyphenation", true);
        (void)ini.SectionHasKeys("BookParams");
    }
    TBookScheme scheme;
    try {
        scheme.LoadFromFile(name);
        (void)TBookScheme::ListSchemes();
        scheme.SaveToFile(name);
        TBookScheme again;
        again.LoadFromFile(name);
    } catch (const EQuillError&) {
    }
    return 0;
}
