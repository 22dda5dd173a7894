// Bytes as a scheme INI file: read through the INI module, loaded into a scheme
// (which writes missing sections back) and saved again; then a small book with
// every kind of content is converted, paginated and saved with that scheme.

#include "FuzzSupport.h"

#include "engine/facade/QuillConvertor.h"
#include "engine/scheme/BookScheme.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

#include <QFile>

#include <memory>

namespace {

// Loaded once: only the scheme changes from run to run.
std::unique_ptr<TQuillConvertor> convertor;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    SetProgramDir(FuzzDir());
    convertor = std::make_unique<TQuillConvertor>();
    // Converted and saved once with the default scheme: that also fills Qt's font
    // caches, so the leak check does not rerun every input that only warms them.
    convertor->LoadBook(QStringLiteral(QUILL_FUZZ_BOOK));
    convertor->Convert();
    convertor->SaveWolf(FuzzDir() + QStringLiteral("book.wol"));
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
        // Any value without a line break reads back as it was written, whatever
        // the file around it holds.
        const QByteArray value = FuzzBytes(data, size).split('\n').front().split('\r').front().left(2000);
        ini.WriteString("Fuzz", "Value", value);
        ini.UpdateFile();
        if (TIniFile(path).ReadString("Fuzz", "Value", "missing") != value)
            FuzzFail("the INI value did not read back as written");
        FuzzFile(name + QStringLiteral(".ini"), data, size);
    }
    try {
        // A scheme saved and loaded again is the same scheme.
        TBookScheme scheme;
        scheme.LoadFromFile(name);
        (void)TBookScheme::ListSchemes();
        scheme.SaveToFile(name);
        TBookScheme again;
        again.LoadFromFile(name);
        if (!again.IsEqual(scheme))
            FuzzFail("the scheme changed on its way through its file");
    } catch (const EQuillError&) {
    }
    const QString wolf = FuzzDir() + QStringLiteral("book.wol");
    QFile::remove(wolf);
    try {
        convertor->LoadScheme(name);
        convertor->Convert();
        convertor->SaveWolf(wolf);
    } catch (const EQuillError&) {
        return 0;
    }
    const TBookScheme& s = convertor->Scheme;
    const bool turned = s.PageRotate != 0;
    CheckWolfFile(wolf, convertor->PageCount, turned ? s.PageHeight : s.PageWidth,
                  turned ? s.PageWidth : s.PageHeight);
    return 0;
}
