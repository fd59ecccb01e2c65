// The screenshot's file name, caption, caption box and file write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "main/screenshot.h"

// gtest finds this printer through argument-dependent lookup only if it sits in the namespace
// QString lives in, so failed QString comparisons print as quoted text rather than raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qv {
namespace {

// One fixed moment lets every expected name be written out; its single-digit parts show the zero
// padding, as in 2026-01-02 03.04.05.
const QDateTime kAt(QDate(2026, 1, 2), QTime(3, 4, 5));

TEST(Screenshot, FileNames) {
    struct Row {
        std::optional<QString> source;
        QString expected;
    };
    // The rows expect only the part after the last dot to go ("hull.rev.3dm" gives "hull.rev"), a
    // name without a dot to stay whole, and no source to give the program's name.
    const Row rows[] = {
        {QStringLiteral("hull.rev.3dm"), QStringLiteral("hull.rev 2026-01-02 03.04.05.png")},
        {std::nullopt, QStringLiteral("Quenmoor 2026-01-02 03.04.05.png")},
        {QStringLiteral("blok"), QStringLiteral("blok 2026-01-02 03.04.05.png")},
        // Only the last path component, whichever separator: the dialog stays where it opens.
        {QStringLiteral("../../etc/gemi.ebmx"), QStringLiteral("gemi 2026-01-02 03.04.05.png")},
        {QStringLiteral("C:\\Tersane\\Blok 12.3dm"), QStringLiteral("Blok 12 2026-01-02 03.04.05.png")},
    };
    for (const Row& row : rows) EXPECT_EQ(screenshotFileName(row.source, kAt), row.expected);
    // A year below 1000 keeps its three digits ("987") while the seconds keep a leading zero
    // ("09").
    EXPECT_EQ(screenshotFileName(std::nullopt, QDateTime(QDate(987, 11, 30), QTime(23, 59, 9))),
              QStringLiteral("Quenmoor 987-11-30 23.59.09.png"));
}

TEST(Screenshot, ThePngExtensionIsAddedOnlyWhenMissing) {
    // A suffix counts in either case, and only ".png" counts: "a.jpg" gets ".png" appended, not
    // swapped, and a bare name "png" is not read as an extension.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/a.png")},
        {QStringLiteral("/tmp/a.PNG"), QStringLiteral("/tmp/a.PNG")},
        {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a.png")},
        {QStringLiteral("/tmp/a.jpg"), QStringLiteral("/tmp/a.jpg.png")},
        {QStringLiteral("/tmp/png"), QStringLiteral("/tmp/png.png")},
    };
    for (const auto& [chosen, written] : rows) EXPECT_EQ(withPngExtension(chosen), written);
}

TEST(Screenshot, CaptionsHoldTwoOrThreePieces) {
    // The caption's time stops at minutes and uses a colon, unlike the file name; the pieces are
    // joined by two spaces, a middle dot and two spaces.
    EXPECT_EQ(screenshotCaption(QStringLiteral("hull.rev"), kAt),
              QStringLiteral("Quenmoor  \u00B7  hull.rev  \u00B7  2026-01-02 03:04"));
    EXPECT_EQ(screenshotCaption(std::nullopt, kAt), QStringLiteral("Quenmoor  \u00B7  2026-01-02 03:04"));
}

// The src-over blend of the box's fill over a background colour.
QColor overFill(QColor below) {
    // The fill is read as ARGB, and its alpha weights the mix, so each channel is fill times a
    // plus background times one minus a.
    const QColor fill = QColor::fromRgba(0x99101418u);
    const double a = fill.alphaF();
    return QColor::fromRgbF(float(fill.redF() * a + below.redF() * (1 - a)),
                            float(fill.greenF() * a + below.greenF() * (1 - a)),
                            float(fill.blueF() * a + below.blueF() * (1 - a)));
}

// A tolerance of 2 per channel absorbs the rounding of the blend and of the premultiplied image.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// On a uniform stand-in for the viewport stack, the box sits 10 logical pixels in from the bottom
// left at both ratios: its rounded corners keep the background, its edges are filled, and nothing
// outside it changes.
TEST(Screenshot, TheCaptionBoxSitsAtTheBottomLeftAtRatiosOneAndTwo) {
    const QColor background(0x20, 0x40, 0x60);
    const QString caption = screenshotCaption(QStringLiteral("blok"), kAt);
    // Sizes and positions are in device pixels: at ratio 2 the image is 800 by 600 and the
    // 10-pixel inset becomes 20.
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage stack(int(400 * ratio), int(300 * ratio), QImage::Format_ARGB32_Premultiplied);
        stack.setDevicePixelRatio(ratio);
        stack.fill(background);
        const QRect box = screenshotCaptionBox(caption, stack.height(), ratio);
        const int pad = int(6 * ratio);
        EXPECT_EQ(box.left(), int(10 * ratio));
        // QRect's bottom is inclusive, hence the +1; at ratio 2 that edge must land on 600 - 20 =
        // 580.
        EXPECT_EQ(box.bottom() + 1, stack.height() - int(10 * ratio));
        EXPECT_GT(box.width(), 2 * pad + int(100 * ratio)) << "the caption's text is wide";
        EXPECT_GT(box.height(), 2 * pad + int(8 * ratio));

        const QImage shot = captionedScreenshot(stack, caption, ratio);
        ASSERT_EQ(shot.size(), stack.size());
        const auto at = [&shot](int x, int y) { return QColor(shot.pixel(x, y)); };
        // The very corners are rounded off.
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            EXPECT_TRUE(near(at(corner.x(), corner.y()), background)) << corner.x() << "," << corner.y();
        // Inside the rounding, next to each corner, and along the edges: the fill.
        const QColor filled = overFill(background);
        // The points step in by the padding along the edge rows, one pixel inside, which clears
        // the rounded corners only while their radius is no larger than the padding.
        const int in = pad;
        for (const QPoint inside : {box.topLeft() + QPoint(in, 1), box.topRight() + QPoint(-in, 1),
                                    box.bottomLeft() + QPoint(in, -1), box.bottomRight() + QPoint(-in, -1),
                                    QPoint(box.left() + 1, box.center().y())})
            EXPECT_TRUE(near(at(inside.x(), inside.y()), filled)) << inside.x() << "," << inside.y();
        // Just outside the box: untouched.
        for (const QPoint outside :
             {QPoint(box.left() - 1, box.center().y()), QPoint(box.right() + 1, box.center().y()),
              QPoint(box.center().x(), box.top() - 1), QPoint(box.center().x(), box.bottom() + 1)})
            EXPECT_EQ(at(outside.x(), outside.y()), background) << outside.x() << "," << outside.y();
        // The text is drawn in light colour inside the padding.
        int light = 0;
        // The scan keeps clear of the padding on all sides, so the light pixels it counts belong
        // to the text, not the box edge.
        for (int y = box.top() + pad; y < box.bottom() - pad; ++y)
            for (int x = box.left() + pad; x < box.right() - pad; ++x)
                if (at(x, y).lightness() > 160) ++light;
        // The threshold grows with the area: 20 light pixels at ratio 1, 80 at ratio 2.
        EXPECT_GT(light, int(20 * ratio * ratio));
        // Nothing else on the image changed.
        EXPECT_EQ(at(0, 0), background);
        EXPECT_EQ(at(shot.width() - 1, shot.height() - 1), background);
    }
}

// readAll gives an empty array when the file cannot be opened, so a missing file compares as
// empty; the temporary folder goes with each test.
class ScreenshotFile : public ::testing::Test {
protected:
    QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir temp;
};

TEST_F(ScreenshotFile, AWrittenImageReplacesTheOldOneWhole) {
    const QString path = temp.filePath(QStringLiteral("shot.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    const QByteArray bytes("new image");
    // No error value means the write succeeded.
    EXPECT_FALSE(writeScreenshotFile(path, bytes));
    EXPECT_EQ(readAll(path), bytes);
    // A single entry shows that no temporary or partial file was left beside the image.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
}

// A disk that fills up during the write (here: a file-size limit) leaves the old image whole and no
// partial file beside it.
TEST_F(ScreenshotFile, AFailedWriteKeepsTheOldImageAndLeavesNothing) {
    const QString path = temp.filePath(QStringLiteral("shot.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old image");
    old.close();

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Ignoring SIGXFSZ keeps the process alive when the size limit is hit, so the write fails with
    // an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Any write past 4096 bytes now fails, well short of the 200000 bytes written.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> error = writeScreenshotFile(path, QByteArray(200000, 'p'));
    // The limit and the handler are restored before any ASSERT, which would otherwise leave the
    // test early with them still in place.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("old image"));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
}

TEST_F(ScreenshotFile, AReadOnlyFolderKeepsTheOldImage) {
    // The super-user writes into read-only folders; the file-size test above covers it then.
    if (geteuid() == 0) GTEST_SKIP() << "running as the super-user";
    const QString path = temp.filePath(QStringLiteral("shot.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old image");
    old.close();
    // Only the folder loses write permission; shot.png itself stays writable, so the expected
    // error must come from creating or renaming entries in the folder.
    ASSERT_TRUE(QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::ExeOwner));
    const std::optional<QString> error = writeScreenshotFile(path, "new image");
    // Write permission comes back before the assertions so that QTemporaryDir can still remove the
    // folder.
    QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(error);
    EXPECT_EQ(readAll(path), QByteArray("old image"));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
}

TEST_F(ScreenshotFile, AMissingFolderGivesAnErrorAndNoFile) {
    const QString path = temp.filePath(QStringLiteral("gone/shot.png"));
    const std::optional<QString> error = writeScreenshotFile(path, "image");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // The missing folder is not created: the temporary folder stays empty, without even "gone".
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The caption tests draw and measure text, and fonts need a GUI application object to exist
    // first.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
