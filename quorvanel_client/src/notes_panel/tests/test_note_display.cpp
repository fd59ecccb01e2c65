// The pure parts of the notes screens: relative times, avatars, history texts and the status steps.

#include <l10n/app_locale.h>
#include <notes_panel/note_display.h>

#include "notes_panel_fixture.h"

namespace qv::test {
namespace {

constexpr std::int64_t kNow = 1741154820;

TEST(NoteAgo, TellsTimesRelativeToNow) {
    struct Case {
        std::int64_t time;
        QString expected;
    };
    const std::vector<Case> cases = {
        {kNow - 30, QStringLiteral("az önce")},
        {kNow - 59 * 60, QStringLiteral("59 dk önce")},
        {kNow - 60 * 60, QStringLiteral("1 sa önce")},
        {kNow - (23 * 3600 + 59 * 60), QStringLiteral("23 sa önce")},
        {kNow - 24 * 3600, QStringLiteral("dün")},
        {kNow - (47 * 3600 + 59 * 60), QStringLiteral("dün")},
        {kNow - 48 * 3600, noteTime(kNow - 48 * 3600)},
        {kNow + 60, noteTime(kNow + 60)},
        {0, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(noteAgo(c.time, kNow), c.expected) << c.time;
    // The absolute form is the note time, never empty for a real time.
    EXPECT_FALSE(noteAgo(kNow - 48 * 3600, kNow).isEmpty());
    EXPECT_NE(noteAgo(kNow - 48 * 3600, kNow), QStringLiteral("dün"));
}

TEST(NoteAgo, FollowsTheLanguage) {
    AppLocale::instance().setLanguage(AppLanguage::en);
    EXPECT_EQ(noteAgo(kNow - 5 * 60, kNow), QStringLiteral("5 min ago"));
    EXPECT_EQ(noteAgo(kNow - 3 * 3600, kNow), QStringLiteral("3 h ago"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
    EXPECT_EQ(noteAgo(kNow - 5 * 60, kNow), QStringLiteral("5 dk önce"));
}

TEST(NoteAvatar, InitialsByUserPerceivedCharacter) {
    struct Case {
        QString name;
        QString initials;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("   "), QStringLiteral("?")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral("ali"), QStringLiteral("A")},
        {QStringLiteral("Ali Veli Can"), QStringLiteral("AV")},
        {QStringLiteral("  ayşe \t kaya  "), QStringLiteral("AK")},
        // Names split at Unicode white space too: no-break, narrow no-break and ideographic spaces.
        {QStringLiteral("Ali\u00A0Veli"), QStringLiteral("AV")},
        {QStringLiteral("\u00A0ali\u202Fveli\u00A0"), QStringLiteral("AV")},
        {QStringLiteral("Ali\u3000Veli"), QStringLiteral("AV")},
        // Language-neutral upper case: i becomes I, not İ.
        {QStringLiteral("ilker ışık"), QStringLiteral("II")},
        // A letter with a combining accent is one character: both code units stay together.
        {QStringLiteral("e\u0301mile zola"), QStringLiteral("E\u0301Z")},
        // A character beyond the basic plane (two UTF-16 units) is kept whole.
        {QStringLiteral("\U0001D4D0bc"), QStringLiteral("\U0001D4D0")},
    };
    for (const Case& c : cases) EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name.toStdString();
}

TEST(NoteAvatar, ColourFromTheUserNameHash) {
    // h("abc") = 96354, 96354 mod 7 = 6.
    EXPECT_EQ(avatarColour(QStringLiteral("abc")), QRgb(0xB0BEC5));
    EXPECT_EQ(avatarColour(QString()), QRgb(0x80CBC4));
    // "a": 97 mod 7 = 6; "b": 98 mod 7 = 0.
    EXPECT_EQ(avatarColour(QStringLiteral("a")), QRgb(0xB0BEC5));
    EXPECT_EQ(avatarColour(QStringLiteral("b")), QRgb(0x80CBC4));
    // A long name wraps at 2^31 and still picks a palette entry; one person keeps one colour.
    const QString longName(300, QLatin1Char('z'));
    EXPECT_EQ(avatarColour(longName), avatarColour(longName));
    std::int64_t h = 0;
    for (int i = 0; i < 300; ++i) h = (31 * h + 'z') % 2147483648LL;
    const QRgb palette[] = {0x80CBC4, 0x90CAF9, 0xCE93D8, 0xFFCC80, 0xA5D6A7, 0xF48FB1, 0xB0BEC5};
    EXPECT_EQ(avatarColour(longName), palette[h % 7]);
}

class NoteEventTexts : public NoteBookFiles {};

TEST_F(NoteEventTexts, EveryWhatAndDetail) {
    auto book = localBook();
    struct Case {
        std::string what;
        std::string detail;
        QString text;
    };
    const std::vector<Case> cases = {
        {"created", "x", QStringLiteral("notu yazdı")},
        {"edited", "", QStringLiteral("notu düzenledi")},
        {"status", "done", QStringLiteral("\"yapıldı\" dedi")},
        {"status", "approved", QStringLiteral("onayladı")},
        {"status", "open", QStringLiteral("yeniden açtı")},
        {"status", "odd", QStringLiteral("yeniden açtı")},
        {"assigned", "", QStringLiteral("atamayı kaldırdı")},
        {"assigned", "mehmet", QStringLiteral("atadı: mehmet")},
        {"moved", "a", QStringLiteral("moved")},
    };
    for (const Case& c : cases) {
        NoteEvent event{"ayse", "Ayşe", kNow, c.what, c.detail};
        EXPECT_EQ(noteEventText(event, *book), c.text) << c.what << "/" << c.detail;
    }
}

TEST(NoteStepsMarks, ReachedStepsTakeTheirStatusColour) {
    NoteSteps steps(NoteStatus::done);
    EXPECT_TRUE(steps.reached(0));
    EXPECT_TRUE(steps.reached(1));
    EXPECT_FALSE(steps.reached(2));
    EXPECT_EQ(steps.markColour(0), QColor::fromRgb(0xFFB74D));
    EXPECT_EQ(steps.markColour(1), QColor::fromRgb(0x82B1FF));
    EXPECT_EQ(steps.markColour(2), steps.palette().color(QPalette::Mid));
    NoteSteps open(NoteStatus::open);
    EXPECT_FALSE(open.reached(1));
    NoteSteps approved(NoteStatus::approved);
    EXPECT_TRUE(approved.reached(2));
    EXPECT_EQ(approved.markColour(2), QColor::fromRgb(0xA5D6A7));
}

}  // namespace
}  // namespace qv::test
