/*
 * Picks the guide topics and steps to list for a search query, and turns a step into rich text
 * with an optional bold head.
 */
#include <guide/guide_topics.h>
#include <l10n/search_fold.h>

namespace qv {

std::vector<GuideListing> filterGuide(const std::vector<GuideTopic>& topics, const QString& query,
                                      bool english) {
    // The query is folded once; each text is folded at each check and compared in the chosen
    // language.
    const SearchFolded folded = SearchFolded::of(query.trimmed());
    const auto holds = [&](const QString& text) {
        return searchContains(SearchFolded::of(text), folded, english);
    };
    std::vector<GuideListing> listed;
    for (const GuideTopic& topic : topics) {
        GuideListing listing{&topic, {}};
        const int count = int(topic.steps.size());
        // An empty query or a title match lists every step. A summary match with no matching step
        // lists the topic with an empty step list.
        if (folded.isEmpty() || holds(topic.title.in(english))) {
            for (int i = 0; i < count; ++i) listing.steps.push_back(i);
            listed.push_back(std::move(listing));
            continue;
        }
        for (int i = 0; i < count; ++i)
            if (holds(topic.steps[size_t(i)].in(english)))
                listing.steps.push_back(i);
        if (!listing.steps.empty() || holds(topic.summary.in(english)))
            listed.push_back(std::move(listing));
    }
    return listed;
}

int boldHeadEnd(const QString& step) {
    const int at = int(step.indexOf(QLatin1String(": ")));
    // "Note: x" gives 4. A colon-space at index 0, past 33, or missing leaves the step plain.
    return at >= 1 && at <= 33 ? at : -1;
}

QString guideStepHtml(const QString& step) {
    const int head = boldHeadEnd(step);
    if (head < 0) return step.toHtmlEscaped();
    // The two escaped halves drop the ": " itself; the non-breaking spaces keep both blanks
    // visible in rich text.
    return QStringLiteral("<span style=\"font-weight:700\">") + step.left(head).toHtmlEscaped() +
           QStringLiteral("</span>&nbsp;&nbsp;") + step.mid(head + 2).toHtmlEscaped();
}

}  // namespace qv
