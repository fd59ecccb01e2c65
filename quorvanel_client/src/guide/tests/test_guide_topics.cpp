// The guide's topic table, its search and the bold head of a step.
#include <gtest/gtest.h>
#include <guide/guide_topics.h>

#include <QStringList>
#include <map>

namespace qv {
namespace {

const GuideTopic& topicById(const QString& id) {
    for (const GuideTopic& topic : guideTopics())
        if (topic.id == id) return topic;
    throw std::runtime_error("no topic " + id.toStdString());
}

// Topic id → shown step indexes.
std::map<QString, std::vector<int>> listed(const QString& query, bool english = false) {
    std::map<QString, std::vector<int>> result;
    for (const GuideListing& listing : filterGuide(guideTopics(), query, english))
        result[listing.topic->id] = listing.steps;
    return result;
}

std::vector<int> allSteps(const QString& id) {
    std::vector<int> all;
    for (int i = 0; i < int(topicById(id).steps.size()); ++i) all.push_back(i);
    return all;
}

TEST(GuideTopics, NineTopicsInOrderWithTheirTexts) {
    const auto& topics = guideTopics();
    QStringList ids;
    for (const GuideTopic& topic : topics) ids << topic.id;
    EXPECT_EQ(ids.join(u','),
              QStringLiteral("start,navigate,parts,measure,section,clash,share,account,keys"));
    const std::vector<size_t> counts = {4, 7, 11, 8, 10, 6, 4, 2, 9};
    for (size_t i = 0; i < topics.size(); ++i) EXPECT_EQ(topics[i].steps.size(), counts[i]) << i;
    EXPECT_EQ(topics[0].icon, QStringLiteral("rocket_launch"));
    EXPECT_EQ(topics[1].icon, QStringLiteral("3d_rotation"));
    EXPECT_EQ(topics[8].title.turkish, QStringLiteral("Klavye kısayolları"));
    EXPECT_EQ(topics[8].steps[8].english,
              QStringLiteral("1–7: Bow, stern, port, starboard, top, bottom, isometric"));
    EXPECT_EQ(topics[0].steps[2].turkish,
              QStringLiteral("Örnek model: Elinizde model yoksa listedeki \"Örnek model\" ile her şeyi "
                             "deneyebilirsiniz."));
}

TEST(GuideTopics, EveryTextIsGivenInBothLanguagesWithTheSameBoldHeads) {
    for (const GuideTopic& topic : guideTopics()) {
        EXPECT_FALSE(topic.icon.isEmpty()) << topic.id.toStdString();
        for (const GuideText* text : {&topic.title, &topic.summary}) {
            EXPECT_FALSE(text->turkish.isEmpty());
            EXPECT_FALSE(text->english.isEmpty());
        }
        for (const GuideText& step : topic.steps) {
            EXPECT_FALSE(step.english.isEmpty());
            EXPECT_EQ(boldHeadEnd(step.turkish) >= 0, boldHeadEnd(step.english) >= 0)
                << step.english.toStdString();
            EXPECT_NE(step.turkish, step.english);
        }
    }
}

TEST(GuideFilter, QueriesListTheRightTopicsAndSteps) {
    // Empty (or blank) query: every topic with all its steps.
    for (const QString& query : {QString(), QStringLiteral("   ")}) {
        const auto all = listed(query);
        ASSERT_EQ(all.size(), 9u);
        for (const auto& [id, steps] : all) EXPECT_EQ(steps, allSteps(id)) << id.toStdString();
    }
    // A word found in one step only: that topic alone, with that step alone.
    EXPECT_EQ(listed(QStringLiteral("Dokunmatik")), (std::map<QString, std::vector<int>>{{"navigate", {1}}}));
    EXPECT_EQ(listed(QStringLiteral("eBrowser")), (std::map<QString, std::vector<int>>{{"start", {1}}}));
    // A word of a title: all of that topic's steps, although they do not contain it.
    EXPECT_EQ(listed(QStringLiteral("kısayolları")),
              (std::map<QString, std::vector<int>>{{"keys", allSteps("keys")}}));
    // A word of a summary only: the topic is listed, none of its steps matches.
    EXPECT_EQ(listed(QStringLiteral("internet")), (std::map<QString, std::vector<int>>{{"account", {}}}));
    // Capital I and dotted İ find the Turkish lower-case letters.
    const auto grid = listed(QStringLiteral("IZGARA"));
    EXPECT_EQ(grid.at("navigate"), (std::vector<int>{4, 6}));
    EXPECT_EQ(grid.at("keys"), (std::vector<int>{6}));
    EXPECT_EQ(grid.size(), 2u);
    EXPECT_EQ(listed(QStringLiteral("İKİ")).at("navigate"), (std::vector<int>{1}));
    EXPECT_EQ(listed(QStringLiteral("İKİ")).at("measure"), (std::vector<int>{0, 1, 4}));
    // No match.
    EXPECT_TRUE(listed(QStringLiteral("zzqx")).empty());
    // English texts are searched in English.
    EXPECT_EQ(listed(QStringLiteral("TOUCH"), true),
              (std::map<QString, std::vector<int>>{{"navigate", {1}}, {"section", {2}}}));
    EXPECT_TRUE(listed(QStringLiteral("Dokunmatik"), true).empty());
}

// Each query in the language it belongs to finds the floor-grid steps; in English a capital I is the
// plain "i" too, while the Turkish screen keeps "I" as "ı".
TEST(GuideFilter, CapitalIFindsItsStepsInTheLanguageItBelongsTo) {
    const std::map<QString, std::vector<int>> gridSteps = {{"navigate", {4, 6}}, {"keys", {6}}};
    const struct {
        const char* query;
        bool english;
    } finding[] = {{"GRID", true}, {"grid", true}, {"Grid", true}, {"IZGARA", false}, {"ızgara", false}};
    for (const auto& c : finding) {
        EXPECT_EQ(listed(QString::fromUtf8(c.query), c.english), gridSteps) << c.query;
    }
    EXPECT_EQ(listed(QStringLiteral("SNAPPING"), true).at("measure"), (std::vector<int>{5}));
    // The Turkish screen's rule: "GRID" is "grıd" there, and the English words are not searched.
    EXPECT_TRUE(listed(QStringLiteral("GRID"), false).empty());
    EXPECT_TRUE(listed(QStringLiteral("grid"), false).empty());
}

TEST(GuideStep, BoldHeadOnlyWhenTheFirstColonStartsAtIndexOneTo33) {
    const QString head33 = QString(33, QChar(u'a'));
    const struct {
        QString step;
        int end;
    } cases[] = {
        {QStringLiteral(": baş yok"), -1},
        {QStringLiteral("F: Seçili parçaya yakınlaş"), 1},
        {head33 + QStringLiteral(": gövde"), 33},
        {head33 + QStringLiteral("b: gövde"), -1},
        {QStringLiteral("İki nokta arası; iki nokta üst üste yok"), -1},
        {QStringLiteral("Saat 10:30 ile: ikinci"), 14},
        {QStringLiteral("Açı: Üç yolu var: iki yüzey"), 3},
    };
    for (const auto& c : cases) EXPECT_EQ(boldHeadEnd(c.step), c.end) << c.step.toStdString();
}

TEST(GuideStep, HtmlIsBuiltFromEscapedPieces) {
    EXPECT_EQ(guideStepHtml(QStringLiteral("A<b>: x & y")),
              QStringLiteral("<span style=\"font-weight:700\">A&lt;b&gt;</span>&nbsp;&nbsp;x &amp; y"));
    EXPECT_EQ(guideStepHtml(QStringLiteral("<i>plain</i>")), QStringLiteral("&lt;i&gt;plain&lt;/i&gt;"));
    EXPECT_EQ(guideStepHtml(QStringLiteral(": x")), QStringLiteral(": x"));
}

}  // namespace
}  // namespace qv
