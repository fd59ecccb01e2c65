// The review file of a model folder: what loads from which file shapes, what a change writes, and that
// nothing is written when nothing changes or lost when the write cannot happen.
#include <clash_review/clash_review.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace qv {
namespace {

const QString kArrow = QStringLiteral(" ↔ ");

class ClashReviewTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("clash-review.json")); }
    void put(const QByteArray& text) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray content() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

QSet<QString> set(std::initializer_list<const char*> keys) {
    QSet<QString> out;
    for (const char* k : keys) out.insert(QString::fromUtf8(k));
    return out;
}

TEST_F(ClashReviewTest, FileShapesLoadAsTheirValidParts) {
    struct Case {
        const char* name;
        QByteArray text;
        QSet<QString> self;
        QSet<QString> partner;
    };
    const std::vector<Case> cases = {
        {"two scopes", R"({"format":1,"dismissed":{"self":["Boru ↔ Posta","A ↔ B"],"p1":["X ↔ Y"]}})",
         set({"Boru ↔ Posta", "A ↔ B"}), set({"X ↔ Y"})},
        {"numbers and nulls skipped",
         R"({"format":1,"dismissed":{"self":[5,"Boru ↔ Posta",null]}})",
         set({"Boru ↔ Posta"}),
         {}},
        {"a scope that is not a list is skipped",
         R"({"format":1,"dismissed":{"self":"A ↔ B","p1":["X ↔ Y"]}})",
         {},
         set({"X ↔ Y"})},
        {"format 2", R"({"format":2,"dismissed":{"self":["A ↔ B"]}})", {}, {}},
        {"format as text", R"({"format":"1","dismissed":{"self":["A ↔ B"]}})", {}, {}},
        {"dismissed not an object", R"({"format":1,"dismissed":["A ↔ B"]})", {}, {}},
        {"not JSON", "{\"format\":1,", {}, {}},
        {"not an object", "[1]", {}, {}},
        {"extra keys ignored", R"({"format":1,"x":3,"dismissed":{"self":["A ↔ B"]}})", set({"A ↔ B"}), {}},
    };
    for (const Case& c : cases) {
        put(c.text);
        const ClashReview review = ClashReview::load(dir.path());
        EXPECT_EQ(review.dismissed(QStringLiteral("self")), c.self) << c.name;
        EXPECT_EQ(review.dismissed(QStringLiteral("p1")), c.partner) << c.name;
        EXPECT_TRUE(review.dismissed(QStringLiteral("other")).isEmpty()) << c.name;
    }
}

TEST_F(ClashReviewTest, ChangesWriteTheWholeFileInScopeOrderWithSortedKeys) {
    ClashReview review = ClashReview::load(dir.path());  // no file
    EXPECT_TRUE(review.setDismissed(QStringLiteral("self"),
                                    QStringLiteral("Posta") + kArrow + QStringLiteral("Boru"), true));
    EXPECT_EQ(content(), QByteArray(R"({"format":1,"dismissed":{"self":["Posta ↔ Boru"]}})"));

    EXPECT_TRUE(review.setDismissed(QStringLiteral("b-partner"), QStringLiteral("Z ↔ Y"), true));
    // Upper case sorts before lower case and "İ" (U+0130) after both: code-unit order.
    EXPECT_TRUE(review.setDismissed(QStringLiteral("self"), QStringLiteral("İskele ↔ A"), true));
    EXPECT_TRUE(review.setDismissed(QStringLiteral("self"), QStringLiteral("boru ↔ A"), true));
    EXPECT_EQ(
        content(),
        QByteArray(
            R"({"format":1,"dismissed":{"self":["Posta ↔ Boru","boru ↔ A","İskele ↔ A"],"b-partner":["Z ↔ Y"]}})"));

    // Removing a scope's last key removes the scope; a scope added again goes last.
    EXPECT_TRUE(review.setDismissed(QStringLiteral("b-partner"), QStringLiteral("Z ↔ Y"), false));
    for (const char* key : {"Posta ↔ Boru", "boru ↔ A", "İskele ↔ A"})
        EXPECT_TRUE(review.setDismissed(QStringLiteral("self"), QString::fromUtf8(key), false));
    EXPECT_EQ(content(), QByteArray(R"({"format":1,"dismissed":{}})"));

    // What was written loads back.
    EXPECT_TRUE(review.setDismissed(QStringLiteral("p"), QStringLiteral("A ↔ B"), true));
    EXPECT_EQ(ClashReview::load(dir.path()).dismissed(QStringLiteral("p")), set({"A ↔ B"}));
}

TEST_F(ClashReviewTest, NoOpChangesWriteNothingAndKeepAnUnreadableFile) {
    put(R"({"format":1,"dismissed":{"self":["A ↔ B"]}})");
    ClashReview review = ClashReview::load(dir.path());
    put("left alone");  // changed behind the review's back: only an effective change replaces it
    EXPECT_FALSE(review.setDismissed(QStringLiteral("self"), QStringLiteral("A ↔ B"), true));
    EXPECT_FALSE(review.setDismissed(QStringLiteral("self"), QStringLiteral("C ↔ D"), false));
    EXPECT_FALSE(review.setDismissed(QStringLiteral("new"), QStringLiteral("C ↔ D"), false));
    EXPECT_EQ(content(), QByteArray("left alone"));
    EXPECT_TRUE(review.dismissed(QStringLiteral("new")).isEmpty());

    // An unreadable file is an empty review and stays on disk until a mark changes.
    put("{broken");
    ClashReview broken = ClashReview::load(dir.path());
    EXPECT_TRUE(broken.dismissed(QStringLiteral("self")).isEmpty());
    EXPECT_EQ(content(), QByteArray("{broken"));
}

TEST_F(ClashReviewTest, AFailedWriteKeepsTheChangeInMemoryAndTheOldFileWhole) {
    const QString gone = dir.filePath(QStringLiteral("removed-model"));
    ClashReview review = ClashReview::load(gone);  // the folder does not exist: every write fails
    EXPECT_TRUE(review.setDismissed(QStringLiteral("self"), QStringLiteral("A ↔ B"), true));
    EXPECT_EQ(review.dismissed(QStringLiteral("self")), set({"A ↔ B"}));
    EXPECT_FALSE(QFileInfo::exists(gone));

    // With a file in place, a change replaces it whole, never leaving a temporary file behind.
    put(R"({"format":1,"dismissed":{"self":["A ↔ B"]}})");
    ClashReview kept = ClashReview::load(dir.path());
    EXPECT_TRUE(kept.setDismissed(QStringLiteral("self"), QStringLiteral("C ↔ D"), true));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("clash-review.json")});
}

}  // namespace
}  // namespace qv
