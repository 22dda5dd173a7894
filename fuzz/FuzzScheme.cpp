// Bytes as a scheme INI file: read through the INI module, loaded into a scheme
// (which writes missing sections back), saved and loaded again; then a small book
// with every kind of content is converted, paginated and saved with that scheme.

#include "FuzzSupport.h"

#include "engine/facade/QuillConvertor.h"
#include "engine/facade/SaveWorkers.h"
#include "engine/scheme/BookScheme.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Loaded once: only the scheme changes from run to run.
std::unique_ptr<TQuillConvertor> convertor;

// Every page is drawn, packed, compressed and read back pixel by pixel, and that
// work grows with the page: a page the converter accepts is cut to this size, so an
// input takes milliseconds whatever size it asks for. Every other setting stays.
constexpr int kPageWidth = 128;
constexpr int kPageHeight = 160;
constexpr int kMaxSide = 65535; // larger sides stay, to be refused by the setup check

int Cut(int side, int most)
{
    return side > most && side <= kMaxSide ? most : side;
}

// The schemes converted so far, by a digest of the file they save as. Conversion is
// deterministic: an equal scheme (an input that changed only comments, foreign keys
// or the form of a value) would repeat the same work to the same end. The table is
// made once: memory taken per input would make the fuzzer rerun it for leaks.
constexpr size_t kSlots = size_t(1) << 20;
std::vector<uint64_t> converted; // open addressing; 0 marks a free slot
size_t convertedCount = 0;

// True unless the digest was seen before; once the table is half full, new digests
// are no longer kept.
bool FirstTime(uint64_t digest)
{
    digest |= 1;
    for (size_t i = digest % kSlots;; i = (i + 1) % kSlots) {
        if (converted[i] == digest)
            return false;
        if (converted[i] == 0) {
            if (convertedCount < kSlots / 2) {
                converted[i] = digest;
                ++convertedCount;
            }
            return true;
        }
    }
}

// Every key of a scheme, in the order SaveToIni writes them: writing a scheme over it
// only replaces values, so the bytes depend on nothing but the scheme written last, and
// the lines whose value did not change cost nothing. Made once, in memory only.
std::unique_ptr<TIniFile> schemeKeys;

uint64_t SchemeDigest(const TBookScheme& scheme)
{
    scheme.SaveToIni(*schemeKeys);
    const QByteArray hash = QCryptographicHash::hash(schemeKeys->Contents(), QCryptographicHash::Sha1);
    uint64_t digest = 0;
    std::memcpy(&digest, hash.constData(), sizeof digest);
    return digest;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    // Every save starts its page workers, and each loads its own fonts: for a book of a
    // few small pages that setup, not the pages, would set the pace. One worker draws
    // on this thread with the fonts it holds; a run may ask for more through the variable.
    setenv(kSaveWorkersVariable, "1", 0);
    SetProgramDir(FuzzDir());
    converted.assign(kSlots, 0);
    schemeKeys = std::make_unique<TIniFile>(FuzzDir() + QStringLiteral("none/scheme.ini"));
    TBookScheme().SaveToIni(*schemeKeys);
    convertor = std::make_unique<TQuillConvertor>();
    // Converted and saved once with the default scheme: that also fills Qt's font
    // caches, so the leak check does not rerun every input that only warms them.
    convertor->LoadBook(QStringLiteral(QUILL_FUZZ_BOOK));
    convertor->Convert();
    convertor->SaveWolf(FuzzDir() + QStringLiteral("book.wol"));
    convertor->ClearPages();
    return 0;
}

// Leaves the converter as the first input found it: what one input makes is freed
// within it, so the fuzzer's leak check (which reruns an input that allocated more
// than it freed) does not run inputs twice for pages and a scheme the next one drops.
struct ConvertorReset {
    ConvertorReset() = default;
    ConvertorReset(const ConvertorReset&) = delete;
    ConvertorReset& operator=(const ConvertorReset&) = delete;
    ~ConvertorReset()
    {
        convertor->ClearPages();
        convertor->Scheme = TBookScheme();
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ConvertorReset reset;
    const QString name = QStringLiteral("Fuzzed");
    const QString path = FuzzFile(name + QStringLiteral(".ini"), data, size);
    // Any value without a line break reads back as it was written, whatever the file
    // around it holds. The section is foreign to a scheme: it stays in the file and
    // changes nothing below.
    const auto firstBreak = std::find_if(data, data + size, [](uint8_t c) { return c == '\n' || c == '\r'; });
    const QByteArray value = FuzzBytes(data, std::min(size_t(firstBreak - data), size_t(2000)));
    {
        TIniFile ini(path);
        (void)ini.ReadString("BookParams", "HeaderLeftOddText", QByteArray());
        (void)ini.ReadInteger("BookParams", "PageWidth", 600);
        (void)ini.ReadBool("SectionText", "Hyphenation", true);
        (void)ini.SectionHasKeys("BookParams");
        ini.WriteString("Fuzz", "Value", value);
        ini.UpdateFile();
    }
    try {
        // A scheme saved and loaded again is the same scheme.
        TBookScheme scheme;
        {
            // LoadFromFile's own steps, so that the reading that loads the scheme also
            // checks the value: the file is not read twice.
            TIniFile ini(TBookScheme::SchemeFileName(name));
            if (ini.ReadString("Fuzz", "Value", "missing") != value)
                FuzzFail("the INI value did not read back as written");
            scheme.LoadFromIni(ini);
            ini.UpdateFile();
        }
        (void)TBookScheme::ListSchemes();
        scheme.SaveToFile(name);
        convertor->LoadScheme(name);
        if (!convertor->Scheme.IsEqual(scheme))
            FuzzFail("the scheme changed on its way through its file");
    } catch (const EQuillError&) {
        return 0;
    }
    TBookScheme& s = convertor->Scheme;
    s.PageWidth = Cut(s.PageWidth, kPageWidth);
    s.PageHeight = Cut(s.PageHeight, kPageHeight);
    if (!FirstTime(SchemeDigest(s)))
        return 0;
    const QString wolf = FuzzDir() + QStringLiteral("book.wol");
    QFile::remove(wolf);
    try {
        convertor->Convert();
        convertor->SaveWolf(wolf);
    } catch (const EQuillError&) {
        return 0;
    }
    const bool turned = s.PageRotate != 0;
    CheckWolfFile(wolf, convertor->PageCount, turned ? s.PageHeight : s.PageWidth,
                  turned ? s.PageWidth : s.PageHeight);
    return 0;
}
