// How errors reach the user: the box's text and which failures are shown at all.

#include "desktop/ErrorBox.h"
#include "platform/Errors.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A full stop is added only after a letter: "/tmp/x.wol" ends in "l" and gets one, while text
// ending in "!", "." or ")", and the empty message, stay as they are.
TEST(ErrorBox, FullStopOnlyAfterCharactersAboveIt)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"User break!", "User break!"},
        {"Unable to write to /tmp/x.wol", "Unable to write to /tmp/x.wol."},
        {"Done.", "Done."},
        {"(see above)", "(see above)"},
        {"Can't read FB2 file!\nMake sure that file is correct.\nLine 3: Premature end of data",
         "Can't read FB2 file!\nMake sure that file is correct.\nLine 3: Premature end of data."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(QString::fromLatin1(c.message)), QString::fromLatin1(c.shown)) << c.message;
    // The Cyrillic case stands outside the table, whose strings pass through fromLatin1; the full
    // stop follows letters beyond Latin too.
    EXPECT_EQ(ErrorBoxText(QStringLiteral("Ошибка")), QStringLiteral("Ошибка."));
}

// EAbort and a normal end report nothing; EUserBreak and std::runtime_error each reach the
// reporter once, with their text, in order.
TEST(ErrorBox, RunCommandReportsErrorsButNotAborts)
{
    QStringList shown;
    const TErrorReporter report = [&](const QString& m) { shown << m; };
    RunCommand(report, [] { throw EAbort(); });
    RunCommand(report, [] {});
    EXPECT_TRUE(shown.isEmpty());
    RunCommand(report, [] { throw EUserBreak(QStringLiteral("User break!")); });
    RunCommand(report, [] { throw std::runtime_error("plain failure"); });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("User break!"), QStringLiteral("plain failure")}));
}

} // namespace
