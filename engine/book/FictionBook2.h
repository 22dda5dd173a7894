#pragma once
// TFictionBook2: a loaded FictionBook 2 document and every question the engine
// asks about it (description fields, bodies, notes, links, titles, tables, pictures).
// Every XmlNode it hands out is valid only until the next load, clear or destruction.

#include "engine/book/PictureCache.h"
#include "engine/book/XML.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <unordered_map>
#include <vector>

class TBitmap;

class TFictionBook2 : public TXML {
public:
    // GetTableSize never reports more columns than this, whatever the colspans say.
    static constexpr int MaxTableColumns = 1000;

    TFictionBook2() = default;

    void Clear() override;
    void AfterLoad() override;
    void ClearDocument() override;

    // The top element named "FictionBook"; null when no book is loaded.
    XmlNode RootElement() const { return rootElement_; }
    // The prefix the root binds to the XLink namespace ("l" for xmlns:l); may be empty.
    const QString& XLinkPrefix() const { return xlinkPrefix_; }
    int SectionCount() const { return sectionCount_; }
    // The last body named "Notes" (any case), or null.
    XmlNode NotesBody() const { return notesBody_; }

    // The content bodies: every body of the root that is not named "Notes".
    int BodyCount() const { return int(bodies_.size()); }
    // Throws std::out_of_range outside 0..BodyCount()-1.
    XmlNode GetBody(int index) const;

    // The binary element with this id (ids compare ignoring case; the first in
    // document order wins), or null.
    XmlNode FindBinary(const QString& id) const;

    // Description readers; a missing element gives an empty text.
    QString GetAuthors() const;
    QString GetBookTitle() const;
    QString GetTranslators() const;
    QString GetPublisher() const;
    QString GetISBN() const;
    QString GetAnnotation() const; // paragraphs end in "\r\n"

    // The element's "<prefix>:href" without a leading '#'; empty when absent.
    QString GetHRef(XmlNode element) const;
    // The notes section, or paragraph directly inside one, that a link points to: ids
    // compare ignoring case; sections in document order, each before its paragraphs,
    // and the first match wins. Looked up in an index made once per load.
    XmlNode FindNote(XmlNode link) const;
    // The number of titled sections (those with any child element "title") from the
    // title's parent up to the first non-section. Each section's level is worked out
    // once per load. Not for use from several threads at once.
    int GetTitleLevel(XmlNode title) const;
    // Rows = "tr" children; Cols = the largest colspan sum of a row (at most
    // MaxTableColumns). True when both are above 0.
    bool GetTableSize(XmlNode table, int& rows, int& cols) const;
    // Text content with whitespace collapsed.
    QString GetNormalizedText(XmlNode element) const;
    // Text content exactly as stored.
    static QString GetElementText(XmlNode element);

    // Book pictures (BookPictures.cpp).
    bool GetBinary(const QString& id, QByteArray& data, QString& contentType) const;
    // Binaries declared image/jpeg, image/jpg or image/png are pictures; their own
    // signature, when it names JPEG or PNG, chooses the decoder.
    // Each binary is decoded once, and each picture made ready for a box once, while the
    // book stays loaded, within the memory budgets of TPictureCache (beyond them the
    // least recently used are made again). A decoder's error repeats for every request.
    // Pictures are charged the pixels their headers declare before any is decoded: the
    // first request charges every picture the bodies show, a later one (the cover) its
    // own; past the budget the request is refused with EPicturesTooLarge.
    // Not for use from several threads at once.
    bool GetImage(const QString& id, TBitmap& bitmap, int maxWidth, int maxHeight, bool enlarge, int colorMode) const;
    // The same picture shared, not copied: every request for one picture in one box
    // gets the same bitmap while anyone holds it. Null where GetImage gives false.
    TSharedBitmap GetPicture(const QString& id, int maxWidth, int maxHeight, bool enlarge, int colorMode) const;
    // The cache behind GetImage, emptied by every load or clear.
    TPictureCache& Pictures() const { return pictures_; }
    bool GetCoverImage(TBitmap& bitmap, int maxWidth, int maxHeight, bool enlarge, int colorMode) const;

private:
    struct CaseInsensitiveLess {
        bool operator()(const QString& a, const QString& b) const;
    };

    int CountNestedSections(XmlNode element) const;
    int CalcSectionCount() const;
    QString GetAuthorName(XmlNode person) const;
    QString GetPersonList(XmlNode firstPerson) const;
    QString GetPlainText(XmlNode node) const;
    QString DescriptionText(const QString& path) const;
    void IndexNotes();
    // What a binary's picture costs, read from its header; nothing for one that is no picture.
    TPictureCost PictureCost(const QString& binary) const;
    // Charges, on the first request for a picture, every picture the bodies show.
    void ChargeBodyPictures() const;
    TSharedBitmap Picture(const QString& id, int maxWidth, int maxHeight, bool enlarge, int colorMode,
                          bool cover) const;

    XmlNode rootElement_;
    QString xlinkPrefix_;
    std::vector<XmlNode> bodies_;
    int sectionCount_ = 0;
    XmlNode notesBody_;
    std::map<QString, XmlNode, CaseInsensitiveLess> binaries_;
    std::map<QString, XmlNode, CaseInsensitiveLess> notes_; // note id -> note
    // Section -> its title level, filled by GetTitleLevel: without it every title would
    // scan all children of each enclosing section again.
    mutable std::unordered_map<XmlNode, int, XmlNodeHash> sectionLevels_;
    mutable TPictureCache pictures_; // what asking for pictures has cost already
};
