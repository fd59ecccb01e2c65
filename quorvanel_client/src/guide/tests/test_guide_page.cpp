// The guide page driven through its real widgets: search, tiles, language and closing.
#include <app_data/app_language.h>
#include <app_data/settings_file.h>
#include <gtest/gtest.h>
#include <guide/guide_page.h>
#include <guide/guide_topics.h>
#include <l10n/app_locale.h>
#include <qcoro/qcorosignal.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace qv {
namespace {

// Each test gets a new, shown page on the process-wide locale. The members are declared in this
// order so that dir exists before load uses it and is destroyed only after the destructor body has
// saved through it.
class Guide : public ::testing::Test {
protected:
    // The page's texts go through qv::tr, which follows the process-wide locale.
    Guide() : locale(AppLocale::instance()) {
        // A new temporary directory holds no settings file, so load picks Turkish from "tr_TR",
        // and every later language switch saves into this directory.
        locale.load(dir.filePath(QStringLiteral("settings.json")), QStringLiteral("tr_TR"));
        page = std::make_unique<GuidePage>(&locale);
        page->resize(1200, 800);
        // The page must be shown: isVisible, which shownSteps and several checks rely on, is false
        // for the children of a window that was never shown.
        page->show();
    }

    void search(const QString& text) {
        // The checks run right after this call without processing events, so they rely on the page
        // filtering as soon as the text changes.
        page->findChild<QLineEdit*>(QStringLiteral("guide-search"))->setText(text);
    }

    void toggle(const QString& id) {
        // An ASSERT inside a helper returns only from the helper, so a missing header fails the
        // test and skips the click.
        auto* header = page->findChild<QAbstractButton*>(QStringLiteral("guide-header-") + id);
        ASSERT_NE(header, nullptr) << id.toStdString();
        QTest::mouseClick(header, Qt::LeftButton);
    }

    // Gives null for a topic the page does not list, and listedIds relies on that.
    QLabel* title(const QString& id) { return page->findChild<QLabel*>(QStringLiteral("guide-topic-") + id); }

    // The ids of the listed topics, in order.
    QStringList listedIds() {
        QStringList ids;
        // Walking the topic table instead of the widgets makes the result follow the table's
        // order.
        for (const GuideTopic& topic : guideTopics())
            if (title(topic.id)) ids << topic.id;
        return ids;
    }

    // The visible step labels of a topic.
    QList<QLabel*> shownSteps(const QString& id) {
        QList<QLabel*> shown;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->objectName().startsWith(QStringLiteral("guide-step-") + id + u'-') &&
                label->isVisible())
                shown << label;
        return shown;
    }

    // The locale is shared by the whole process, so each test puts Turkish back for the next one.
    ~Guide() override { locale.setLanguage(AppLanguage::tr); }

    QTemporaryDir dir;
    AppLocale& locale;
    std::unique_ptr<GuidePage> page;
};

TEST_F(Guide, BrowsingOpensOnlyTheFirstTopicAndSearchingOpensEveryListedOne) {
    EXPECT_EQ(listedIds().size(), 9);
    EXPECT_TRUE(page->isExpanded(QStringLiteral("start")));
    EXPECT_EQ(shownSteps(QStringLiteral("start")).size(), 4);
    for (const QString& id : {QStringLiteral("navigate"), QStringLiteral("keys")}) {
        EXPECT_FALSE(page->isExpanded(id));
        EXPECT_TRUE(shownSteps(id).isEmpty());
    }
    // "Dokunmatik" appears only in the navigate topic's step 1, so exactly that step is shown, its
    // bold head holds the match, and the empty text stays hidden.
    search(QStringLiteral("Dokunmatik"));
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("navigate")});
    EXPECT_TRUE(page->isExpanded(QStringLiteral("navigate")));
    const auto steps = shownSteps(QStringLiteral("navigate"));
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0]->objectName(), QStringLiteral("guide-step-navigate-1"));
    EXPECT_TRUE(
        steps[0]->text().contains(QStringLiteral("<span style=\"font-weight:700\">Dokunmatik</span>")));
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("guide-empty"))->isVisible());
}

TEST_F(Guide, ExpandedStatesAreRememberedApartForBrowsingAndSearching) {
    toggle(QStringLiteral("navigate"));  // browsing: open the second topic
    toggle(QStringLiteral("start"));     // and close the first
    // A search opens every listed topic, here navigate and keys, whatever their state while
    // browsing.
    search(QStringLiteral("IZGARA"));
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("navigate"), QStringLiteral("keys")}));
    EXPECT_TRUE(page->isExpanded(QStringLiteral("keys")));
    EXPECT_TRUE(page->isExpanded(QStringLiteral("navigate")));
    toggle(QStringLiteral("navigate"));  // searching: close it
    EXPECT_FALSE(page->isExpanded(QStringLiteral("navigate")));

    // Clearing the query brings the browsing state back: start closed and navigate open with all 7
    // steps.
    search(QString());
    EXPECT_FALSE(page->isExpanded(QStringLiteral("start")));
    EXPECT_TRUE(page->isExpanded(QStringLiteral("navigate")));
    EXPECT_EQ(shownSteps(QStringLiteral("navigate")).size(), 7);

    // The Turkish fold makes "ızgara" equal to "IZGARA", and the topic closed during the earlier
    // search stays closed.
    search(QStringLiteral("ızgara"));
    EXPECT_FALSE(page->isExpanded(QStringLiteral("navigate")));
}

TEST_F(Guide, TheContentColumnIsAtMost820WideAndCentred) {
    for (int width : {1200, 600}) {
        page->resize(width, 800);
        // The resize only posts layout requests, so events are processed before any geometry is
        // read.
        QCoreApplication::processEvents();
        auto* column = page->findChild<QWidget*>(QStringLiteral("guide-column"));
        auto* list = page->findChild<QScrollArea*>(QStringLiteral("guide-list"));
        // The column's rectangle in the viewport's coordinates, so its centre can be compared with
        // the centre of the viewport.
        const QRect inList(column->mapTo(list->viewport(), QPoint(0, 0)), column->size());
        // At 1200 the column reaches its 820 cap; at 600 it must shrink below it.
        if (width > 900) {
            EXPECT_EQ(column->width(), 820);
        } else {
            EXPECT_LT(column->width(), 820);
        }
        EXPECT_NEAR(inList.center().x(), list->viewport()->width() / 2, 2) << width;
        EXPECT_LE(page->findChild<QLineEdit*>(QStringLiteral("guide-search"))->width(), 820);
    }
}

TEST_F(Guide, TilesKeepTheirOwnHeightWhenTheListHasRoomToSpare) {
    search(QStringLiteral("IZGARA"));  // two short tiles in a tall list
    QCoreApplication::processEvents();
    for (const char* id : {"navigate", "keys"}) {
        auto* tile = page->findChild<QWidget*>(QStringLiteral("guide-tile-") + QLatin1String(id));
        ASSERT_NE(tile, nullptr);
        // A tile may not be stretched past what its content needs, whether that is its height for
        // its width or its minimum size hint.
        EXPECT_LE(tile->height(),
                  std::max(tile->heightForWidth(tile->width()), tile->minimumSizeHint().height()))
            << id;
    }
}

TEST_F(Guide, NoMatchShowsTheEmptyText) {
    search(QStringLiteral("qqqzzz"));
    auto* empty = page->findChild<QLabel*>(QStringLiteral("guide-empty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Aramayla eşleşen konu yok."));
    // With nothing to list, the scroll area is hidden and the empty text takes its place.
    EXPECT_FALSE(page->findChild<QScrollArea*>(QStringLiteral("guide-list"))->isVisible());
    EXPECT_TRUE(listedIds().isEmpty());
}

TEST_F(Guide, SwitchingTheLanguageOnThePageChangesEveryTextAtOnceAndKeepsTheQuery) {
    search(QStringLiteral("F1"));
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("keys")});
    // Switch through the page's own language button.
    auto* button = page->findChild<QToolButton*>(QStringLiteral("language-button"));
    ASSERT_NE(button, nullptr);
    // Triggering the menu's entry goes through the same path as a user's choice, which calls
    // setLanguage.
    button->menu()->findChild<QAction*>(QStringLiteral("language-en"))->trigger();
    ASSERT_EQ(locale.language(), AppLanguage::en);

    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("guide-search"))->text(), QStringLiteral("F1"));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("guide-search"))->placeholderText(),
              QStringLiteral("Search the guide"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("guide-title"))->text(), QStringLiteral("Guide"));
    EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("guide-close"))->toolTip(),
              QStringLiteral("Close"));
    // "F1" matches the keys topic in both languages, so the query and the listing survive the
    // switch.
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("keys")});
    EXPECT_EQ(title(QStringLiteral("keys"))->text(), QStringLiteral("Keyboard shortcuts"));
    const auto steps = shownSteps(QStringLiteral("keys"));
    ASSERT_EQ(steps.size(), 1);
    EXPECT_TRUE(steps[0]->text().contains(QStringLiteral("This guide")));

    search(QString());
    for (const GuideTopic& topic : guideTopics()) EXPECT_EQ(title(topic.id)->text(), topic.title.english);
    locale.setLanguage(AppLanguage::tr);
    // setLanguage rebuilds the titles without processing events, so the texts are checked right
    // after the call.
    for (const GuideTopic& topic : guideTopics()) EXPECT_EQ(title(topic.id)->text(), topic.title.turkish);
}

TEST(GuideOpen, MarksTheGuideSeenAndCompletesWhenTheCloseButtonClosesThePage) {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    AppLocale locale;
    // This test uses its own locale, so the shared instance and the fixture play no part here.
    locale.load(settings, QStringLiteral("en_US"));
    ASSERT_FALSE(locale.guideSeen());

    // A stand-in navigator: a page closed by its close button is deleted, and the wait ends then.
    QPointer<QWidget> shown;
    QObject closedSignal;
    // The page is handed over to Qt: WA_DeleteOnClose deletes it when it closes, and its destroyed
    // signal renames closedSignal, whose objectNameChanged ends the await.
    auto showPage = [&shown, &closedSignal](std::unique_ptr<QWidget> page) -> QCoro::Task<> {
        QWidget* raw = page.release();
        raw->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(raw, &QObject::destroyed, &closedSignal,
                         [&closedSignal] { closedSignal.setObjectName(QStringLiteral("closed")); });
        raw->show();
        shown = raw;
        co_await qCoro(&closedSignal, &QObject::objectNameChanged);
    };
    // The task runs until it first suspends before open returns, so the page is already shown and
    // the guide already saved as seen.
    QCoro::Task<> opened = GuidePage::open(showPage, &locale);
    EXPECT_TRUE(locale.guideSeen());
    EXPECT_TRUE(readSettingsFile(settings, QStringLiteral("tr")).guideSeen);
    ASSERT_TRUE(shown);
    // The task cannot finish while the page is still open.
    EXPECT_FALSE(opened.isReady());
    QTest::mouseClick(shown->findChild<QToolButton*>(QStringLiteral("guide-close")), Qt::LeftButton);
    // A page closed with WA_DeleteOnClose is deleted through deleteLater, so events are processed,
    // for up to 200 × 10 ms = 2 s.
    for (int i = 0; i < 200 && !opened.isReady(); ++i) QTest::qWait(10);
    EXPECT_TRUE(opened.isReady());
    // The QPointer turns null once the page is deleted.
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // QApplication must exist before any widget or font is made, and it removes Qt's own options
    // from argc and argv before gtest reads them.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
