#pragma once

#include <QString>
#include <vector>

namespace qv {

// A text of the guide in both UI languages. Guide texts are shown in the chosen language as they
// stand; they are not looked up in the translation tables.
struct GuideText {
    QString turkish;
    QString english;

    const QString& in(bool english_) const { return english_ ? english : turkish; }
};

// One topic of the guide: a stable id (used in control names), an icon (a name of the app's icon
// font), the title, a one-line summary and the steps in display order.
struct GuideTopic {
    QString id;
    QString icon;
    GuideText title;
    GuideText summary;
    std::vector<GuideText> steps;
};

// The nine topics, in display order. Constant for the whole process.
const std::vector<GuideTopic>& guideTopics();

// A topic as the guide lists it for a query: the topic and the indexes of its shown steps.
struct GuideListing {
    const GuideTopic* topic = nullptr;
    std::vector<int> steps;
};

// The topics and steps listed for `query` in one language. The query is trimmed and folded for
// search, and so are the texts. An empty query lists every topic with all its steps. Otherwise a
// topic is listed when its title, its summary or one of its steps contains the query; within it, a
// step shows when it contains the query, or every step when the title does.
std::vector<GuideListing> filterGuide(const std::vector<GuideTopic>& topics, const QString& query,
                                      bool english);

// Where a step's bold head ends: the index of its first ": " when that index is 1 to 33, else -1
// (the step is shown plainly).
int boldHeadEnd(const QString& step);

// A step as rich text: the bold head (weight 700), two blanks and the rest; or the whole step plain.
// Every piece is escaped, so a step's own "<" or "&" shows as written.
QString guideStepHtml(const QString& step);

}  // namespace qv
